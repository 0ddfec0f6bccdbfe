/*
 * Checks the log through what it really writes to stderr, and the clock through its manual mode.
 * The log and the clock are shared by the whole process, so LogLevels puts the levels back around
 * each log test, and the clock test returns to the running clock before it ends.
 */
#include "cLog.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Switches all four levels off before and after a test, so a level left on cannot reach the next
// one, even when an assertion ends the test early.
struct LogLevels
{
    LogLevels()
    {
        for (int level = 0; level < 4; ++level)
            cLog::getInstance()->enableLevel(level, false);
    }
    ~LogLevels()
    {
        for (int level = 0; level < 4; ++level)
            cLog::getInstance()->enableLevel(level, false);
    }
};

// The text goes through "%s", so a percent sign in it would be printed as it is.
std::string printed(int level, const char* text)
{
    testing::internal::CaptureStderr();
    cLog::getInstance()->print(level, "%s", text);
    return testing::internal::GetCapturedStderr();
}
} // namespace

TEST(Log, LevelsAreOffUntilSwitchedOnAndOutOfRangeLevelsAreIgnored)
{
    LogLevels levels;
    EXPECT_EQ(printed(1, "quiet"), "");
    // Levels run from 0 to 3, so these two calls must change nothing.
    cLog::getInstance()->enableLevel(4, true);
    cLog::getInstance()->enableLevel(-1, true);
    EXPECT_EQ(printed(4, "x"), "");
    EXPECT_EQ(printed(-1, "x"), "");
    EXPECT_FALSE(cLog::getInstance()->isEnabled(4));
}

TEST(Log, LineFormatsPerLevel)
{
    LogLevels levels;
    for (int level = 0; level < 4; ++level)
        cLog::getInstance()->enableLevel(level, true);

    EXPECT_EQ(printed(0, "plain"), "plain\n");

    const char* words[] = { "", "INFO", "WARNING", "ERROR" };
    for (int level = 1; level < 4; ++level)
    {
        const std::string line = printed(level, "msg");
        // A whole line looks like "q8m_synth: [INFO][12.345678] msg", with six digits after the
        // point.
        const std::string prefix = std::string("q8m_synth: [") + words[level] + "][";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        ASSERT_GE(line.size(), prefix.size() + 3);
        const auto close = line.find(']', prefix.size());
        ASSERT_NE(close, std::string::npos);
        const std::string seconds = line.substr(prefix.size(), close - prefix.size());
        EXPECT_EQ(seconds.size() - seconds.find('.') - 1, 6u) << seconds;
        EXPECT_EQ(line.substr(close), "] msg\n");
    }
}

TEST(Log, LongMessagesAreCutTo255Characters)
{
    LogLevels levels;
    cLog::getInstance()->enableLevel(0, true);
    const std::string longText(400, 'a');
    // The newline comes on top of the 255 characters kept from the text.
    EXPECT_EQ(printed(0, longText.c_str()), std::string(255, 'a') + "\n");
}

TEST(Log, SwitchingOffStopsOnlyThatLevel)
{
    LogLevels levels;
    cLog::getInstance()->enableLevel(0, true);
    cLog::getInstance()->enableLevel(3, true);
    cLog::getInstance()->enableLevel(3, false);
    EXPECT_EQ(printed(3, "gone"), "");
    EXPECT_EQ(printed(0, "kept"), "kept\n");
}

TEST(Clock, ManualClockTruncatesAndNeverDecreases)
{
    cCurTime::setManual(true);
    const std::int64_t startMs = cCurTime::getMilliseconds();
    const double startS = cCurTime::getSeconds();
    EXPECT_GE(startMs, 0);
    // Land exactly on a whole millisecond, then 1.9999 ms later.
    cCurTime::advanceManual(1000000 - (static_cast<std::int64_t>(startS * 1e9) % 1000000));
    const std::int64_t base = cCurTime::getMilliseconds();
    // 1.9999 ms from a whole millisecond must read as 1, where rounding would give 2.
    cCurTime::advanceManual(1999900);
    EXPECT_EQ(cCurTime::getMilliseconds() - base, 1);
    // A negative advance must not take the clock back to before the start.
    cCurTime::advanceManual(-5);
    EXPECT_GE(cCurTime::getSeconds(), startS);
    cCurTime::setManual(false);

    const double a = cCurTime::getSeconds();
    const double b = cCurTime::getSeconds();
    EXPECT_LE(a, b);
}
