/*
 * Keeps one parameter's raw value within its range and renders it as text in the parameter's unit.
 * The constructor stores the default as given, while later changes pass through the clamp in
 * setValue. Text for list parameters comes from getListEntry, which cuts views out of the stored
 * list and so allocates nothing.
 */
#include "cPrmItem.h"

#include <algorithm>
#include <cstdio>
#include <utility>

cPrmItem::cPrmItem() : m_kind(-1), m_id(-1), m_default(0), m_minimum(0), m_maximum(0), m_excOffset(0), m_value(0)
{}

cPrmItem::cPrmItem(int kind, int id, int defaultValue, int minimum, int maximum, int excOffset, std::string unit,
                   std::string name, std::string valueList)
    : m_kind(kind), m_id(id), m_default(defaultValue), m_minimum(minimum), m_maximum(maximum), m_excOffset(excOffset),
      m_unit(std::move(unit)), m_name(std::move(name)), m_valueList(std::move(valueList)), m_value(defaultValue)
{}

cPrmValueText cPrmItem::formatValue() const
{
    cPrmValueText text {};
    if (m_unit == "ccent")
    {
        std::snprintf(text.data(), text.size(), "%.2f [cent]", m_value / 100.0);
    }
    else if (m_unit == "db")
    {
        std::snprintf(text.data(), text.size(), "%d [dB]", m_value);
    }
    else if (m_unit == "tbl")
    {
        // The entry after the last value is the unit suffix ("Hz"); empty when there is none.
        const std::string_view value = getListEntry(m_value);
        // Eq Low Freq has maximum 11, so entry 12, "Hz", is appended and value 3 reads "100Hz".
        const std::string_view suffix = getListEntry(m_maximum + 1);
        std::snprintf(text.data(), text.size(), "%.*s%.*s", static_cast<int>(value.size()), value.data(),
                      static_cast<int>(suffix.size()), suffix.data());
    }
    else
    {
        std::snprintf(text.data(), text.size(), "%d", m_value);
    }
    return text;
}

std::string_view cPrmItem::getListEntry(int n) const
{
    if (n < m_minimum)
        return {};

    const std::string_view list = m_valueList;
    std::size_t start = 0;
    // One bar is passed per step: from minimum 0, entry 2 of "0.5|0.7|1.0" lies behind the second
    // bar.
    for (std::int64_t index = static_cast<std::int64_t>(n) - m_minimum; index > 0; --index)
    {
        const std::size_t bar = list.find('|', start);
        if (bar == std::string_view::npos)
            return {};
        start = bar + 1;
    }
    const std::size_t end = std::min(list.find('|', start), list.size());
    return list.substr(start, end - start);
}

void cPrmItem::setValue(std::int64_t value)
{
    // Clamping in 64 bits comes first, so the narrowing cast can't wrap a large value into the
    // range.
    m_value = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, m_minimum, m_maximum));
}
