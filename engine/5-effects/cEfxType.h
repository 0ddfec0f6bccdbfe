#pragma once

#include "cEfx.h"

#include <memory>

// Factory and parameter catalogue of the effect types by number. The numbers are stored
// in sound banks and presets, so their meaning is fixed. Stateless: call the operations
// on the class or on a temporary instance.
class cEfxType
{
public:
    enum Type
    {
        kThru = 0,
        kEpTremolo = 1,
        kEqualizer = 2,
        kVibrato = 3,
        kFlanger = 4,
        kChorus = 5,
        kPhaser = 6,
        kReverb = 7,
        kDelay = 8,
        kCrossDelay = 9,
        kTripleTapDelay = 10,
        kRotary = 11,
        kTremolo = 12,
        kTremoloPan = 13,
        kOverdrive = 14,
        kWah = 15,
        kCutFilter = 16,
        kCompressor = 17,
        kSerialChorus = 18,
        kMultiChorus = 19,
        kRingModulator = 20,
        kPedalReverb = 21,
        kTremulant = 22,
        kTypeCount = 23
    };

    virtual ~cEfxType() = default;

    // A new effect of the type, named but not initialised (call init next); owned by the caller.
    // Any other number, negative ones included, gives a thru effect.
    static std::unique_ptr<cEfx> create(int type);

    // Parameters of the type; 0 for thru and for numbers that name no type.
    static int getPrmCount(int type);

    // Descriptor index of the type's table, or null (thru, unknown type, index outside the table).
    // The tables are built on first use and shared read-only by every thread; a type class's
    // own getPrm (index) answers with cEfxType::getPrm (its number, index).
    static const cEfxPrm* getPrm(int type, int index);
};
