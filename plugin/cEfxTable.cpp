/*
 * Describes the effect types in constant tables: parameter rows per effect, gathered into kTypes,
 * where a row's position is the type number. getEfxType hands out such a row, and getManualValue
 * uses it to turn a controller value into a setting for the one parameter the effect marks as
 * manual. The methods here keep no state. Links between the tables are plain positions, so
 * inserting or moving a parameter row means adjusting the indices given in kTypes.
 */
#include "cEfxTable.h"

#include "ParameterDisplayText.h"

#include <algorithm>

namespace
{
// A row starts with the lowest and highest value and a third value inside that range, then the
// label and the display kind. Parameters are known by their position, counted from 0, so a new row
// shifts the index of those after it.
constexpr cEfxParamInfo kEpTremoloParams[] = {
    { 2, 250, 41, "Speed", kPrmDisplayRate },
    { 0, 100, 33, "Intensity", kPrmDisplayPercent },
};

constexpr cEfxParamInfo kEqualizerParams[] = {
    { -2, 7, 3, "Low Freq", kPrmDisplayLowFreq },   { -12, 12, 0, "Low Gain", kPrmDisplayGain },
    { -2, 7, 3, "High Freq", kPrmDisplayHighFreq }, { -12, 12, 0, "High Gain", kPrmDisplayGain },
    { -2, 20, 8, "Mid1 Freq", kPrmDisplayMidFreq }, { -12, 12, 0, "Mid1 Gain", kPrmDisplayGain },
    { 0, 6, 3, "Mid1 Q", kPrmDisplayEqQ },          { -2, 20, 16, "Mid2 Freq", kPrmDisplayMidFreq },
    { -12, 12, 0, "Mid2 Gain", kPrmDisplayGain },   { 0, 6, 3, "Mid2 Q", kPrmDisplayEqQ },
};

constexpr cEfxParamInfo kVibratoParams[] = {
    { 2, 250, 87, "Rate", kPrmDisplayRate },
    { 0, 100, 16, "Intensity", kPrmDisplayPercent },
};

constexpr cEfxParamInfo kFlangerParams[] = {
    { 2, 250, 3, "Rate", kPrmDisplayRate },
    { 0, 100, 50, "Intensity", kPrmDisplayPercent },
    { -48, 48, 33, "Feedback", kPrmDisplayFeedback },
    { 0, 100, 50, "Balance", kPrmDisplayPercent },
    { 0, 100, 0, "PreDelay", kPrmDisplayMilliseconds },
    { 0, 18, 9, "Phase", kPrmDisplayPhase },
};

constexpr cEfxParamInfo kChorusParams[] = {
    { 2, 250, 12, "Rate", kPrmDisplayRate },
    { 0, 100, 25, "Intensity", kPrmDisplayPercent },
    { -48, 48, 0, "Feedback", kPrmDisplayFeedback },
    { 0, 100, 50, "Balance", kPrmDisplayPercent },
    { 0, 100, 7, "PreDelay", kPrmDisplayMilliseconds },
    { 0, 18, 18, "Phase", kPrmDisplayPhase },
};

constexpr cEfxParamInfo kPhaserParams[] = {
    { 2, 250, 33, "Rate", kPrmDisplayRate },
    { 0, 100, 75, "Intensity", kPrmDisplayPercent },
    { -48, 48, 12, "Feedback", kPrmDisplayFeedback },
    { 0, 18, 9, "Phase", kPrmDisplayPhase },
};

constexpr cEfxParamInfo kReverbParams[] = {
    { 0, 127, 25, "Level", kPrmDisplayPlain },          { 0, 127, 51, "Damping", kPrmDisplayPlain },
    { 0, 127, 64, "Room Size", kPrmDisplayPlain },      { 0, 127, 127, "Width", kPrmDisplayPlain },
    { 0, 100, 0, "PreDelay", kPrmDisplayMilliseconds },
};

constexpr cEfxParamInfo kDelayParams[] = {
    { 0, 1000, 500, "Delay L", kPrmDisplayMilliseconds }, { 0, 1000, 500, "Delay R", kPrmDisplayMilliseconds },
    { -48, 48, 12, "Feedback", kPrmDisplayFeedback },     { 0, 100, 50, "Wet", kPrmDisplayPercent },
    { 0, 100, 100, "Dry", kPrmDisplayPercent },
};

constexpr cEfxParamInfo kCrossDelayParams[] = {
    { 0, 1000, 500, "Delay L", kPrmDisplayMilliseconds }, { 0, 1000, 250, "Delay R", kPrmDisplayMilliseconds },
    { -48, 48, 12, "Feedback", kPrmDisplayFeedback },     { 0, 100, 50, "Wet", kPrmDisplayPercent },
    { 0, 100, 100, "Dry", kPrmDisplayPercent },
};

// The third delay row puts Feedback at 3 and Wet at 7, where the two delay tables above have them
// at 2 and 3; the kTypes entry differs accordingly.
constexpr cEfxParamInfo kTripleTapDelayParams[] = {
    { 0, 1000, 500, "Delay L", kPrmDisplayMilliseconds }, { 0, 1000, 125, "Delay R", kPrmDisplayMilliseconds },
    { 0, 1000, 250, "Delay C", kPrmDisplayMilliseconds }, { -48, 48, 10, "Feedback", kPrmDisplayFeedback },
    { 0, 100, 50, "Level L", kPrmDisplayPlain },          { 0, 100, 50, "Level R", kPrmDisplayPlain },
    { 0, 100, 100, "Level C", kPrmDisplayPlain },         { 0, 100, 75, "Wet", kPrmDisplayPercent },
    { 0, 100, 100, "Dry", kPrmDisplayPercent },
};

constexpr cEfxParamInfo kRotaryParams[] = {
    { 0, 1, 0, "Speed", kPrmDisplayRotarySpeed },
    { 0, 1, 0, "Brake", kPrmDisplaySwitch },
    { 0, 1, 0, "Vibrato Sw", kPrmDisplaySwitch },
    { 0, 5, 5, "Vibrato Type", kPrmDisplayVibratoType },
};

constexpr cEfxParamInfo kTremoloParams[] = {
    { 2, 250, 108, "Speed", kPrmDisplayRate },
    { 0, 100, 50, "Intensity", kPrmDisplayPercent },
};

constexpr cEfxParamInfo kTremoloPanParams[] = {
    { 2, 250, 80, "Speed", kPrmDisplayRate },
    { 0, 100, 75, "Intensity", kPrmDisplayPercent },
    { 0, 18, 9, "Phase", kPrmDisplayPhase },
};

constexpr cEfxParamInfo kOverdriveParams[] = {
    { 1, 100, 61, "Drive", kPrmDisplayPlain },    { 1, 100, 60, "Tone", kPrmDisplayToneFreq },
    { 0, 100, 100, "Level", kPrmDisplayPlain },   { 0, 7, 3, "Low Freq", kPrmDisplayLowFreq },
    { -12, 12, 0, "Low Gain", kPrmDisplayGain },  { 0, 7, 3, "High Freq", kPrmDisplayHighFreq },
    { -12, 12, 0, "High Gain", kPrmDisplayGain },
};

// At 13 rows this is the longest table, which is why the assertion below tests it alone. A table
// that outgrows it must take its place there. Manual is row 1 here, because Mode comes first.
constexpr cEfxParamInfo kWahWahParams[] = {
    { 0, 2, 0, "Mode", kPrmDisplayWahMode },
    { 0, 127, 127, "Manual", kPrmDisplayPlain },
    { 0, 3, 2, "Filter", kPrmDisplayFilterType },
    { 1, 100, 3, "Low Freq", kPrmDisplayFilterFreq },
    { 1, 100, 25, "High Freq", kPrmDisplayFilterFreq },
    { 5, 100, 33, "Low Q", kPrmDisplayFilterQ },
    { 5, 100, 33, "High Q", kPrmDisplayFilterQ },
    { 2, 250, 20, "Lfo Rate", kPrmDisplayRate },
    { 0, 1, 0, "Lfo Curve", kPrmDisplayLfoCurve },
    { 0, 100, 100, "Balance", kPrmDisplayPercent },
    { -40, 0, -22, "Env Threshold", kPrmDisplayGain },
    { 0, 250, 24, "Env Attack", kPrmDisplayMilliseconds },
    { 0, 1000, 710, "Env Release", kPrmDisplayMilliseconds },
};

constexpr cEfxParamInfo kCutFilterParams[] = {
    { 0, 127, 127, "Manual", kPrmDisplayPlain },        { 0, 1, 1, "Slope", kPrmDisplaySlope },
    { 0, 3, 0, "Type", kPrmDisplayFilterType },         { 1, 100, 3, "Low Freq", kPrmDisplayFilterFreq },
    { 1, 100, 80, "High Freq", kPrmDisplayFilterFreq }, { 5, 100, 10, "Low Q", kPrmDisplayFilterQ },
    { 5, 100, 10, "High Q", kPrmDisplayFilterQ },
};

constexpr cEfxParamInfo kCompressorParams[] = {
    { -40, 0, -12, "Threshold", kPrmDisplayGain },
    { 0, 16, 6, "Ratio", kPrmDisplayRatio },
    { 0, 10, 0, "Knee Width", kPrmDisplayKneeWidth },
    { 0, 250, 10, "Attack Time", kPrmDisplayMilliseconds },
    { 0, 1000, 100, "Release Time", kPrmDisplayMilliseconds },
    { -24, 24, 0, "Makeup", kPrmDisplayGain },
    { 0, 1, 1, "Stereo Link", kPrmDisplaySwitch },
};

// The array is taken by reference so that the compiler deduces N from it, and the stored count
// cannot drift from the table. Only the pointer is kept, so the array must have static storage, as
// the tables above do. Leaving out manual gives -1, meaning no controller-driven parameter.
template <int N>
constexpr cEfxTypeInfo makeType(const char* name, const cEfxParamInfo (&params)[N], int main1, int main2,
                                int manual = -1)
{
    return { name, params, N, main1, main2, manual };
}

// Reordering rows changes what a type number selects. Thru is written by hand since it has no
// parameter array to deduce a length from. Rows beyond kTypeCount fail to compile, but missing
// ones would compile silently as empty entries.
constexpr cEfxTypeInfo kTypes[cEfxTable::kTypeCount] = {
    { "Thru", nullptr, 0, -1, -1, -1 },
    makeType("EPTremolo", kEpTremoloParams, 0, 1),
    makeType("Equalizer", kEqualizerParams, 1, 3),
    makeType("Vibrato", kVibratoParams, 0, 1),
    makeType("Flanger", kFlangerParams, 0, 1),
    makeType("Chorus", kChorusParams, 0, 1),
    makeType("Phaser", kPhaserParams, 0, 1),
    makeType("Reverb", kReverbParams, 0, 2),
    makeType("Delay", kDelayParams, 2, 3),
    makeType("Cross Delay", kCrossDelayParams, 2, 3),
    makeType("TripleTap Delay", kTripleTapDelayParams, 3, 7),
    makeType("Rotary", kRotaryParams, 0, 3),
    makeType("Tremolo", kTremoloParams, 0, 1),
    makeType("Tremolo Pan", kTremoloPanParams, 0, 1),
    makeType("Overdrive", kOverdriveParams, 0, 1),
    makeType("Wah-Wah", kWahWahParams, 4, 7, 1),
    makeType("Cut Filter", kCutFilterParams, 0, 3, 0),
    makeType("Compressor", kCompressorParams, 0, 1),
};

static_assert(sizeof(kWahWahParams) / sizeof(kWahWahParams[0]) <= cEfxTable::kMaxParams);
} // namespace

