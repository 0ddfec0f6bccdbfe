#pragma once

#include "cEfxType.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Every effect type with the parameters that make it clearly heard, one row per type.
struct EfxTypeRow
{
    int type;
    // Applied after the table defaults, so that the type is clearly heard.
    std::vector<std::pair<int, int>> parameters;
    // How long the output may stay above -120 dB after the input stops, beyond the type's tail time.
    float ringSeconds;
};

// One row per type. A function, so that test suites instantiated while the program starts
// find it built.
inline const std::vector<EfxTypeRow>& efxTypeRows()
{
    static const std::vector<EfxTypeRow> rows = {
        { cEfxType::kThru, {}, 0.0f },
        { cEfxType::kEpTremolo, { { 1, 100 } }, 0.0f },
        { cEfxType::kEqualizer, { { 1, 12 }, { 3, -12 }, { 5, 12 }, { 7, 20 }, { 8, -12 }, { 9, 6 } }, 0.5f },
        { cEfxType::kVibrato, {}, 0.0f },
        { cEfxType::kFlanger, {}, 0.5f },
        { cEfxType::kChorus, {}, 0.5f },
        { cEfxType::kPhaser, { { 1, 100 }, { 2, 48 } }, 0.5f },
        // Its ring has no tail time.
        { cEfxType::kReverb, {}, 8.0f },
        // The tail time covers 72 dB of the echoes' decay.
        { cEfxType::kDelay, {}, 3.0f },
        { cEfxType::kCrossDelay, {}, 3.0f },
        { cEfxType::kTripleTapDelay, {}, 3.0f },
        { cEfxType::kRotary, { { 0, 1 }, { 2, 1 } }, 0.1f },
        { cEfxType::kTremolo, { { 1, 100 } }, 0.0f },
        { cEfxType::kTremoloPan, { { 1, 100 } }, 0.0f },
        { cEfxType::kSerialChorus, { { 2, 24 }, { 7, -24 } }, 1.0f },
        { cEfxType::kMultiChorus, { { 2, 24 }, { 7, -24 } }, 1.0f },
        { cEfxType::kRingModulator, { { 1, 100 } }, 0.0f },
        { cEfxType::kTremulant, { { 0, 1 }, { 2, 100 }, { 3, 100 } }, 0.1f },
        { cEfxType::kOverdrive, { { 0, 100 }, { 4, 12 }, { 6, 12 } }, 0.5f },
        { cEfxType::kCompressor, { { 0, -30 }, { 1, 16 }, { 2, 5 }, { 5, 12 } }, 0.0f },
        { cEfxType::kWah, { { 5, 5 }, { 6, 100 }, { 7, 100 } }, 0.2f },
        { cEfxType::kCutFilter, { { 1, 1 } }, 0.2f },
        // Its table starts it closed and silent; these open it as the reverb type sounds.
        { cEfxType::kPedalReverb,
          { { 0, 25 }, { 1, 51 }, { 2, 64 }, { 3, 127 }, { 5, 127 }, { 6, 4 }, { 9, 127 } },
          8.0f },
    };
    return rows;
}

inline std::string efxTypeName(int type)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(type);
    return std::string(efx->getName().c_str()) + " (" + std::to_string(type) + ")";
}
