/*
 * Checks the conversion of integer parameter values to display texts and back, with the number
 * parsing, rounding and name searches that it rests on. Two tables drive prmValueToText and
 * prmTextToValue separately, a round trip over whole ranges ties them together, and the last test
 * repeats the decimal cases under a comma locale. The two directions treat bad input differently:
 * a value outside a list shows as "-", while text that fits nothing still gives a number.
 */
#include "PluginTestSupport.h"

#include "ParameterDisplayText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>

namespace
{
struct ValueTextCase
{
    int displayType;
    int value;
    const char* text;
};

struct TypedTextCase
{
    int displayType;
    const char* text;
    int value;
};

// Lists are tried at their ends and one step beyond, and may start below zero: low frequency runs
// from -2, "40 Hz", to 7, "400 Hz", so -3 and 8 show "-". Scaled types compute their number: rate
// is value / 20, so 41 gives 2.05 Hz, and feedback doubles, so -48 gives -96%. On/off and
// slow/fast take other nonzero values as the second text. Types without a text of their own, such
// as 24 or -1, print the plain number.
constexpr ValueTextCase kValueTexts[] = {
    { kPrmDisplayPlain, 5, "5" },
    { kPrmDisplayPlain, -3, "-3" },
    { kPrmDisplaySwitch, 0, "Off" },
    { kPrmDisplaySwitch, 1, "On" },
    { kPrmDisplaySwitch, 7, "On" },
    { kPrmDisplayPercent, 33, "33%" },
    { kPrmDisplayRate, 2, "0.10 Hz" },
    { kPrmDisplayRate, 250, "12.50 Hz" },
    { kPrmDisplayRate, 12, "0.60 Hz" },
    { kPrmDisplayRate, 41, "2.05 Hz" },
    { kPrmDisplayLowFreq, -2, "40 Hz" },
    { kPrmDisplayLowFreq, 7, "400 Hz" },
    { kPrmDisplayLowFreq, 8, "-" },
    { kPrmDisplayLowFreq, -3, "-" },
    { kPrmDisplayMidFreq, -2, "100 Hz" },
    { kPrmDisplayMidFreq, 16, "1 kHz" },
    { kPrmDisplayMidFreq, 20, "4 kHz" },
    { kPrmDisplayMidFreq, 21, "-" },
    { kPrmDisplayHighFreq, -2, "400 Hz" },
    { kPrmDisplayHighFreq, 7, "8 kHz" },
    { kPrmDisplayHighFreq, 8, "-" },
    { kPrmDisplayGain, 0, " 0 dB" },
    { kPrmDisplayGain, 3, "+3 dB" },
    { kPrmDisplayGain, -12, "-12 dB" },
    { kPrmDisplayEqQ, 0, "0.5" },
    { kPrmDisplayEqQ, 6, "12.0" },
    { kPrmDisplayEqQ, 7, "-" },
    { kPrmDisplayEqQ, -1, "-" },
    { kPrmDisplayHertz, 440, "440 Hz" },
    { kPrmDisplayFeedback, -48, "-96%" },
    { kPrmDisplayFeedback, 33, "66%" },
    { kPrmDisplayMilliseconds, 500, "500 ms" },
    { kPrmDisplayPhase, 9, "90 deg" },
    { kPrmDisplayRotarySpeed, 0, "Slow" },
    { kPrmDisplayRotarySpeed, 1, "Fast" },
    { kPrmDisplayRotarySpeed, 5, "Fast" },
    { kPrmDisplayVibratoType, 0, "V1" },
    { kPrmDisplayVibratoType, 5, "C3" },
    { kPrmDisplayVibratoType, 6, "-" },
    { kPrmDisplayToneFreq, 1, "100 Hz" },
    { kPrmDisplayToneFreq, 9, "900 Hz" },
    { kPrmDisplayToneFreq, 10, "1.0 kHz" },
    { kPrmDisplayToneFreq, 25, "2.5 kHz" },
    { kPrmDisplayToneFreq, 100, "10.0 kHz" },
    { kPrmDisplayWahMode, 0, "AUTO" },
    { kPrmDisplayWahMode, 2, "ENVELOPE" },
    { kPrmDisplayWahMode, 3, "-" },
    { kPrmDisplayFilterFreq, 9, "900 Hz" },
    { kPrmDisplayFilterFreq, 10, "1.0 kHz" },
    { kPrmDisplayFilterFreq, 100, "10.0 kHz" },
    { kPrmDisplayFilterType, 0, "LOW PASS" },
    { kPrmDisplayFilterType, 3, "PEAK" },
    { kPrmDisplayFilterType, 4, "-" },
    { kPrmDisplayFilterQ, 33, "3.3" },
    { kPrmDisplayFilterQ, 5, "0.5" },
    { kPrmDisplayLfoCurve, 0, "linear" },
    { kPrmDisplayLfoCurve, 1, "quadratic" },
    { kPrmDisplayLfoCurve, 2, "-" },
    { kPrmDisplaySlope, 0, "12 dB/Octave" },
    { kPrmDisplaySlope, 1, "24 dB/Octave" },
    { kPrmDisplayKneeWidth, 0, "0.0" },
    { kPrmDisplayKneeWidth, 7, "0.7" },
    { kPrmDisplayKneeWidth, 10, "1.0" },
    { kPrmDisplayRatio, 0, "1:1" },
    { kPrmDisplayRatio, 6, "3:1" },
    { kPrmDisplayRatio, 16, "INF:1" },
    { kPrmDisplayRatio, 17, "-" },
    { 24, 9, "9" },
    { 30, -4, "-4" },
    { -1, 5, "5" },
};

constexpr TypedTextCase kTypedTexts[] = {
    { kPrmDisplayPlain, "12 units", 12 },
    { kPrmDisplayPlain, "  -7", -7 },
    { kPrmDisplayPlain, "abc", 0 },
    { kPrmDisplaySwitch, "on", 1 },
    { kPrmDisplaySwitch, "OFF", 0 },
    { kPrmDisplaySwitch, "maybe", 0 },
    // The whole text must match.
    { kPrmDisplaySwitch, "On ", 0 },
    { kPrmDisplayPercent, "45%", 45 },
    { kPrmDisplayRate, "1 Hz", 20 },
    { kPrmDisplayRate, "0.6 Hz", 12 },
    { kPrmDisplayRate, "12.5", 250 },
    { kPrmDisplayLowFreq, "80 Hz", 0 },
    { kPrmDisplayLowFreq, "45 Hz", -1 },
    { kPrmDisplayLowFreq, "1 kHz", 8 },
    { kPrmDisplayLowFreq, "10", -2 },
    { kPrmDisplayMidFreq, "1.2k", 17 },
    { kPrmDisplayMidFreq, "1 kHz", 16 },
    { kPrmDisplayMidFreq, "100 Hz", -2 },
    { kPrmDisplayHighFreq, "1.5 kHz", 2 },
    { kPrmDisplayHighFreq, "8k", 7 },
    { kPrmDisplayHighFreq, "9k", 8 },
    { kPrmDisplayGain, "-12 dB", -12 },
    { kPrmDisplayGain, "+3 dB", 3 },
    { kPrmDisplayEqQ, "1.0", 2 },
    { kPrmDisplayEqQ, "0.6", 1 },
    { kPrmDisplayEqQ, "12", 6 },
    { kPrmDisplayEqQ, "13", 7 },
    { kPrmDisplayHertz, "440 Hz", 440 },
    { kPrmDisplayFeedback, "-95%", -47 },
    { kPrmDisplayFeedback, "66%", 33 },
    { kPrmDisplayMilliseconds, "250 ms", 250 },
    { kPrmDisplayPhase, "94", 9 },
    { kPrmDisplayPhase, "95", 10 },
    { kPrmDisplayPhase, "-20 deg", -1 },
    { kPrmDisplayRotarySpeed, "fast", 1 },
    { kPrmDisplayRotarySpeed, "slow", 0 },
    { kPrmDisplayVibratoType, "c2", 3 },
    { kPrmDisplayVibratoType, "V3", 4 },
    { kPrmDisplayToneFreq, "2.5 kHz", 25 },
    { kPrmDisplayToneFreq, "950 Hz", 9 },
    { kPrmDisplayWahMode, "manual", 1 },
    { kPrmDisplayWahMode, "Envelope", 2 },
    { kPrmDisplayFilterFreq, "2.5 kHz", 25 },
    { kPrmDisplayFilterFreq, "950 Hz", 9 },
    { kPrmDisplayFilterType, "band pass", 2 },
    { kPrmDisplayFilterType, "notch", 0 },
    { kPrmDisplayFilterType, "peak", 3 },
    { kPrmDisplayFilterQ, "3.3", 33 },
    { kPrmDisplayFilterQ, "0.5", 5 },
    { kPrmDisplayLfoCurve, "Quadratic", 1 },
    { kPrmDisplaySlope, "24 db/octave", 1 },
    { kPrmDisplayKneeWidth, "0.7", 7 },
    { kPrmDisplayKneeWidth, "1", 10 },
    { kPrmDisplayRatio, "2.5", 6 },
    { kPrmDisplayRatio, "1", 0 },
    { kPrmDisplayRatio, "100", 16 },
    { kPrmDisplayRatio, "INF:1", 16 },
    { kPrmDisplayRatio, "nan", 17 },
    { 30, "123", 0 },
};

// Gathers cases whose result depends on the decimal separator, so that they can be run while
// another C locale is active.
void expectNumberTexts()
{
    EXPECT_EQ(prmValueToText(12, kPrmDisplayRate), "0.60 Hz");
    EXPECT_EQ(prmValueToText(25, kPrmDisplayToneFreq), "2.5 kHz");
    EXPECT_EQ(prmValueToText(33, kPrmDisplayFilterQ), "3.3");
    EXPECT_EQ(prmValueToText(7, kPrmDisplayKneeWidth), "0.7");
    EXPECT_EQ(prmTextToValue("0.6 Hz", kPrmDisplayRate), 12);
    EXPECT_EQ(prmTextToValue("1.5 kHz", kPrmDisplayMidFreq), 17);
    EXPECT_EQ(prmTextToValue("0.7", kPrmDisplayEqQ), 1);
    EXPECT_EQ(prmTextToValue("3.3", kPrmDisplayFilterQ), 33);
    EXPECT_EQ(prmTextToValue("1.4:1", kPrmDisplayRatio), 2);
    // 441.5 has an exact binary form, so comparing without a tolerance is sound.
    EXPECT_EQ(prmParseDouble("441.5 Hz"), 441.5);
    // Parsing stops at the comma and keeps the 0 before it. A parser bound to the locale would
    // read 0.6 here under a comma locale.
    EXPECT_EQ(prmParseDouble("0,6"), 0.0);
    EXPECT_EQ(prmFormatFixed(-12.5, 1), "-12.5");
}
} // namespace

