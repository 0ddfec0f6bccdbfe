/*
 * Converts effect parameter values to display text and typed text back to values, with the display
 * type choosing the rule in both directions. Listed values go through NameList, which ties an
 * array of names to the value of its first entry; the other types scale the number by a fixed
 * step. Reading is lenient: units after a number are ignored, and a result may lie outside the
 * parameter's range. Numbers with decimals are parsed and formatted by from_chars and to_chars, so
 * the process locale can't change the separator. The two big switches mirror each other, so a
 * change of step or list in one needs the same change in the other.
 */
#include "ParameterDisplayText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace
{
// A list of value names; value firstValue selects names[0].
struct NameList
{
    const char* const* names;
    int count;
    int firstValue;

    const char* find(int value) const
    {
        // With firstValue -2, value -2 gives index 0 and value 0 gives index 2, which is "80 Hz"
        // in the low list.
        const int index = value - firstValue;
        return index >= 0 && index < count ? names[index] : nullptr;
    }
};

template <std::size_t N>
constexpr NameList makeList(const char* const (&names)[N], int firstValue = 0)
{
    // The count is taken from the array type, so it follows the array when entries are added or
    // removed.
    return { names, static_cast<int>(N), firstValue };
}

constexpr const char* kSwitchNames[] = { "Off", "On" };
// The position in these arrays is the parameter value, so reordering changes what a value means.
// The frequency, Q and ratio lists must also stay in ascending order, because typed numbers are
// matched to the first entry that is large enough.
constexpr const char* kLowFrequencyNames[] = { "40 Hz",  "60 Hz",  "80 Hz",  "100 Hz", "120 Hz",
                                               "150 Hz", "200 Hz", "250 Hz", "300 Hz", "400 Hz" };
constexpr const char* kMidFrequencyNames[] = { "100 Hz", "150 Hz",  "200 Hz", "250 Hz", "300 Hz", "350 Hz",
                                               "400 Hz", "450 Hz",  "500 Hz", "550 Hz", "600 Hz", "650 Hz",
                                               "700 Hz", "750 Hz",  "800 Hz", "850 Hz", "900 Hz", "950 Hz",
                                               "1 kHz",  "1.5 kHz", "2 kHz",  "3 kHz",  "4 kHz" };
constexpr const char* kHighFrequencyNames[] = { "400 Hz", "600 Hz", "800 Hz", "1 kHz", "1.5 kHz",
                                                "2 kHz",  "3 kHz",  "4 kHz",  "6 kHz", "8 kHz" };
constexpr const char* kQNames[] = { "0.5", "0.7", "1.0", "2.0", "4.0", "8.0", "12.0" };
constexpr const char* kRotarySpeedNames[] = { "Slow", "Fast" };
constexpr const char* kVibratoTypeNames[] = { "V1", "C1", "V2", "C2", "V3", "C3" };
constexpr const char* kWahModeNames[] = { "AUTO", "MANUAL", "ENVELOPE" };
constexpr const char* kFilterTypeNames[] = { "LOW PASS", "HIGH PASS", "BAND PASS", "PEAK" };
constexpr const char* kLfoCurveNames[] = { "linear", "quadratic" };
constexpr const char* kSlopeNames[] = { "12 dB/Octave", "24 dB/Octave" };
constexpr const char* kRatioNames[] = { "1:1", "1.2:1", "1.4:1", "1.6:1", "1.8:1", "2:1",  "3:1",  "4:1",  "5:1",
                                        "6:1", "7:1",   "8:1",   "9:1",   "10:1",  "11:1", "12:1", "INF:1" };

// The three frequency lists start at value -2.
constexpr int kFrequencyListStart = -2;

constexpr NameList kSwitchList = makeList(kSwitchNames);
constexpr NameList kLowFrequencyList = makeList(kLowFrequencyNames, kFrequencyListStart);
constexpr NameList kMidFrequencyList = makeList(kMidFrequencyNames, kFrequencyListStart);
constexpr NameList kHighFrequencyList = makeList(kHighFrequencyNames, kFrequencyListStart);
constexpr NameList kQList = makeList(kQNames);
constexpr NameList kRotarySpeedList = makeList(kRotarySpeedNames);
constexpr NameList kVibratoTypeList = makeList(kVibratoTypeNames);
constexpr NameList kWahModeList = makeList(kWahModeNames);
constexpr NameList kFilterTypeList = makeList(kFilterTypeNames);
constexpr NameList kLfoCurveList = makeList(kLfoCurveNames);
constexpr NameList kSlopeList = makeList(kSlopeNames);
constexpr NameList kRatioList = makeList(kRatioNames);

// Display text buffer: 29 characters and the terminator.
constexpr int kTextBufferSize = 30;

constexpr double kRateStep = 0.05; // Hz per step
constexpr double kTenthStep = 0.1;

bool isCSpace(char c)
{
    // The whitespace set is spelled out because isspace depends on the process locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The whole text has to match, without trimming: "on" equals "On", but "On " does not.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

std::size_t skipSpace(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && isCSpace(text[pos]))
        ++pos;
    return pos;
}

// from_chars leaves the value alone when it is out of range; strtod gives 0 for an underflow
// and infinity for an overflow. An underflow has a negative exponent or no integer digit.
double outOfRangeResult(const char* first, const char* last, bool hex)
{
    // In hexadecimal "e" is a digit, so the exponent is marked by "p" there.
    const char exponentMark = hex ? 'p' : 'e';
    bool integerDigit = false;
    for (const char* p = first; p < last; ++p)
    {
        if (asciiLower(*p) == exponentMark)
            return p + 1 < last && p[1] == '-' ? 0.0 : HUGE_VAL;
        if (*p == '.')
            break;
        if (*p != '0')
            integerDigit = true;
    }
    return integerDigit ? HUGE_VAL : 0.0;
}

// One of the name lists as the value of a list entry, or "-" outside its range.
void putListEntry(char (&text)[kTextBufferSize], const NameList& list, int value)
{
    // Outside the list the buffer is left untouched, so the "-" that prmValueToText put in first
    // remains.
    if (const char* name = list.find(value))
        std::snprintf(text, sizeof(text), "%s", name);
}

// Index of the first entry whose number is at least the typed number; count when none is.
int findFirstAtLeast(const NameList& list, double typed)
{
    for (int i = 0; i < list.count; ++i)
        if (prmParseDouble(list.names[i]) >= typed)
            return i;
    return list.count;
}

int findNearestValue(std::string_view text, const NameList& list)
{
    // The search rounds up, not to the closer entry: 81 in the low list gives "100 Hz", index 3,
    // value 1. A frequency of 500 lies above the whole list and gives 10 - 2 = 8, one past the
    // last value.
    return prmFindNearest(text, list.names, list.count) + list.firstValue;
}

int findNameValue(std::string_view text, const NameList& list)
{
    // Only names are recognised, so text that matches none, such as "1" for a switch, gives the
    // value of the first entry.
    return prmFindName(text, list.names, list.count) + list.firstValue;
}

double clampToIntRange(double value)
{
    // Both int limits are exact as doubles, so the result can be cast without overflow. NaN passes
    // through std::clamp unchanged, which is why the callers test for it first.
    return std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
}

// Tone and filter frequencies: steps of 100 Hz, shown in kHz from 1 kHz on.
void putToneFrequency(char (&text)[kTextBufferSize], int value)
{
    constexpr int kHertzPerStep = 100;
    constexpr int kFirstKilohertzValue = 10;
    // Value 9 gives "900 Hz", 10 gives "1.0 kHz" and 25 gives "2.5 kHz".
    if (value < kFirstKilohertzValue)
        std::snprintf(text, sizeof(text), "%d Hz", value * kHertzPerStep);
    else
        std::snprintf(text, sizeof(text), "%s kHz", prmFormatFixed(value / 10.0, 1).c_str());
}
} // namespace

