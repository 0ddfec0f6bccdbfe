/*
 * Maps an instrument type number to a display name and to a function that builds its model,
 * through one constant table indexed by the number itself. Both public functions check the number
 * with isKnownType before they index, and fall back to a fixed result when it is out of range. The
 * row order they depend on is checked while compiling.
 */
#include "cPluginType.h"

#include "cPluginAccordion.h"
#include "cPluginClassic.h"
#include "cPluginElettricPiano.h"
#include "cPluginHammond.h"
#include "cPluginHarpsichord.h"
#include "cPluginCommonFarfisa.h"
#include "cPluginCommonPipe.h"
#include "cPluginCommonVox.h"
#include "cPluginManualToneWheel.h"
#include "cPluginMetronome.h"
#include "cPluginMute.h"
#include "cPluginOrgan.h"
#include "cPluginPiano.h"
#include "cPluginSolo.h"
#include "cPluginStandard.h"
#include "cPluginSynthBass.h"
#include "cPluginTest.h"

namespace
{
// Gives each model class a plain function of the same signature, so that the constant table can
// hold its address; a constructor's address cannot be taken.
template <class T>
cPluginInterface* make()
{
    return new T();
}

struct cPluginTypeEntry
{
    int type;
    const char* name;
    cPluginInterface* (*create)();
};

// One row per type number. A type whose model is not built yet plays as the mute model.
constexpr cPluginTypeEntry kTypes[kPluginTypeCount] = {
    { kPluginTypeStandard, "Standard", make<cPluginStandard> },
    { kPluginTypePiano, "Piano", make<cPluginPiano> },
    { kPluginTypeElettricPiano, "Elettric Piano", make<cPluginElettricPiano> },
    { kPluginTypeOrgan, "Organ", make<cPluginOrgan> },
    { kPluginTypeHarpsichord, "Harpsichord", make<cPluginHarpsichord> },
    { kPluginTypeHammond, "Hammond", make<cPluginHammond> },
    { kPluginTypeMetronome, "Metronome", make<cPluginMetronome> },
    { kPluginTypeClassicOrgan, "Classic Organ", make<cPluginClassic> },
    { kPluginTypeToneWheelOrgan, "Tone Wheel Organ", make<cPluginManualToneWheel> },
    { kPluginTypeSolo, "Solo", make<cPluginSolo> },
    { kPluginTypeVoxOrgan, "Vox Continental Organ", make<cPluginManualVox> },
    { kPluginTypeFarfisaOrgan, "Farfisa Compact Deluxe (I-1968)", make<cPluginManualFarfisa> },
    { kPluginTypePipeOrgan, "Pipe Organ", make<cPluginManualPipe> },
    { kPluginTypeReservedOrgan1, "Reserved Organ 1", make<cPluginMute> },
    { kPluginTypeReservedOrgan2, "Reserved Organ 2", make<cPluginMute> },
    { kPluginTypeAccordion, "Accordion", make<cPluginAccordion> },
    { kPluginTypeSynthBass, "Synth Bass", make<cPluginSynthBass> },
    { kPluginTypeMute, "Mute", make<cPluginMute> },
    { kPluginTypeTest, "Test", make<cPluginTest> },
};

// The rows are in type order, so a type number is its row's index.
constexpr bool rowsInTypeOrder()
{
    for (int i = 0; i < kPluginTypeCount; ++i)
    {
        // A forgotten row is caught too: with 18 rows the last entry is zero-filled, and its type
        // 0 differs from index 18.
        if (kTypes[i].type != i)
            return false;
    }
    return true;
}
static_assert(rowsInTypeOrder(), "one row per type number, in order");

// Compared unsigned, so negative numbers fall outside too.
bool isKnownType(int type)
{
    // For example -1 converts to 4294967295, which is not below 19, so one comparison covers both
    // ends.
    return static_cast<unsigned>(type) < static_cast<unsigned>(kPluginTypeCount);
}
} // namespace

// The returned text is a string literal: it stays valid for the whole run and must not be freed.
const char* getPluginTypeName(int type)
{
    return isKnownType(type) ? kTypes[type].name : "Undefined";
}

cPluginInterface* cPluginType::create(int type)
{
    return isKnownType(type) ? kTypes[type].create() : new cPluginMute();
}
