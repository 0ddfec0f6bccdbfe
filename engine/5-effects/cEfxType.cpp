#include "cEfxType.h"

#include "cEfxChorus.h"
#include "cEfxCompressor.h"
#include "cEfxCutFilter.h"
#include "cEfxDelay.h"
#include "cEfxDualChorus.h"
#include "cEfxEpTremolo.h"
#include "cEfxEqualizer.h"
#include "cEfxLfoGain.h"
#include "cEfxPedalReverb.h"
#include "cEfxPhaser.h"
#include "cEfxOverdrive.h"
#include "cEfxReverb.h"
#include "cEfxRotary.h"
#include "cEfxRingModulator.h"
#include "cEfxThru.h"
#include "cEfxTremulant.h"
#include "cEfxTripleTapDelay.h"
#include "cEfxWah.h"

#include <cstddef>

namespace
{
struct cEfxPrmTable
{
    const cEfxPrm* rows;
    int count;
};

template <std::size_t N>
cEfxPrmTable tableOf(const cEfxPrm (&rows)[N])
{
    return { rows, static_cast<int>(N) };
}

// One table per type, in index order. Each is built on its first use (thread-safe static
// initialisation) and read-only afterwards. Ranges and defaults are in the integer units
// that the type's setParameter takes.

cEfxPrmTable noPrms()
{
    return { nullptr, 0 };
}

cEfxPrmTable epTremoloPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 2, 250, 41, "Speed" },
        { 1, 0, 100, 33, "Intensity" },
    };
    return tableOf(rows);
}

cEfxPrmTable equalizerPrms()
{
    // Frequencies are table steps (entry value + 2), Q values Q-table entries, gains dB.
    static const cEfxPrm rows[] = {
        { 0, -2, 7, 3, "Low Frequency" }, { 1, -12, 12, 0, "Low Gain" },       { 2, -2, 7, 3, "High Frequency" },
        { 3, -12, 12, 0, "High Gain" },   { 4, -2, 20, 8, "Mid1 Frequency" },  { 5, -12, 12, 0, "Mid1 Gain" },
        { 6, 0, 6, 3, "Mid1 Q" },         { 7, -2, 20, 16, "Mid2 Frequency" }, { 8, -12, 12, 0, "Mid2 Gain" },
        { 9, 0, 6, 3, "Mid2 Q" },
    };
    return tableOf(rows);
}

cEfxPrmTable vibratoPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 2, 250, 87, "Rate" },
        { 1, 0, 100, 16, "Intensity" },
    };
    return tableOf(rows);
}

cEfxPrmTable flangerPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 2, 250, 3, "Rate" },     { 1, 0, 100, 50, "Intensity" }, { 2, -48, 48, 33, "Feedback" },
        { 3, 0, 100, 50, "Balance" }, { 4, 0, 100, 0, "Pre-Delay" },  { 5, 0, 18, 9, "Phase" },
    };
    return tableOf(rows);
}

cEfxPrmTable chorusPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 2, 250, 12, "Rate" },    { 1, 0, 100, 25, "Intensity" }, { 2, -48, 48, 0, "Feedback" },
        { 3, 0, 100, 50, "Balance" }, { 4, 0, 100, 7, "Pre-Delay" },  { 5, 0, 18, 18, "Phase" },
    };
    return tableOf(rows);
}

cEfxPrmTable phaserPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 2, 250, 33, "Rate" },
        { 1, 0, 100, 75, "Intensity" },
        { 2, -48, 48, 12, "Feedback" },
        { 3, 0, 18, 9, "Phase" },
    };
    return tableOf(rows);
}

cEfxPrmTable reverbPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 0, 127, 25, "Reverb Level" }, { 1, 0, 127, 51, "Damp" },     { 2, 0, 127, 64, "Room Size" },
        { 3, 0, 127, 127, "Width" },       { 4, 0, 100, 0, "Pre-Delay" },
    };
    return tableOf(rows);
}

cEfxPrmTable delayPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 0, 1000, 500, "Delay L" }, { 1, 0, 1000, 500, "Delay R" }, { 2, -48, 48, 12, "Feedback" },
        { 3, 0, 100, 50, "Wet" },       { 4, 0, 100, 100, "Dry" },
    };
    return tableOf(rows);
}

cEfxPrmTable crossDelayPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 0, 1000, 500, "Delay L" }, { 1, 0, 1000, 250, "Delay R" }, { 2, -48, 48, 12, "Feedback" },
        { 3, 0, 100, 50, "Wet" },       { 4, 0, 100, 100, "Dry" },
    };
    return tableOf(rows);
}

