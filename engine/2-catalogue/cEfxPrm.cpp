/*
 * Holds one effect parameter's range and limits incoming values to it, so 130 in a range of 0 to
 * 127 becomes 127.
 */
#include "cEfxPrm.h"

cEfxPrm::cEfxPrm(int index, int minimum, int maximum, int defaultValue, const char* name, int auxiliary)
    : m_index(index), m_minimum(minimum), m_maximum(maximum), m_default(defaultValue), m_name(name),
      m_auxiliary(auxiliary), m_value(defaultValue)
{}

int cEfxPrm::clamp(int value) const
{
    if (value < m_minimum)
        return m_minimum;
    if (value > m_maximum)
        return m_maximum;
    return value;
}
