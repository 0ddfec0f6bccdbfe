/*
 * Keeps the parameters of each effect type in compile-time row tables and answers lookups by type
 * number and parameter index. kTypes joins a type's rows with their count, its main and manual
 * parameter indices, and a function that builds the cEfxPrm descriptors from the rows. getPrm
 * finds the type, checks the index and calls that function, so descriptors come into being when
 * first asked for. The tables are checked during compilation: a row or type that breaks the rules
 * of rowsAreConsistent stops the build.
 */
#include "cEfxCatalogue.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace
{
using Row = cEfxCatalogueRow;

// One table per type, in index order. Ranges and defaults are in the integer units that the
// type's setParameter takes; the plug-in's columns follow.

constexpr Row kEpTremoloRows[] = {
    { "Speed", 2, 250, 41, "Speed", kEfxDisplayRate },
    { "Intensity", 0, 100, 33, "Intensity", kEfxDisplayPercent },
};

// Frequencies are table steps (entry value + 2), Q values Q-table entries, gains dB.
constexpr Row kEqualizerRows[] = {
    { "Low Frequency", -2, 7, 3, "Low Freq", kEfxDisplayLowFreq },
    { "Low Gain", -12, 12, 0, "Low Gain", kEfxDisplayGain },
    { "High Frequency", -2, 7, 3, "High Freq", kEfxDisplayHighFreq },
    { "High Gain", -12, 12, 0, "High Gain", kEfxDisplayGain },
    { "Mid1 Frequency", -2, 20, 8, "Mid1 Freq", kEfxDisplayMidFreq },
    { "Mid1 Gain", -12, 12, 0, "Mid1 Gain", kEfxDisplayGain },
    { "Mid1 Q", 0, 6, 3, "Mid1 Q", kEfxDisplayEqQ },
    { "Mid2 Frequency", -2, 20, 16, "Mid2 Freq", kEfxDisplayMidFreq },
    { "Mid2 Gain", -12, 12, 0, "Mid2 Gain", kEfxDisplayGain },
    { "Mid2 Q", 0, 6, 3, "Mid2 Q", kEfxDisplayEqQ },
};

// Same ranges as the EP tremolo but other defaults, so it needs a table of its own: descriptors
// are built once per row table.
constexpr Row kVibratoRows[] = {
    { "Rate", 2, 250, 87, "Rate", kEfxDisplayRate },
    { "Intensity", 0, 100, 16, "Intensity", kEfxDisplayPercent },
};

// A row's position is its parameter index, and kTypes names the main parameters by index (0 and 1
// here). Inserting or moving a row shifts what those numbers mean.
constexpr Row kFlangerRows[] = {
    { "Rate", 2, 250, 3, "Rate", kEfxDisplayRate },
    { "Intensity", 0, 100, 50, "Intensity", kEfxDisplayPercent },
    { "Feedback", -48, 48, 33, "Feedback", kEfxDisplayFeedback },
    { "Balance", 0, 100, 50, "Balance", kEfxDisplayPercent },
    { "Pre-Delay", 0, 100, 0, "PreDelay", kEfxDisplayMilliseconds },
    { "Phase", 0, 18, 9, "Phase", kEfxDisplayPhase },
};

// Names, order and ranges match the flanger's; the defaults differ in all rows but Balance, such
// as Phase 18 against 9.
constexpr Row kChorusRows[] = {
    { "Rate", 2, 250, 12, "Rate", kEfxDisplayRate },
    { "Intensity", 0, 100, 25, "Intensity", kEfxDisplayPercent },
    { "Feedback", -48, 48, 0, "Feedback", kEfxDisplayFeedback },
    { "Balance", 0, 100, 50, "Balance", kEfxDisplayPercent },
    { "Pre-Delay", 0, 100, 7, "PreDelay", kEfxDisplayMilliseconds },
    { "Phase", 0, 18, 18, "Phase", kEfxDisplayPhase },
};

// Without Balance and Pre-Delay, Phase has index 3 here, not 5 as in the flanger and chorus, so an
// index cannot be carried over between these types.
constexpr Row kPhaserRows[] = {
    { "Rate", 2, 250, 33, "Rate", kEfxDisplayRate },
    { "Intensity", 0, 100, 75, "Intensity", kEfxDisplayPercent },
    { "Feedback", -48, 48, 12, "Feedback", kEfxDisplayFeedback },
    { "Phase", 0, 18, 9, "Phase", kEfxDisplayPhase },
};

// The main parameters are 0 and 2, Reverb Level and Room Size, so Damp has to stay between them.
constexpr Row kReverbRows[] = {
    { "Reverb Level", 0, 127, 25, "Level", kEfxDisplayPlain },
    { "Damp", 0, 127, 51, "Damping", kEfxDisplayPlain },
    { "Room Size", 0, 127, 64, "Room Size", kEfxDisplayPlain },
    { "Width", 0, 127, 127, "Width", kEfxDisplayPlain },
    { "Pre-Delay", 0, 100, 0, "PreDelay", kEfxDisplayMilliseconds },
};

// The main parameters are 2 and 3, Feedback and Wet, after the two delay times.
constexpr Row kDelayRows[] = {
    { "Delay L", 0, 1000, 500, "Delay L", kEfxDisplayMilliseconds },
    { "Delay R", 0, 1000, 500, "Delay R", kEfxDisplayMilliseconds },
    { "Feedback", -48, 48, 12, "Feedback", kEfxDisplayFeedback },
    { "Wet", 0, 100, 50, "Wet", kEfxDisplayPercent },
    { "Dry", 0, 100, 100, "Dry", kEfxDisplayPercent },
};

// Differs from the delay's rows in one value, the Delay R default of 250 instead of 500.
constexpr Row kCrossDelayRows[] = {
    { "Delay L", 0, 1000, 500, "Delay L", kEfxDisplayMilliseconds },
    { "Delay R", 0, 1000, 250, "Delay R", kEfxDisplayMilliseconds },
    { "Feedback", -48, 48, 12, "Feedback", kEfxDisplayFeedback },
    { "Wet", 0, 100, 50, "Wet", kEfxDisplayPercent },
    { "Dry", 0, 100, 100, "Dry", kEfxDisplayPercent },
};

// The third tap moves Feedback to index 3, and the three levels push Wet to 7; the main parameters
// in kTypes are therefore 3 and 7, not the 2 and 3 of the other delays.
constexpr Row kTripleTapDelayRows[] = {
    { "Delay L", 0, 1000, 500, "Delay L", kEfxDisplayMilliseconds },
    { "Delay R", 0, 1000, 125, "Delay R", kEfxDisplayMilliseconds },
    { "Delay C", 0, 1000, 250, "Delay C", kEfxDisplayMilliseconds },
    { "Feedback", -48, 48, 10, "Feedback", kEfxDisplayFeedback },
    { "Level L", 0, 100, 50, "Level L", kEfxDisplayPlain },
    { "Level R", 0, 100, 50, "Level R", kEfxDisplayPlain },
    { "Level C", 0, 100, 100, "Level C", kEfxDisplayPlain },
    { "Wet", 0, 100, 75, "Wet", kEfxDisplayPercent },
    { "Dry", 0, 100, 100, "Dry", kEfxDisplayPercent },
};

// The main parameters are the first and the last row, Speed and Vibrato Type; the latter starts at
// its maximum of 5.
constexpr Row kRotaryRows[] = {
    { "Speed", 0, 1, 0, "Speed", kEfxDisplayRotarySpeed },
    { "Brake", 0, 1, 0, "Brake", kEfxDisplaySwitch },
    { "Vibrato Switch", 0, 1, 0, "Vibrato Sw", kEfxDisplaySwitch },
    { "Vibrato Type", 0, 5, 5, "Vibrato Type", kEfxDisplayVibratoType },
};

constexpr Row kTremoloRows[] = {
    { "Speed", 2, 250, 108, "Speed", kEfxDisplayRate },
    { "Intensity", 0, 100, 50, "Intensity", kEfxDisplayPercent },
};

// The tremolo's two rows come first, so Speed and Intensity keep indices 0 and 1, and Phase
// follows at 2.
constexpr Row kTremoloPanRows[] = {
    { "Speed", 2, 250, 80, "Speed", kEfxDisplayRate },
    { "Intensity", 0, 100, 75, "Intensity", kEfxDisplayPercent },
    { "Phase", 0, 18, 9, "Phase", kEfxDisplayPhase },
};

// The frequency rows start at 0 where the equalizer's start at -2, so values valid there can be
// out of range here. The first row's name and shown name differ: descriptors carry "K-Drive".
constexpr Row kOverdriveRows[] = {
    { "K-Drive", 1, 100, 61, "Drive", kEfxDisplayPlain },
    { "Tone", 1, 100, 60, "Tone", kEfxDisplayToneFreq },
    { "Level", 0, 100, 100, "Level", kEfxDisplayPlain },
    { "Low Frequency", 0, 7, 3, "Low Freq", kEfxDisplayLowFreq },
    { "Low Gain", -12, 12, 0, "Low Gain", kEfxDisplayGain },
    { "High Frequency", 0, 7, 3, "High Freq", kEfxDisplayHighFreq },
    { "High Gain", -12, 12, 0, "High Gain", kEfxDisplayGain },
};

// The manual controller (index 99) is accepted by the effect but has no row.
constexpr Row kWahRows[] = {
    { "Mode", 0, 2, 0, "Mode", kEfxDisplayWahMode },
    { "Manual", 0, 127, 127, "Manual", kEfxDisplayPlain },
    { "Type", 0, 3, 2, "Filter", kEfxDisplayFilterType },
    { "Low Freq", 1, 100, 5, "Low Freq", kEfxDisplayFilterFreq, 3 },
    { "High Freq", 1, 100, 25, "High Freq", kEfxDisplayFilterFreq },
    { "Low Q", 5, 100, 33, "Low Q", kEfxDisplayFilterQ },
    { "High Q", 5, 100, 33, "High Q", kEfxDisplayFilterQ },
    { "Lfo Rate", 2, 250, 20, "Lfo Rate", kEfxDisplayRate },
    { "Lfo Curve", 0, 1, 0, "Lfo Curve", kEfxDisplayLfoCurve },
    { "Balance", 0, 100, 100, "Balance", kEfxDisplayPercent },
    { "Env Threshold", -40, 0, -22, "Env Threshold", kEfxDisplayGain },
    { "Env Attack Time", 0, 250, 24, "Env Attack", kEfxDisplayMilliseconds },
    { "Env Release Time", 0, 1000, 710, "Env Release", kEfxDisplayMilliseconds },
};

// The manual controller (index 99) is accepted by the effect but has no row.
constexpr Row kCutFilterRows[] = {
    { "Manual", 0, 127, 127, "Manual", kEfxDisplayPlain },
    { "Slope", 0, 1, 0, "Slope", kEfxDisplaySlope, 1 },
    { "Type", 0, 3, 0, "Type", kEfxDisplayFilterType },
    { "Low Freq", 1, 100, 5, "Low Freq", kEfxDisplayFilterFreq, 3 },
    { "High Freq", 1, 100, 25, "High Freq", kEfxDisplayFilterFreq, 80 },
    { "Low Q", 5, 100, 33, "Low Q", kEfxDisplayFilterQ, 10 },
    { "High Q", 5, 100, 33, "High Q", kEfxDisplayFilterQ, 10 },
};

// Stereo Link is the one switch among the offered types that starts at 1.
constexpr Row kCompressorRows[] = {
    { "Threshold", -40, 0, -12, "Threshold", kEfxDisplayGain },
    { "Ratio", 0, 16, 6, "Ratio", kEfxDisplayRatio },
    { "Knee Width", 0, 10, 0, "Knee Width", kEfxDisplayKneeWidth },
    { "Attack Time", 0, 250, 10, "Attack Time", kEfxDisplayMilliseconds },
    { "Release Time", 0, 1000, 100, "Release Time", kEfxDisplayMilliseconds },
    { "Makeup", -24, 24, 0, "Makeup", kEfxDisplayGain },
    { "Stereo Link", 0, 1, 1, "Stereo Link", kEfxDisplaySwitch },
};

// The types below are not offered by the plug-in: descriptor columns only.

// The serial and the multi chorus hold identical rows.
constexpr Row kDualChorusRows[] = {
    { "Rate1", 2, 250, 12 },      { "Intensity1", 0, 100, 25 }, { "Feedback1", -48, 48, 0 },
    { "Pre-Delay1", 0, 100, 7 },  { "Phase1", 0, 18, 18 },      { "Rate2", 2, 250, 12 },
    { "Intensity2", 0, 100, 25 }, { "Feedback2", -48, 48, 0 },  { "Pre-Delay2", 0, 100, 7 },
    { "Phase2", 0, 18, 18 },      { "Balance", 0, 100, 50 },
};

// The rows leave out the shown name on purpose: isShownAsOffered demands that from type 18 on, and
// a single name added here stops the build.
constexpr Row kRingModulatorRows[] = {
    { "Speed", 2, 250, 33 },
    { "Intensity", 0, 100, 50 },
};

// Its auxiliary values, which have no reader, differ from its defaults.
constexpr Row withAuxiliary(Row row, int auxiliary)
{
    // The row is a copy, so the default stays as written: "Dry" keeps default 0 and gets auxiliary
    // 127.
    row.auxiliary = auxiliary;
    return row;
}

// The first five auxiliary values, 25, 51, 64, 127 and 0, equal the defaults of the same rows in
// kReverbRows, while the defaults here are 0.
constexpr Row kPedalReverbRows[] = {
    withAuxiliary({ "Reverb Level", 0, 127, 0 }, 25), withAuxiliary({ "Damp", 0, 127, 0 }, 51),
    withAuxiliary({ "Room Size", 0, 127, 0 }, 64),    withAuxiliary({ "Width", 0, 127, 0 }, 127),
    withAuxiliary({ "Pre-Delay", 0, 100, 0 }, 0),     withAuxiliary({ "Dry", 0, 127, 0 }, 127),
    withAuxiliary({ "Gain", 0, 127, 0 }, 4),          withAuxiliary({ "HP Frequency", 0, 127, 12 }, 4),
    withAuxiliary({ "Pedal Switch", 0, 1, 0 }, 4),    withAuxiliary({ "Pedal Level", 0, 127, 0 }, 4),
};

// kTypes names no main parameters for this type, so typeOf leaves them at -1, as for the other
// types that are not offered.
constexpr Row kTremulantRows[] = {
    { "Switch", 0, 1, 0 },
    { "Speed", 2, 250, 140 },
    { "Tremolo Intensity", 0, 100, 25 },
    { "Vibrato Intensity", 0, 100, 1 },
};

// Passes on the row's position and its descriptor columns; the shown name and the display kind
// stay in the row.
cEfxPrm descriptorOf(std::size_t index, const Row& row)
{
    return cEfxPrm(static_cast<int>(index), row.minimum, row.maximum, row.defaultValue, row.name, row.auxiliary);
}

// Built on first use of the type (thread-safe static initialisation), read-only afterwards;
// types with the same rows share one table.
template <const auto& Rows, std::size_t... Index>
const cEfxPrm* descriptorsOf(std::index_sequence<Index...>)
{
    // The pack expands in row order, so element i describes row i and the returned pointer can be
    // indexed like the rows. The array is static: callers may keep the pointer and must not free
    // it.
    static const cEfxPrm descriptors[] = { descriptorOf(Index, Rows[Index])... };
    return descriptors;
}

template <const auto& Rows>
const cEfxPrm* descriptors()
{
    // The sequence runs over the row count: the four phaser rows give indices 0 to 3.
    return descriptorsOf<Rows>(std::make_index_sequence<std::size(Rows)>());
}

// Stands in the Thru entry so that its function pointer is not null. Thru has 0 parameters, so
// getPrm returns before it would call this.
const cEfxPrm* noDescriptors()
{
    return nullptr;
}

template <const auto& Rows>
constexpr cEfxCatalogueType typeOf(const char* shownName, int main1 = -1, int main2 = -1, int manual = -1)
{
    // Stores the address of the descriptor function without calling it, which lets kTypes be a
    // compile-time constant. Indices left out stay -1, for none; Wah-Wah's 4, 7 and 1 point at
    // High Freq, Lfo Rate and Manual.
    return { shownName, Rows, static_cast<int>(std::size(Rows)), main1, main2, manual, descriptors<Rows> };
}

// By type number, one line per type: the name the plug-in shows, its main and manual parameters.
constexpr cEfxCatalogueType kTypes[cEfxCatalogue::kTypeCount] = {
    { "Thru", nullptr, 0, -1, -1, -1, noDescriptors },
    typeOf<kEpTremoloRows>("EPTremolo", 0, 1),
    typeOf<kEqualizerRows>("Equalizer", 1, 3),
    typeOf<kVibratoRows>("Vibrato", 0, 1),
    typeOf<kFlangerRows>("Flanger", 0, 1),
    typeOf<kChorusRows>("Chorus", 0, 1),
    typeOf<kPhaserRows>("Phaser", 0, 1),
    typeOf<kReverbRows>("Reverb", 0, 2),
    typeOf<kDelayRows>("Delay", 2, 3),
    typeOf<kCrossDelayRows>("Cross Delay", 2, 3),
    typeOf<kTripleTapDelayRows>("TripleTap Delay", 3, 7),
    typeOf<kRotaryRows>("Rotary", 0, 3),
    typeOf<kTremoloRows>("Tremolo", 0, 1),
    typeOf<kTremoloPanRows>("Tremolo Pan", 0, 1),
    typeOf<kOverdriveRows>("Overdrive", 0, 1),
    typeOf<kWahRows>("Wah-Wah", 4, 7, 1),
    typeOf<kCutFilterRows>("Cut Filter", 0, 3, 0),
    typeOf<kCompressorRows>("Compressor", 0, 1),
    typeOf<kDualChorusRows>(nullptr),
    typeOf<kDualChorusRows>(nullptr),
    typeOf<kRingModulatorRows>(nullptr),
    typeOf<kPedalReverbRows>(nullptr),
    typeOf<kTremulantRows>(nullptr),
};

// Accepts -1 as "none". For Thru, with a count of 0, that is the one value that passes.
constexpr bool isInType(int index, const cEfxCatalogueType& type)
{
    return index >= -1 && index < type.count;
}

// A type the plug-in offers names itself and each of its parameters; the others name none.
constexpr bool isShownAsOffered(const cEfxCatalogueType& type, bool offered)
{
    // The comparison works both ways: a missing name on an offered type fails, and so does a name
    // on one that is not offered.
    if ((type.shownName != nullptr) != offered)
        return false;
    for (int i = 0; i < type.count; ++i)
        if ((type.rows[i].shownName != nullptr) != offered)
            return false;
    return true;
}

// Runs at compile time through the static_assert below, so it costs nothing when the program runs.
// The rules cover names, main and manual indices, defaults and the largest row count.
constexpr bool rowsAreConsistent()
{
    int most = 0;
    for (int t = 0; t < cEfxCatalogue::kTypeCount; ++t)
    {
        const cEfxCatalogueType& type = kTypes[t];
        // Offered types must come first in kTypes, because the type number alone decides which of
        // them need names.
        if (!isShownAsOffered(type, t < cEfxCatalogue::kShownTypeCount))
            return false;
        if (!isInType(type.mainParam1, type) || !isInType(type.mainParam2, type) || !isInType(type.manualParam, type))
            return false;
        for (int i = 0; i < type.count; ++i)
        {
            const Row& row = type.rows[i];
            if (row.defaultValue < row.minimum || row.defaultValue > row.maximum)
                return false;
            // The shown default has to keep the same limits as the default itself, so it is tested
            // separately.
            if (row.getShownDefault() < row.minimum || row.getShownDefault() > row.maximum)
                return false;
        }
        most = type.count > most ? type.count : most;
    }
    // Equality, not just an upper limit: Wah-Wah has the most rows, 13, and a fourteenth there
    // stops the build until kMaxPrmCount is changed with it.
    return most == cEfxCatalogue::kMaxPrmCount;
}

static_assert(rowsAreConsistent(), "every default in its range, every shown type and parameter named");

// Compared unsigned, so negative numbers fall outside too.
bool isKnownType(int type)
{
    return static_cast<unsigned>(type) < static_cast<unsigned>(cEfxCatalogue::kTypeCount);
}
} // namespace

// Answers null for an unknown number. Otherwise the pointer leads into the constant table and
// stays valid for the whole run, with nothing to release.
const cEfxCatalogueType* cEfxCatalogue::getType(int type)
{
    return isKnownType(type) ? &kTypes[type] : nullptr;
}

// An unknown type counts 0 parameters, the same as Thru, so a loop over the count does nothing for
// either.
int cEfxCatalogue::getPrmCount(int type)
{
    const cEfxCatalogueType* row = getType(type);
    return row != nullptr ? row->count : 0;
}

// Null for an unknown type or index. The index is compared unsigned, so -1 becomes a huge number
// and fails, and it is tested before the descriptors are fetched, so Thru's null table is never
// indexed. Type 7 with index 2 gives the reverb's Room Size, 0..127 with default 64; type 15 with
// index 99 gives null, since 99 is past its 13 rows.
const cEfxPrm* cEfxCatalogue::getPrm(int type, int index)
{
    const cEfxCatalogueType* row = getType(type);
    if (row == nullptr || static_cast<unsigned>(index) >= static_cast<unsigned>(row->count))
        return nullptr;
    // The first call for a row table builds its descriptors here; later calls reuse them.
    return &row->descriptors()[index];
}
