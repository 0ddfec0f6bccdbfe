#include "cEfxTable.h"

#include "ParameterDisplayText.h"
#include "cEfxType.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace
{
// The entry starts a type with the engine catalogue's default.
constexpr int kCatalogueDefault = INT_MIN;

// What the plug-in adds to an entry of the engine's catalogue, which gives the range: the name
// it shows, its display type and, where the plug-in starts a type with another value than the
// catalogue's default, that value.
struct cEfxDisplay
{
    const char* name;
    int displayType; // PrmDisplayType
    int def = kCatalogueDefault;
};

// What the plug-in adds to a type of the catalogue (the row number is the type number).
struct cEfxTypeDisplay
{
    const char* name;
    const cEfxDisplay* params;
    int count;
    int mainParam1;
    int mainParam2;
    int manualParam;
};

constexpr cEfxDisplay kEpTremoloParams[] = {
    { "Speed", kPrmDisplayRate },
    { "Intensity", kPrmDisplayPercent },
};

constexpr cEfxDisplay kEqualizerParams[] = {
    { "Low Freq", kPrmDisplayLowFreq }, { "Low Gain", kPrmDisplayGain },     { "High Freq", kPrmDisplayHighFreq },
    { "High Gain", kPrmDisplayGain },   { "Mid1 Freq", kPrmDisplayMidFreq }, { "Mid1 Gain", kPrmDisplayGain },
    { "Mid1 Q", kPrmDisplayEqQ },       { "Mid2 Freq", kPrmDisplayMidFreq }, { "Mid2 Gain", kPrmDisplayGain },
    { "Mid2 Q", kPrmDisplayEqQ },
};

constexpr cEfxDisplay kVibratoParams[] = {
    { "Rate", kPrmDisplayRate },
    { "Intensity", kPrmDisplayPercent },
};

constexpr cEfxDisplay kFlangerParams[] = {
    { "Rate", kPrmDisplayRate },       { "Intensity", kPrmDisplayPercent },     { "Feedback", kPrmDisplayFeedback },
    { "Balance", kPrmDisplayPercent }, { "PreDelay", kPrmDisplayMilliseconds }, { "Phase", kPrmDisplayPhase },
};

constexpr cEfxDisplay kChorusParams[] = {
    { "Rate", kPrmDisplayRate },       { "Intensity", kPrmDisplayPercent },     { "Feedback", kPrmDisplayFeedback },
    { "Balance", kPrmDisplayPercent }, { "PreDelay", kPrmDisplayMilliseconds }, { "Phase", kPrmDisplayPhase },
};

constexpr cEfxDisplay kPhaserParams[] = {
    { "Rate", kPrmDisplayRate },
    { "Intensity", kPrmDisplayPercent },
    { "Feedback", kPrmDisplayFeedback },
    { "Phase", kPrmDisplayPhase },
};

constexpr cEfxDisplay kReverbParams[] = {
    { "Level", kPrmDisplayPlain }, { "Damping", kPrmDisplayPlain },         { "Room Size", kPrmDisplayPlain },
    { "Width", kPrmDisplayPlain }, { "PreDelay", kPrmDisplayMilliseconds },
};

constexpr cEfxDisplay kDelayParams[] = {
    { "Delay L", kPrmDisplayMilliseconds }, { "Delay R", kPrmDisplayMilliseconds }, { "Feedback", kPrmDisplayFeedback },
    { "Wet", kPrmDisplayPercent },          { "Dry", kPrmDisplayPercent },
};

constexpr cEfxDisplay kCrossDelayParams[] = {
    { "Delay L", kPrmDisplayMilliseconds }, { "Delay R", kPrmDisplayMilliseconds }, { "Feedback", kPrmDisplayFeedback },
    { "Wet", kPrmDisplayPercent },          { "Dry", kPrmDisplayPercent },
};

constexpr cEfxDisplay kTripleTapDelayParams[] = {
    { "Delay L", kPrmDisplayMilliseconds }, { "Delay R", kPrmDisplayMilliseconds },
    { "Delay C", kPrmDisplayMilliseconds }, { "Feedback", kPrmDisplayFeedback },
    { "Level L", kPrmDisplayPlain },        { "Level R", kPrmDisplayPlain },
    { "Level C", kPrmDisplayPlain },        { "Wet", kPrmDisplayPercent },
    { "Dry", kPrmDisplayPercent },
};

constexpr cEfxDisplay kRotaryParams[] = {
    { "Speed", kPrmDisplayRotarySpeed },
    { "Brake", kPrmDisplaySwitch },
    { "Vibrato Sw", kPrmDisplaySwitch },
    { "Vibrato Type", kPrmDisplayVibratoType },
};

constexpr cEfxDisplay kTremoloParams[] = {
    { "Speed", kPrmDisplayRate },
    { "Intensity", kPrmDisplayPercent },
};

constexpr cEfxDisplay kTremoloPanParams[] = {
    { "Speed", kPrmDisplayRate },
    { "Intensity", kPrmDisplayPercent },
    { "Phase", kPrmDisplayPhase },
};

constexpr cEfxDisplay kOverdriveParams[] = {
    { "Drive", kPrmDisplayPlain },      { "Tone", kPrmDisplayToneFreq }, { "Level", kPrmDisplayPlain },
    { "Low Freq", kPrmDisplayLowFreq }, { "Low Gain", kPrmDisplayGain }, { "High Freq", kPrmDisplayHighFreq },
    { "High Gain", kPrmDisplayGain },
};

constexpr cEfxDisplay kWahWahParams[] = {
    { "Mode", kPrmDisplayWahMode },
    { "Manual", kPrmDisplayPlain },
    { "Filter", kPrmDisplayFilterType },
    { "Low Freq", kPrmDisplayFilterFreq, 3 },
    { "High Freq", kPrmDisplayFilterFreq },
    { "Low Q", kPrmDisplayFilterQ },
    { "High Q", kPrmDisplayFilterQ },
    { "Lfo Rate", kPrmDisplayRate },
    { "Lfo Curve", kPrmDisplayLfoCurve },
    { "Balance", kPrmDisplayPercent },
    { "Env Threshold", kPrmDisplayGain },
    { "Env Attack", kPrmDisplayMilliseconds },
    { "Env Release", kPrmDisplayMilliseconds },
};

constexpr cEfxDisplay kCutFilterParams[] = {
    { "Manual", kPrmDisplayPlain },
    { "Slope", kPrmDisplaySlope, 1 },
    { "Type", kPrmDisplayFilterType },
    { "Low Freq", kPrmDisplayFilterFreq, 3 },
    { "High Freq", kPrmDisplayFilterFreq, 80 },
    { "Low Q", kPrmDisplayFilterQ, 10 },
    { "High Q", kPrmDisplayFilterQ, 10 },
};

constexpr cEfxDisplay kCompressorParams[] = {
    { "Threshold", kPrmDisplayGain },
    { "Ratio", kPrmDisplayRatio },
    { "Knee Width", kPrmDisplayKneeWidth },
    { "Attack Time", kPrmDisplayMilliseconds },
    { "Release Time", kPrmDisplayMilliseconds },
    { "Makeup", kPrmDisplayGain },
    { "Stereo Link", kPrmDisplaySwitch },
};

template <std::size_t N>
constexpr cEfxTypeDisplay makeType(const char* name, const cEfxDisplay (&params)[N], int main1, int main2,
                                   int manual = -1)
{
    return { name, params, static_cast<int>(N), main1, main2, manual };
}

constexpr cEfxTypeDisplay kTypes[cEfxTable::kTypeCount] = {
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

// The rows with the catalogue's ranges (and defaults) filled in.
struct cEfxTableRows
{
    cEfxParamInfo params[cEfxTable::kTypeCount][cEfxTable::kMaxParams] {};
    cEfxTypeInfo types[cEfxTable::kTypeCount] {};

    cEfxTableRows()
    {
        for (int type = 0; type < cEfxTable::kTypeCount; ++type)
        {
            const cEfxTypeDisplay& display = kTypes[type];
            // The catalogue and the display columns list the same entries.
            const int count = std::min(display.count, cEfxType::getPrmCount(type));
            for (int index = 0; index < count; ++index)
                params[type][index] = entry(type, index, display.params[index]);
            types[type] = { display.name,       params[type],       count,
                            display.mainParam1, display.mainParam2, display.manualParam };
        }
    }

    static cEfxParamInfo entry(int type, int index, const cEfxDisplay& display)
    {
        const cEfxPrm& prm = *cEfxType::getPrm(type, index);
        const int def = display.def == kCatalogueDefault ? prm.getDefault() : display.def;
        return { prm.getMinimum(), prm.getMaximum(), def, display.name, display.displayType };
    }
};

// Built on first use (thread-safe static initialisation), read-only afterwards.
const cEfxTableRows& rows()
{
    static const cEfxTableRows table;
    return table;
}
} // namespace

const cEfxTypeInfo& cEfxTable::getEfxType(int type) const
{
    return rows().types[std::clamp(type, 0, kTypeCount - 1)];
}

bool cEfxTable::getManualValue(int type, int controllerValue, int& paramIndex, int& value) const
{
    const cEfxTypeInfo& row = getEfxType(type);
    if (row.manualParam < 0 || row.manualParam >= row.count)
        return false;

    // Rounded to the nearest step of the entry's range.
    const cEfxParamInfo& entry = row.params[row.manualParam];
    const int scaled = ((entry.max - entry.min) * controllerValue + 64) / 127;
    paramIndex = row.manualParam;
    value = std::clamp(entry.min + scaled, entry.min, entry.max);
    return true;
}
