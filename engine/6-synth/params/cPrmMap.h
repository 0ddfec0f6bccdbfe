#pragma once

#include "cPrmItem.h"

#include <cstdint>
#include <map>

// An id space of parameters: one item per id, filled once by the constructor of a derived map.
// Lookups are by exact id; a missing id is an ERROR line and a neutral result.
class cPrmMap
{
public:
    cPrmMap() = default;
    virtual ~cPrmMap() = default;

    // Keeps the first item when the id is already present.
    void addParameter(const cPrmItem& item);

    int getValue(int id) const;
    int getExcValue(int id) const;
    int getExcOffset(int id) const;
    // Both clamp into the item's range and log the stored value at INFO.
    void setValue(int id, int value);
    void setExcValue(int id, int exc);

    // Read access to the table, ordered by id.
    const std::map<int, cPrmItem>& getItems() const { return m_items; }

private:
    const cPrmItem* find(int id) const;
    cPrmItem* find(int id);

    std::map<int, cPrmItem> m_items;
};

// System parameters: master volume and tuning 0-3, master reverb 10-16, equaliser 20-26,
// per-key tuning 128-255.
class cPrmMapQ8MSysPrm : public cPrmMap
{
public:
    cPrmMapQ8MSysPrm();
};

// Channel parameters: effect blocks A, B, C (common values 0-5, 200-205, 400-405; effect
// parameters 100-115, 300-315, 500-515) and the instrument model's parameters 1000-1099.
class cPrmMapQ8MChlPrm : public cPrmMap
{
public:
    cPrmMapQ8MChlPrm();
};

// Patch parameters: the preset's six control assignments 0-5 and its instrument type 6.
class cPrmMapQ8MPatPrm : public cPrmMap
{
public:
    cPrmMapQ8MPatPrm();
};

// Names one map of the parameter store: kind 0 system, 1 channel, 2 patch; channel 0-15
// (0 for the system map).
class cPrmMapSel
{
public:
    explicit cPrmMapSel(std::uint32_t kind) : m_kind(kind), m_channel(0) {}
    cPrmMapSel(std::uint32_t kind, std::uint32_t channel) : m_kind(kind), m_channel(channel) {}
    virtual ~cPrmMapSel() = default;

    cPrmMapSel(const cPrmMapSel&) = default;
    cPrmMapSel& operator=(const cPrmMapSel&) = default;

    std::uint32_t getKind() const { return m_kind; }
    std::uint32_t getChannel() const { return m_channel; }

private:
    std::uint32_t m_kind;
    std::uint32_t m_channel;
};