cEfxPrmTable tripleTapDelayPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 0, 1000, 500, "Delay L" }, { 1, 0, 1000, 125, "Delay R" }, { 2, 0, 1000, 250, "Delay C" },
        { 3, -48, 48, 10, "Feedback" }, { 4, 0, 100, 50, "Level L" },   { 5, 0, 100, 50, "Level R" },
        { 6, 0, 100, 100, "Level C" },  { 7, 0, 100, 75, "Wet" },       { 8, 0, 100, 100, "Dry" },
    };
    return tableOf(rows);
}

cEfxPrmTable rotaryPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 0, 1, 0, "Speed" },
        { 1, 0, 1, 0, "Brake" },
        { 2, 0, 1, 0, "Vibrato Switch" },
        { 3, 0, 5, 5, "Vibrato Type" },
    };
    return tableOf(rows);
}

cEfxPrmTable tremoloPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 2, 250, 108, "Speed" },
        { 1, 0, 100, 50, "Intensity" },
    };
    return tableOf(rows);
}

cEfxPrmTable tremoloPanPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 2, 250, 80, "Speed" },
        { 1, 0, 100, 75, "Intensity" },
        { 2, 0, 18, 9, "Phase" },
    };
    return tableOf(rows);
}

cEfxPrmTable overdrivePrms()
{
    static const cEfxPrm rows[] = {
        { 0, 1, 100, 61, "K-Drive" },    { 1, 1, 100, 60, "Tone" },     { 2, 0, 100, 100, "Level" },
        { 3, 0, 7, 3, "Low Frequency" }, { 4, -12, 12, 0, "Low Gain" }, { 5, 0, 7, 3, "High Frequency" },
        { 6, -12, 12, 0, "High Gain" },
    };
    return tableOf(rows);
}

cEfxPrmTable wahPrms()
{
    // The manual controller (index 99) is accepted by the effect but has no row.
    static const cEfxPrm rows[] = {
        { 0, 0, 2, 0, "Mode" },
        { 1, 0, 127, 127, "Manual" },
        { 2, 0, 3, 2, "Type" },
        { 3, 1, 100, 5, "Low Freq" },
        { 4, 1, 100, 25, "High Freq" },
        { 5, 5, 100, 33, "Low Q" },
        { 6, 5, 100, 33, "High Q" },
        { 7, 2, 250, 20, "Lfo Rate" },
        { 8, 0, 1, 0, "Lfo Curve" },
        { 9, 0, 100, 100, "Balance" },
        { 10, -40, 0, -22, "Env Threshold" },
        { 11, 0, 250, 24, "Env Attack Time" },
        { 12, 0, 1000, 710, "Env Release Time" },
    };
    return tableOf(rows);
}

cEfxPrmTable cutFilterPrms()
{
    // The manual controller (index 99) is accepted by the effect but has no row.
    static const cEfxPrm rows[] = {
        { 0, 0, 127, 127, "Manual" }, { 1, 0, 1, 0, "Slope" },        { 2, 0, 3, 0, "Type" },
        { 3, 1, 100, 5, "Low Freq" }, { 4, 1, 100, 25, "High Freq" }, { 5, 5, 100, 33, "Low Q" },
        { 6, 5, 100, 33, "High Q" },
    };
    return tableOf(rows);
}

cEfxPrmTable compressorPrms()
{
    static const cEfxPrm rows[] = {
        { 0, -40, 0, -12, "Threshold" },     { 1, 0, 16, 6, "Ratio" },
        { 2, 0, 10, 0, "Knee Width" },       { 3, 0, 250, 10, "Attack Time" },
        { 4, 0, 1000, 100, "Release Time" }, { 5, -24, 24, 0, "Makeup" },
        { 6, 0, 1, 1, "Stereo Link" },
    };
    return tableOf(rows);
}

// The serial and the multi chorus hold identical rows.
cEfxPrmTable dualChorusPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 2, 250, 12, "Rate1" },      { 1, 0, 100, 25, "Intensity1" }, { 2, -48, 48, 0, "Feedback1" },
        { 3, 0, 100, 7, "Pre-Delay1" },  { 4, 0, 18, 18, "Phase1" },      { 5, 2, 250, 12, "Rate2" },
        { 6, 0, 100, 25, "Intensity2" }, { 7, -48, 48, 0, "Feedback2" },  { 8, 0, 100, 7, "Pre-Delay2" },
        { 9, 0, 18, 18, "Phase2" },      { 10, 0, 100, 50, "Balance" },
    };
    return tableOf(rows);
}

cEfxPrmTable ringModulatorPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 2, 250, 33, "Speed" },
        { 1, 0, 100, 50, "Intensity" },
    };
    return tableOf(rows);
}