TEST(ParameterDisplayText, ValueTextsOfEveryDisplayType)
{
    for (const ValueTextCase& c : kValueTexts)
        EXPECT_EQ(prmValueToText(c.value, c.displayType), c.text) << "type " << c.displayType << " value " << c.value;
}

TEST(ParameterDisplayText, TypedTextsOfEveryDisplayType)
{
    for (const TypedTextCase& c : kTypedTexts)
        EXPECT_EQ(prmTextToValue(c.text, c.displayType), c.value)
            << "type " << c.displayType << " text '" << c.text << "'";
}

// A value must survive both conversions, for example rate 41 to "2.05 Hz" and back to 41, so a
// scaling or list lookup that is one off in either direction shows up.
TEST(ParameterDisplayText, ListValueTextsReadBackToTheirValues)
{
    struct Range
    {
        int displayType, min, max;
    };
    // Both ends are inclusive and stay inside the lists, because "-" could not be read back. The
    // last ratio, 16, covers "INF:1", which has to be parsed as infinity to reach its entry.
    constexpr Range kLists[] = {
        { kPrmDisplaySwitch, 0, 1 },      { kPrmDisplayLowFreq, -2, 7 },   { kPrmDisplayMidFreq, -2, 20 },
        { kPrmDisplayHighFreq, -2, 7 },   { kPrmDisplayEqQ, 0, 6 },        { kPrmDisplayRotarySpeed, 0, 1 },
        { kPrmDisplayVibratoType, 0, 5 }, { kPrmDisplayWahMode, 0, 2 },    { kPrmDisplayFilterType, 0, 3 },
        { kPrmDisplayLfoCurve, 0, 1 },    { kPrmDisplaySlope, 0, 1 },      { kPrmDisplayRatio, 0, 16 },
        { kPrmDisplayRate, 2, 250 },      { kPrmDisplayGain, -40, 24 },    { kPrmDisplayPhase, 0, 18 },
        { kPrmDisplayFeedback, -48, 48 }, { kPrmDisplayToneFreq, 1, 100 }, { kPrmDisplayFilterQ, 5, 100 },
        { kPrmDisplayKneeWidth, 0, 10 },
    };
    for (const Range& range : kLists)
        for (int value = range.min; value <= range.max; ++value)
            EXPECT_EQ(prmTextToValue(prmValueToText(value, range.displayType), range.displayType), value)
                << "type " << range.displayType << " text " << prmValueToText(value, range.displayType);
}

