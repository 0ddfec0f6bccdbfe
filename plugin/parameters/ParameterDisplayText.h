#pragma once

#include <string>
#include <string_view>

// Display types of effect parameters: how an integer value is shown and typed.
enum PrmDisplayType
{
    kPrmDisplayPlain = 0,     // "%d"
    kPrmDisplaySwitch = 1,    // Off / On
    kPrmDisplayPercent = 2,   // "%d%%"
    kPrmDisplayRate = 3,      // steps of 0.05 Hz
    kPrmDisplayLowFreq = 4,   // low shelf list, values -2..7
    kPrmDisplayMidFreq = 5,   // mid list, values -2..20
    kPrmDisplayHighFreq = 6,  // high shelf list, values -2..7
    kPrmDisplayGain = 7,      // signed dB
    kPrmDisplayEqQ = 8,       // Q list, values 0..6
    kPrmDisplayHertz = 9,     // "%d Hz"
    kPrmDisplayFeedback = 10, // steps of 2 %
    kPrmDisplayMilliseconds = 11,
    kPrmDisplayPhase = 12, // steps of 10 degrees
    kPrmDisplayRotarySpeed = 13,
    kPrmDisplayVibratoType = 14,
    kPrmDisplayToneFreq = 15, // steps of 100 Hz
    kPrmDisplayWahMode = 16,
    kPrmDisplayFilterFreq = 17, // as the tone frequency
    kPrmDisplayFilterType = 18,
    kPrmDisplayFilterQ = 19, // tenths
    kPrmDisplayLfoCurve = 20,
    kPrmDisplaySlope = 21,
    kPrmDisplayKneeWidth = 22, // tenths
    kPrmDisplayRatio = 23,
    kPrmDisplayTypeCount = 24
};

// Text of an effect parameter value, at most 29 characters. Unknown display types give "%d".
std::string prmValueToText(int value, int displayType);

// Value for a typed text; not clamped (the parameter clamps it to its range).
// Unknown display types give 0.
int prmTextToValue(std::string_view text, int displayType);

// A frequency in Hz: text with a "k" anywhere counts in kHz ("1.5 kHz" is 1500).
int prmTextToNumber(std::string_view text);

// Index of the first name equal to the text ignoring ASCII letter case; 0 when none is.
int prmFindName(std::string_view text, const char* const* names, int count);

// Index of the first entry whose frequency is at least the typed one; count when the typed
// frequency is above every entry; 0 for an empty list.
int prmFindNearest(std::string_view text, const char* const* entries, int count);

// Number parsing and formatting as the C library does in the "C" locale, whatever the process
// locale is: leading whitespace is skipped and the text after the number is ignored.
double prmParseDouble(std::string_view text);
int prmParseInt(std::string_view text);
// Nearest int (halves away from zero), limited to the int range; NaN gives 0.
int prmRoundToInt(double value);
// Toward zero, limited to the int range; NaN gives 0.
int prmTruncateToInt(double value);
// Fixed-point text with the given number of decimals, always with '.' as the separator.
std::string prmFormatFixed(double value, int decimals);
