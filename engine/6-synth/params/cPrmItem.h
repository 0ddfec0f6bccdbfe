#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Display text of a parameter value: at most 63 characters, held inline so that
// formatting on the audio thread never allocates.
using cPrmValueText = std::array<char, 64>;

// One engine parameter: its descriptor (id space, range, unit, names) and its current raw value.
// SysEx carries the EXC value, raw + EXC offset, which is never negative.
class cPrmItem
{
public:
    // Id spaces.
    static constexpr int kKindSystem = 0;
    static constexpr int kKindChannel = 1;
    static constexpr int kKindPatch = 2;

    // EXC offset of every parameter whose range includes negative values.
    static constexpr int kExcOffsetSigned = 0x100000;

    cPrmItem();
    // unit: "raw", "ccent" (hundredths of a cent), "db" or "tbl" (index into the value list).
    // valueList: '|'-separated; for "tbl", entries minimum..maximum name the values and the
    // entry after them is a unit suffix.
    cPrmItem(int kind, int id, int defaultValue, int minimum, int maximum, int excOffset, std::string unit,
             std::string name, std::string valueList);
    virtual ~cPrmItem() = default;

    cPrmItem(const cPrmItem&) = default;
    cPrmItem& operator=(const cPrmItem&) = default;
    cPrmItem(cPrmItem&&) = default;
    cPrmItem& operator=(cPrmItem&&) = default;

    cPrmValueText formatValue() const;
    // Entries are numbered from the minimum; empty when the list has no entry n.
    std::string_view getListEntry(int n) const;
    const std::string& getName() const { return m_name; }

    int getKind() const { return m_kind; }
    int getId() const { return m_id; }
    int getDefault() const { return m_default; }
    int getMinimum() const { return m_minimum; }
    int getMaximum() const { return m_maximum; }
    int getExcOffset() const { return m_excOffset; }
    const std::string& getUnit() const { return m_unit; }
    const std::string& getValueList() const { return m_valueList; }

    int getValue() const { return m_value; }
    int getExcValue() const { return m_value + m_excOffset; }
    // Stores the value clamped into minimum..maximum; never fails.
    void setValue(std::int64_t value);

private:
    std::int32_t m_kind;
    std::int32_t m_id;
    std::int32_t m_default;
    std::int32_t m_minimum;
    std::int32_t m_maximum;
    std::int32_t m_excOffset;
    std::string m_unit;
    std::string m_name;
    std::string m_valueList;
    std::int32_t m_value;
};
