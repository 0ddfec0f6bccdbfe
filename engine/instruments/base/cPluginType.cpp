/*
 * Turns an instrument type number into a display name or a newly allocated plugin. Two types have
 * a model of their own, and the remaining numbers, known or not, lead to the mute plugin.
 */
#include "cPluginType.h"

#include "cPluginElettricPiano.h"
#include "cPluginMute.h"
#include "cPluginStandard.h"

namespace
{
// Indexed directly by type number, so the order must match the type constants. A missing name
// would shift those after it and leave a null pointer at the end.
constexpr const char* kPluginTypeNames[kPluginTypeCount] = {
    "Standard",
    "Piano",
    "Elettric Piano",
    "Organ",
    "Harpsichord",
    "Hammond",
    "Metronome",
    "Classic Organ",
    "Tone Wheel Organ",
    "Solo",
    "Vox Continental Organ",
    "Farfisa Compact Deluxe (I-1968)",
    "Pipe Organ",
    "Reserved Organ 1",
    "Reserved Organ 2",
    "Accordion",
    "Synth Bass",
    "Mute",
    "Test",
};
} // namespace

const char* getPluginTypeName(int type)
{
    // Negative numbers and those from kPluginTypeCount upwards give "Undefined". The text is
    // static and must not be freed.
    return type >= 0 && type < kPluginTypeCount ? kPluginTypeNames[type] : "Undefined";
}

// Returns a raw pointer from new, so the caller has to take ownership.
cPluginInterface* cPluginType::create(int type)
{
    // Each type whose model is not built yet plays as the mute model.
    switch (type)
    {
    case kPluginTypeStandard:
        return new cPluginStandard();
    case kPluginTypePiano:
        return new cPluginMute();
    case kPluginTypeElettricPiano:
        return new cPluginElettricPiano();
    case kPluginTypeOrgan:
        return new cPluginMute();
    case kPluginTypeHarpsichord:
        return new cPluginMute();
    case kPluginTypeHammond:
        return new cPluginMute();
    case kPluginTypeMetronome:
        return new cPluginMute();
    case kPluginTypeClassicOrgan:
        return new cPluginMute();
    case kPluginTypeToneWheelOrgan:
        return new cPluginMute();
    case kPluginTypeSolo:
        return new cPluginMute();
    case kPluginTypeVoxOrgan:
        return new cPluginMute();
    case kPluginTypeFarfisaOrgan:
        return new cPluginMute();
    case kPluginTypePipeOrgan:
        return new cPluginMute();
    case kPluginTypeAccordion:
        return new cPluginMute();
    case kPluginTypeSynthBass:
        return new cPluginMute();
    case kPluginTypeTest:
        return new cPluginMute();
    case kPluginTypeReservedOrgan1:
    case kPluginTypeReservedOrgan2:
    case kPluginTypeMute:
    // An unknown number still yields a plugin object, so callers get no null for it.
    default:
        return new cPluginMute();
    }
}