cEfxPrmTable pedalReverbPrms()
{
    // Last column: the auxiliary value, which has no reader.
    static const cEfxPrm rows[] = {
        { 0, 0, 127, 0, "Reverb Level", 25 }, { 1, 0, 127, 0, "Damp", 51 },         { 2, 0, 127, 0, "Room Size", 64 },
        { 3, 0, 127, 0, "Width", 127 },       { 4, 0, 100, 0, "Pre-Delay", 0 },     { 5, 0, 127, 0, "Dry", 127 },
        { 6, 0, 127, 0, "Gain", 4 },          { 7, 0, 127, 12, "HP Frequency", 4 }, { 8, 0, 1, 0, "Pedal Switch", 4 },
        { 9, 0, 127, 0, "Pedal Level", 4 },
    };
    return tableOf(rows);
}

cEfxPrmTable tremulantPrms()
{
    static const cEfxPrm rows[] = {
        { 0, 0, 1, 0, "Switch" },
        { 1, 2, 250, 140, "Speed" },
        { 2, 0, 100, 25, "Tremolo Intensity" },
        { 3, 0, 100, 1, "Vibrato Intensity" },
    };
    return tableOf(rows);
}

template <class T>
std::unique_ptr<cEfx> make()
{
    return std::make_unique<T>();
}

struct cEfxTypeEntry
{
    std::unique_ptr<cEfx> (*create)();
    cEfxPrmTable (*prms)();
};

// By type number, one line per type. A type whose processing is not built yet runs as thru.
// clang-format off
constexpr cEfxTypeEntry kTypes[cEfxType::kTypeCount] = {
    { make<cEfxThru>, noPrms }, // 0 "THRU"
    { make<cEfxEpTremolo>, epTremoloPrms }, // 1 "EP.TREMOLO"
    { make<cEfxEqualizer>, equalizerPrms }, // 2 "STEREO EQUALIZER"
    { make<cEfxVibrato>, vibratoPrms }, // 3 "STEREO VIBRATO"
    { make<cEfxFlanger>, flangerPrms }, // 4 "STEREO FLANGER"
    { make<cEfxChorus>, chorusPrms }, // 5 "STEREO CHORUS"
    { make<cEfxPhaser>, phaserPrms }, // 6 "STEREO PHASER"
    { make<cEfxReverb>, reverbPrms }, // 7 "REVERB"
    { make<cEfxDelay>, delayPrms }, // 8 "DELAY"
    { make<cEfxCrossDelay>, crossDelayPrms }, // 9 "CROSS DELAY"
    { make<cEfxTripleTapDelay>, tripleTapDelayPrms }, // 10 "TRIPLE TAP DELAY"
    { make<cEfxRotary>, rotaryPrms }, // 11 "ROTARY"
    { make<cEfxTremolo>, tremoloPrms }, // 12 "TREMOLO"
    { make<cEfxTremoloPan>, tremoloPanPrms }, // 13 "TREMOLO-PAN"
    { make<cEfxOverdrive>, overdrivePrms }, // 14 "OVERDRIVE"
    { make<cEfxWah>, wahPrms }, // 15 "WAH"
    { make<cEfxCutFilter>, cutFilterPrms }, // 16 "CUT FILTER"
    { make<cEfxCompressor>, compressorPrms }, // 17 "COMPRESSOR"
    { make<cEfxSerialChorus>, dualChorusPrms }, // 18 "SERIAL CHORUS"
    { make<cEfxMultiChorus>, dualChorusPrms }, // 19 "STEREO CHORUS" (multi chorus)
    { make<cEfxRingModulator>, ringModulatorPrms }, // 20 "RING MODULATOR"
    { make<cEfxPedalReverb>, pedalReverbPrms }, // 21 "PEDAL REVERB"
    { make<cEfxTremulant>, tremulantPrms }, // 22 "TREMULANT"
};
// clang-format on

// Compared unsigned, so negative numbers fall outside too.
bool isKnownType(int type)
{
    return static_cast<unsigned>(type) < static_cast<unsigned>(cEfxType::kTypeCount);
}
} // namespace

std::unique_ptr<cEfx> cEfxType::create(int type)
{
    if (!isKnownType(type))
        return std::make_unique<cEfxThru>();
    return kTypes[type].create();
}

int cEfxType::getPrmCount(int type)
{
    if (!isKnownType(type))
        return 0;
    return kTypes[type].prms().count;
}

const cEfxPrm* cEfxType::getPrm(int type, int index)
{
    if (!isKnownType(type))
        return nullptr;
    const cEfxPrmTable table = kTypes[type].prms();
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(table.count))
        return nullptr;
    return &table.rows[index];
}
