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

namespace
{
template <class T>
std::unique_ptr<cEfx> make()
{
    return std::make_unique<T>();
}

// By type number, one line per type. A type whose processing is not built yet runs as thru.
// clang-format off
constexpr std::unique_ptr<cEfx> (*kCreate[cEfxType::kTypeCount])() = {
    make<cEfxThru>, // 0 "THRU"
    make<cEfxEpTremolo>, // 1 "EP.TREMOLO"
    make<cEfxEqualizer>, // 2 "STEREO EQUALIZER"
    make<cEfxVibrato>, // 3 "STEREO VIBRATO"
    make<cEfxFlanger>, // 4 "STEREO FLANGER"
    make<cEfxChorus>, // 5 "STEREO CHORUS"
    make<cEfxPhaser>, // 6 "STEREO PHASER"
    make<cEfxReverb>, // 7 "REVERB"
    make<cEfxDelay>, // 8 "DELAY"
    make<cEfxCrossDelay>, // 9 "CROSS DELAY"
    make<cEfxTripleTapDelay>, // 10 "TRIPLE TAP DELAY"
    make<cEfxRotary>, // 11 "ROTARY"
    make<cEfxTremolo>, // 12 "TREMOLO"
    make<cEfxTremoloPan>, // 13 "TREMOLO-PAN"
    make<cEfxOverdrive>, // 14 "OVERDRIVE"
    make<cEfxWah>, // 15 "WAH"
    make<cEfxCutFilter>, // 16 "CUT FILTER"
    make<cEfxCompressor>, // 17 "COMPRESSOR"
    make<cEfxSerialChorus>, // 18 "SERIAL CHORUS"
    make<cEfxMultiChorus>, // 19 "STEREO CHORUS" (multi chorus)
    make<cEfxRingModulator>, // 20 "RING MODULATOR"
    make<cEfxPedalReverb>, // 21 "PEDAL REVERB"
    make<cEfxTremulant>, // 22 "TREMULANT"
};
// clang-format on
} // namespace

std::unique_ptr<cEfx> cEfxType::create(int type)
{
    // Compared unsigned, so negative numbers fall outside too.
    if (static_cast<unsigned>(type) >= static_cast<unsigned>(kTypeCount))
        return std::make_unique<cEfxThru>();
    return kCreate[type]();
}