double prmParseDouble(std::string_view text)
{
    std::size_t pos = skipSpace(text);
    bool negative = false;
    // The sign is taken here because from_chars does not accept a leading "+".
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    {
        negative = text[pos] == '-';
        ++pos;
    }
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    // from_chars would take a "-" itself, so a second sign is refused here; otherwise "+-5" would
    // read as -5 instead of 0.
    if (first == last || *first == '+' || *first == '-')
        return 0.0;

    bool hex = false;
    // The prefix is removed because from_chars does not accept "0x" even in hex format: "0x1A" is
    // read as "1A" and gives 26. A bare "0x" is too short for this branch and is read as a plain
    // 0.
    if (last - first > 2 && first[0] == '0' && asciiLower(first[1]) == 'x')
    {
        hex = true;
        first += 2;
    }

    double value = 0.0;
    const auto result = std::from_chars(first, last, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        value = 0.0; // "0x" without hex digits reads as the 0 before the x
    else if (result.ec == std::errc::result_out_of_range)
        value = outOfRangeResult(first, result.ptr, hex);
    return negative ? -value : value;
}

int prmParseInt(std::string_view text)
{
    std::size_t pos = skipSpace(text);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    {
        negative = text[pos] == '-';
        ++pos;
    }
    // Saturates instead of overflowing.
    std::int64_t magnitude = 0;
    // The limit is one above INT_MAX so that INT_MIN can still be reached: "-99999999999" stops at
    // 2147483648 and is negated to INT_MIN, while the same digits without the sign are cut to
    // INT_MAX below. Since the magnitude never exceeds this limit between digits, the
    // multiplication by 10 stays within 64 bits.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(INT_MAX) + 1;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    {
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > kLimit)
            magnitude = kLimit;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

int prmRoundToInt(double value)
{
    // The clamp comes before lround because long has only 32 bits on some platforms, where a
    // larger result would not fit.
    return std::isnan(value) ? 0 : static_cast<int>(std::lround(clampToIntRange(value)));
}

int prmTruncateToInt(double value)
{
    return std::isnan(value) ? 0 : static_cast<int>(clampToIntRange(value));
}

std::string prmFormatFixed(double value, int decimals)
{
    // Room for the largest double in fixed notation.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    // The conversion fails only when the text does not fit the buffer, which takes an unusually
    // large number of decimals.
    if (result.ec != std::errc())
        return "-";
    // to_chars writes no terminator, so the end of the text has to come from result.ptr.
    return std::string(buffer, result.ptr);
}

int prmTextToNumber(std::string_view text)
{
    if (text.find_first_of("kK") != std::string_view::npos)
        return prmRoundToInt(prmParseDouble(text) * 1000.0);
    return prmParseInt(text);
}

int prmFindName(std::string_view text, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        if (equalsIgnoringCase(text, names[i]))
            return i;
    return 0;
}

int prmFindNearest(std::string_view text, const char* const* entries, int count)
{
    if (count < 1)
        return 0;
    // The typed text and the entries go through the same conversion, so "1500", "1.5k" and "1.5
    // kHz" all find the same entry.
    const int target = prmTextToNumber(text);
    for (int i = 0; i < count; ++i)
        if (prmTextToNumber(entries[i]) >= target)
            return i;
    return count;
}

std::string prmValueToText(int value, int displayType)
{
    // This "-" is the answer for a list value outside its list; the other cases overwrite it.
    // snprintf cuts longer text to fit the buffer.
    char text[kTextBufferSize] = "-";
    switch (displayType)
    {
    case kPrmDisplayPlain:
        std::snprintf(text, sizeof(text), "%d", value);
        break;
    case kPrmDisplaySwitch:
        std::snprintf(text, sizeof(text), "%s", kSwitchNames[value == 0 ? 0 : 1]);
        break;
    case kPrmDisplayPercent:
        std::snprintf(text, sizeof(text), "%d%%", value);
        break;
    case kPrmDisplayRate:
        // prmFormatFixed is used rather than "%.2f", whose separator follows the locale. Value 3
        // gives "0.15 Hz".
        std::snprintf(text, sizeof(text), "%s Hz", prmFormatFixed(value * kRateStep, 2).c_str());
        break;
    case kPrmDisplayLowFreq:
        putListEntry(text, kLowFrequencyList, value);
        break;
    case kPrmDisplayMidFreq:
        putListEntry(text, kMidFrequencyList, value);
        break;
    case kPrmDisplayHighFreq:
        putListEntry(text, kHighFrequencyList, value);
        break;
    case kPrmDisplayGain:
        // Zero has its own format because "%+2d" would show "+0". The results are " 0 dB", "+3 dB"
        // and "-12 dB".
        std::snprintf(text, sizeof(text), value == 0 ? "%2d dB" : "%+2d dB", value);
        break;
    case kPrmDisplayEqQ:
        putListEntry(text, kQList, value);
        break;
    case kPrmDisplayHertz:
        std::snprintf(text, sizeof(text), "%d Hz", value);
        break;
    case kPrmDisplayFeedback:
        std::snprintf(text, sizeof(text), "%d%%", value * 2);
        break;
    case kPrmDisplayMilliseconds:
        std::snprintf(text, sizeof(text), "%d ms", value);
        break;
    case kPrmDisplayPhase:
        std::snprintf(text, sizeof(text), "%d deg", value * 10);
        break;
    case kPrmDisplayRotarySpeed:
        std::snprintf(text, sizeof(text), "%s", kRotarySpeedNames[value == 0 ? 0 : 1]);
        break;
    case kPrmDisplayVibratoType:
        putListEntry(text, kVibratoTypeList, value);
        break;
    case kPrmDisplayToneFreq:
    case kPrmDisplayFilterFreq:
        putToneFrequency(text, value);
        break;
    case kPrmDisplayWahMode:
        putListEntry(text, kWahModeList, value);
        break;
    case kPrmDisplayFilterType:
        putListEntry(text, kFilterTypeList, value);
        break;
    case kPrmDisplayFilterQ:
        std::snprintf(text, sizeof(text), "%s", prmFormatFixed(value / 10.0, 1).c_str());
        break;
    case kPrmDisplayLfoCurve:
        putListEntry(text, kLfoCurveList, value);
        break;
    case kPrmDisplaySlope:
        putListEntry(text, kSlopeList, value);
        break;
    case kPrmDisplayKneeWidth:
        std::snprintf(text, sizeof(text), "%s", prmFormatFixed(value * kTenthStep, 1).c_str());
        break;
    case kPrmDisplayRatio:
        putListEntry(text, kRatioList, value);
        break;
    default:
        std::snprintf(text, sizeof(text), "%d", value);
        break;
    }
    return text;
}

int prmTextToValue(std::string_view text, int displayType)
{
    switch (displayType)
    {
    case kPrmDisplayPlain:
    case kPrmDisplayPercent:
    case kPrmDisplayGain:
    case kPrmDisplayHertz:
    case kPrmDisplayMilliseconds:
        // The parser skips leading spaces, accepts a sign and stops at the unit, so " 0 dB", "+3
        // dB" and "50%" all read back as shown.
        return prmParseInt(text);
    case kPrmDisplaySwitch:
        return findNameValue(text, kSwitchList);
    case kPrmDisplayRate:
        // Rounding is needed because neither 0.15 nor 0.05 is exact in binary: the quotient for
        // "0.15 Hz" can land just below 3, and truncation would then give 2.
        return prmRoundToInt(prmParseDouble(text) / kRateStep);
    case kPrmDisplayLowFreq:
        return findNearestValue(text, kLowFrequencyList);
    case kPrmDisplayMidFreq:
        return findNearestValue(text, kMidFrequencyList);
    case kPrmDisplayHighFreq:
        return findNearestValue(text, kHighFrequencyList);
    case kPrmDisplayEqQ:
        // The text is parsed as a double because integers would make "0.5" and "0.7" both 0. A
        // typed Q of 3 selects "4.0", index 4.
        return findFirstAtLeast(kQList, prmParseDouble(text));
    case kPrmDisplayFeedback:
        // An odd percentage loses its remainder: "51%" gives 25, which is shown as "50%".
        return prmParseInt(text) / 2;
    case kPrmDisplayPhase:
        // Adding 5 rounds angles from 0 up to the nearest step: 94 gives 9 and 95 gives 10. The
        // sum is 64-bit because typed text can saturate at INT_MAX, where adding 5 to an int would
        // overflow.
        return static_cast<int>((static_cast<std::int64_t>(prmParseInt(text)) + 5) / 10);
    case kPrmDisplayRotarySpeed:
        return findNameValue(text, kRotarySpeedList);
    case kPrmDisplayVibratoType:
        return findNameValue(text, kVibratoTypeList);
    case kPrmDisplayToneFreq:
    case kPrmDisplayFilterFreq:
        // Part steps are dropped: "1.5 kHz" gives 15, and "950 Hz" gives 9, shown as "900 Hz".
        return prmTextToNumber(text) / 100;
    case kPrmDisplayWahMode:
        return findNameValue(text, kWahModeList);
    case kPrmDisplayFilterType:
        return findNameValue(text, kFilterTypeList);
    case kPrmDisplayFilterQ:
        return prmRoundToInt(prmParseDouble(text) * 10.0);
    case kPrmDisplayLfoCurve:
        return findNameValue(text, kLfoCurveList);
    case kPrmDisplaySlope:
        return findNameValue(text, kSlopeList);
    case kPrmDisplayKneeWidth:
        return prmRoundToInt(prmParseDouble(text) / kTenthStep);
    case kPrmDisplayRatio:
        // The text after the first number is ignored, so "4:1" and "4" both give index 7.
        return findFirstAtLeast(kRatioList, prmParseDouble(text));
    default:
        return 0;
    }
}
