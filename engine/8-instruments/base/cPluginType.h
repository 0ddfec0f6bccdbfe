#pragma once

class cPluginInterface;

// Instrument type numbers as sound banks store them.
enum : int
{
    kPluginTypeStandard = 0,
    kPluginTypePiano = 1,
    kPluginTypeElettricPiano = 2,
    kPluginTypeOrgan = 3,
    kPluginTypeHarpsichord = 4,
    kPluginTypeHammond = 5,
    kPluginTypeMetronome = 6,
    kPluginTypeClassicOrgan = 7,
    kPluginTypeToneWheelOrgan = 8,
    kPluginTypeSolo = 9,
    kPluginTypeVoxOrgan = 10,
    kPluginTypeFarfisaOrgan = 11,
    kPluginTypePipeOrgan = 12,
    kPluginTypeReservedOrgan1 = 13,
    kPluginTypeReservedOrgan2 = 14,
    kPluginTypeAccordion = 15,
    kPluginTypeSynthBass = 16,
    kPluginTypeMute = 17,
    kPluginTypeTest = 18,
    kPluginTypeCount = 19
};

// The display name of an instrument type; "Undefined" outside 0-18.
const char* getPluginTypeName(int type);

// The instrument model factory, used as a local object.
class cPluginType
{
public:
    cPluginType() = default;
    virtual ~cPluginType() = default;

    // A new, unconnected model of the type, owned by the caller; the mute model for a number
    // without one.
    cPluginInterface* create(int type);
};
