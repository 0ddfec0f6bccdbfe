#pragma once

#include "sound/cXModulator.h"
#include "synth/cLog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// Captures what one log level writes to stderr, and switches the level off again.
class LogCapture
{
public:
    explicit LogCapture(int level)
        : m_level(level)
    {
        cLog::getInstance()->enableLevel(m_level, true);
        testing::internal::CaptureStderr();
    }
    ~LogCapture() { finish(); }

    std::string finish()
    {
        if (m_open)
        {
            m_text = testing::internal::GetCapturedStderr();
            cLog::getInstance()->enableLevel(m_level, false);
            m_open = false;
        }
        return m_text;
    }

private:
    int m_level;
    bool m_open = true;
    std::string m_text;
};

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