// An out-of-range type is clamped, not rejected: -1 gives Thru and a number past the end gives the
// last row. The reference points into constant static data, so it stays valid after the call.
const cEfxTypeInfo& cEfxTable::getEfxType(int type) const
{
    return kTypes[std::clamp(type, 0, kTypeCount - 1)];
}

// Reports which parameter the controller drives and the value it should take. On false both
// outputs are left untouched, so the caller must test the result before using them.
bool cEfxTable::getManualValue(int type, int controllerValue, int& paramIndex, int& value) const
{
    const cEfxTypeInfo& row = getEfxType(type);
    // Thru stops here, before its null params pointer could be indexed.
    if (row.manualParam < 0 || row.manualParam >= row.count)
        return false;

    // Rounded to the nearest step of the entry's range.
    const cEfxParamInfo& entry = row.params[row.manualParam];
    // Adding 64, about half of 127, before the division rounds instead of truncating. A range of 0
    // to 100 with controller value 64 would give (6400 + 64) / 127 = 50, and 127 gives exactly the
    // full span.
    const int scaled = ((entry.max - entry.min) * controllerValue + 64) / 127;
    paramIndex = row.manualParam;
    // The clamp matters only for controller values outside 0 to 127; within them the ends already
    // map to min and max.
    value = std::clamp(entry.min + scaled, entry.min, entry.max);
    return true;
}