TEST(ParameterDisplayText, NumberAndNameSearches)
{
    EXPECT_EQ(prmTextToNumber("1.5 kHz"), 1500);
    EXPECT_EQ(prmTextToNumber("40 Hz"), 40);
    EXPECT_EQ(prmTextToNumber("1.2K"), 1200);
    // The k multiplies a number that was read before it; without digits the result stays 0.
    EXPECT_EQ(prmTextToNumber("kilo"), 0);

    const char* const names[] = { "Alpha", "Beta" };
    // The whole name must match, in any case. A result of 0 means either the first name or no
    // match, so callers cannot tell the two apart.
    EXPECT_EQ(prmFindName("BETA", names, 2), 1);
    EXPECT_EQ(prmFindName("Bet", names, 2), 0);
    EXPECT_EQ(prmFindName("Beta", names, 0), 0);

    const char* const frequencies[] = { "100 Hz", "1 kHz" };
    // The search goes upward rather than to the closest entry: 101 is nearer to 100 Hz but gives
    // index 1. Above the last entry it returns the count, here 2, which for an empty list is 0.
    EXPECT_EQ(prmFindNearest("101", frequencies, 2), 1);
    EXPECT_EQ(prmFindNearest("2k", frequencies, 2), 2);
    EXPECT_EQ(prmFindNearest("2k", frequencies, 0), 0);
}

