/*
 * Helpers for sound tests: a substring counter and a modulator source with values set by the test
 * and a count of reads.
 */
#pragma once

#include "cXModulator.h"

#include <map>
#include <string>

// Counts without overlap, so aaaa holds aa twice; part must not be empty.
inline int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Raw source values by index; unset sources read 0.
class FixedSources : public cXModulatorSourceGet
{
public:
    std::int16_t getSourceValue(int index) override
    {
        ++m_reads;
        auto it = m_values.find(index);
        return it != m_values.end() ? it->second : 0;
    }

    std::map<int, std::int16_t> m_values;
    int m_reads = 0;
};
