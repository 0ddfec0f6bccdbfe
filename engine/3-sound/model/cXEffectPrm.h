#pragma once

#include <array>
#include <cstddef>
#include <vector>

// One effect setting of the effect unit: ids 0..3 / 200..203 / 400..403 are a block's effect
// type, switch, level and send level; 100..115 / 300..315 / 500..515 its effect parameters.
class cXEffectPrm
{
public:
    cXEffectPrm() = default;
    cXEffectPrm(int id, int value) : m_id(id), m_value(value) {}

    int m_id = 1000; // no effect id
    int m_value = 0;
};

// One setting per id, kept in id order. Storing an effect type replaces its block's parameters
// with the new type's defaults, so explicit parameters must be stored after the type.
// Fixed storage: the instrument models change their copies on the audio thread, so set, copy
// and the forEach visits never allocate.
class cXEffectPrmList
{
public:
    // Ids 0..599: the three effect blocks of the effect unit.
    static constexpr int kIdCount = 600;

    cXEffectPrmList() = default;
    cXEffectPrmList(const cXEffectPrmList&) = default;
    cXEffectPrmList& operator=(const cXEffectPrmList&) = default;

    // Ids outside 0..599 are refused with a log line.
    void set(const cXEffectPrm& prm);
    // For a block's type id (0, 200, 400): clears the block's parameters and loads the type's defaults.
    void resetGroup(const cXEffectPrm& prm);
    // Stores the defaults of an effect type's parameters at base + parameter index.
    void setTypeDefaults(int base, int type);
    // Every block Thru, switched on, level 127, send level 0.
    void setDefault();
    // set for every entry of other, in id order.
    void merge(const cXEffectPrmList& other);
    void eraseRange(int low, int high);
    void clear();
    // Replaces the whole list with these entries as they are (no type defaults); never allocates.
    void assign(const cXEffectPrm* entries, std::size_t count);
    // How many ids the list holds.
    std::size_t getCount() const;

    std::vector<cXEffectPrm> getAll() const;
    // The entries with low <= id <= high, in id order.
    std::vector<cXEffectPrm> getRange(int low, int high) const;

    // What getAll and getRange return, handed one by one to visit (const cXEffectPrm&), without
    // allocating: the form for the audio thread.
    template <typename Visitor>
    void forEach(Visitor&& visit) const
    {
        forEachInRange(0, kIdCount - 1, visit);
    }
    template <typename Visitor>
    void forEachInRange(int low, int high, Visitor&& visit) const
    {
        const int first = low > 0 ? low : 0;
        const int last = high < kIdCount - 1 ? high : kIdCount - 1;
        for (int id = first; id <= last; ++id)
            if (m_present[static_cast<std::size_t>(id)])
                visit(cXEffectPrm(id, m_values[static_cast<std::size_t>(id)]));
    }

private:
    std::array<int, kIdCount> m_values {};
    std::array<bool, kIdCount> m_present {};
};

// A preset's effect settings, kept compact: a bank holds thousands of presets, each with a few
// dozen settings, where a full list has room for every id. Set once at conversion, then read.
class cXEffect
{
public:
    cXEffect() = default;
    virtual ~cXEffect() = default;

    // Allocates: the loader's thread only.
    void setList(const cXEffectPrmList& list);
    // Copies the settings into a full list without allocating (also on the audio thread).
    void getList(cXEffectPrmList& list) const;
    cXEffectPrmList getList() const;

private:
    std::vector<cXEffectPrm> m_entries; // in id order
};