TEST(ParameterDisplayText, ParsingFollowsTheCLibraryWithoutItsUndefinedCases)
{
    // Leading blanks, a plus sign and an exponent are accepted, and the first character that does
    // not fit ends the number: 2.5 times 10 is 25, and the x is ignored.
    EXPECT_EQ(prmParseDouble(" \t+2.5e1x"), 25.0);
    EXPECT_EQ(prmParseDouble("-inf"), -HUGE_VAL);
    EXPECT_EQ(prmParseDouble("0x10"), 16.0);
    // Without a hex digit after the x, just the leading 0 counts as the number.
    EXPECT_EQ(prmParseDouble("0xg"), 0.0);
    EXPECT_EQ(prmParseDouble("1e400"), HUGE_VAL);
    EXPECT_EQ(prmParseDouble("1e-400"), 0.0);
    EXPECT_EQ(prmParseDouble("--5"), 0.0);
    EXPECT_EQ(prmParseDouble(""), 0.0);
    // NaN is unequal even to itself, so it needs isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(prmParseDouble("nan")));

    EXPECT_EQ(prmParseInt("+12abc"), 12);
    // One above INT_MAX saturates, whereas -2147483648 below is INT_MIN itself and must come
    // through unchanged.
    EXPECT_EQ(prmParseInt("2147483648"), INT_MAX);
    EXPECT_EQ(prmParseInt("-2147483648"), INT_MIN);
    EXPECT_EQ(prmParseInt("-99999999999999999999"), INT_MIN);

    // Halves round away from zero. NaN and numbers beyond int need their own results, because
    // converting them directly to int is undefined in C++.
    EXPECT_EQ(prmRoundToInt(2.5), 3);
    EXPECT_EQ(prmRoundToInt(-2.5), -3);
    EXPECT_EQ(prmRoundToInt(std::nan("")), 0);
    EXPECT_EQ(prmRoundToInt(1e300), INT_MAX);
    EXPECT_EQ(prmTruncateToInt(-3.7), -3);

    // Huge typed numbers saturate instead of overflowing.
    EXPECT_EQ(prmTextToValue("1e300 Hz", kPrmDisplayRate), INT_MAX);
    // Rounding 214748364.7 gives 214748365. Adding 5 before dividing by ten would overflow a
    // 32-bit int here.
    EXPECT_EQ(prmTextToValue("2147483647", kPrmDisplayPhase), 214748365);
}

TEST(ParameterDisplayText, TextsIgnoreTheCLocale)
{
    q8m_test::ScopedCommaLocale comma;
    if (comma.isActive())
    {
        char check[16];
        std::snprintf(check, sizeof(check), "%.1f", 1.5);
        // Proves that the C library really prints a comma now; otherwise the number cases would
        // pass without testing anything.
        ASSERT_STREQ(check, "1,5") << "the comma locale did not take effect";
    }
    else
    {
        // A system without such a locale still runs the cases below, and the test record tells
        // that the comma was not in force.
        RecordProperty("comma_locale", "unavailable");
    }
    expectNumberTexts();
}
