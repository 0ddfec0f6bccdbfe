/*
 * Captures standard error through GoogleTest while chosen log levels are on, and hands it back raw
 * or without time stamps.
 */
#include "support/CapturedLog.h"

#include "cLog.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
constexpr int kLevelCount = 4;

void switchAllOff()
{
    for (int level = 0; level < kLevelCount; ++level)
        cLog::getInstance()->enableLevel(level, false);
}

// "q8m_synth: [ERROR][1.234567] text" -> "ERROR text"
std::string withoutStamp(const std::string& line)
{
    // A line that lacks the prefix or either closing bracket is returned unchanged.
    const std::string prefix = "q8m_synth: [";
    if (line.rfind(prefix, 0) != 0)
        return line;
    const std::size_t levelEnd = line.find(']', prefix.size());
    const std::size_t stampEnd = levelEnd == std::string::npos ? levelEnd : line.find("] ", levelEnd + 1);
    if (stampEnd == std::string::npos)
        return line;
    return line.substr(prefix.size(), levelEnd - prefix.size()) + " " + line.substr(stampEnd + 2);
}
} // namespace

CapturedLog::CapturedLog(std::initializer_list<int> levels)
{
    // Levels left on by earlier code would otherwise add lines the test did not ask for.
    switchAllOff();
    for (int level : levels)
        cLog::getInstance()->enableLevel(level, true);
    testing::internal::CaptureStderr();
    m_capturing = true;
}

CapturedLog::~CapturedLog()
{
    stop();
}

void CapturedLog::stop()
{
    // GoogleTest hands out a capture only once, so the flag lets text(), lines() and the
    // destructor all end it in any order. The text is kept in m_text, which makes repeated reads
    // return the same.
    if (!m_capturing)
        return;
    m_text = testing::internal::GetCapturedStderr();
    m_capturing = false;
    switchAllOff();
}

std::string CapturedLog::text()
{
    stop();
    return m_text;
}

std::vector<std::string> CapturedLog::lines()
{
    std::vector<std::string> result;
    std::istringstream stream(text());
    for (std::string line; std::getline(stream, line);)
        result.push_back(withoutStamp(line));
    return result;
}
