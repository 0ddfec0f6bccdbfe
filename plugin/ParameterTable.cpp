/*
 * Declares the plugin's parameters as constant rows, from which the layout makes the JUCE
 * parameters and the synchronisation learns what to send. Each row starts with an id, a name, a
 * range and a default; chained calls add its display text, its repetition per slot or key, and the
 * step, route, address and conversion of its value. Rows without a step are left out of the
 * synchronisation. The arrays are grouped into families whose order, like that of the rows inside
 * them, carries through to the host's parameter order. getParameterFamilies is the one way to
 * reach them from outside.
 */
#include "ParameterTable.h"

namespace
{
using Route = ParameterRoute;
using Step = SyncStep;
using Text = ParameterText;
using Conversion = ParameterConversion;

// MIDI controllers and registered parameters the rows send to.
constexpr int kModulationController = 1;
// Pan is centred on its way out, so -64..63 becomes the controller range 0..127.
constexpr int kPanController = 10;
// Used as the address of the expression assignment row: when the assignment becomes 1, the
// synchronisation sends 127 on this controller.
constexpr int kExpressionController = 11;
// The send parameter already runs from 0 to 127, so it goes out without a conversion.
constexpr int kReverbSendController = 91;
// The six controls take 106 to 111 in order. Addresses also decide the order of sending within
// their step, so control 1 goes first.
constexpr int kFirstAssignableController = 106;
// Fine tuning is sent with MSB and LSB, which its fourteen-bit conversion selects in
// ParameterSync::send.
constexpr int kRpnFineTuning = 1;
// Coarse tuning is sent as an MSB only: -12..12 semitones become 52..76 around the centre of 64.
constexpr int kRpnCoarseTuning = 2;

// System parameter ids.
constexpr int kSysMasterTuning = 1;
// The reverb values take 10 to 14: level, damping, size, width, pre-delay. Level comes last among
// the rows but has the lowest id, so hosts list it last while the synchronisation sends it first.
constexpr int kSysFirstReverbValue = 10;
// Lies outside the reverb value ids and has a step of its own; the toggle is sent as 1 or 0.
constexpr int kSysReverbSwitch = 16;
// Only the base for the repeated key row. The synchronisation reads the address of each key from
// its instance, not from the row.
constexpr int kSysFirstKeyTuning = 128;

// Channel parameter ids of the first slot.
constexpr int kEfxTypeId = 0;
// Ids 0 and 1 of a slot are type and switch, so they must stay clear of the effect parameter ids,
// which the synchronisation counts up from kEfxFirstParamId within the slot.
constexpr int kEfxSwitchId = 1;

// The id strings identify the parameters in saved state and in hosts, so renaming one loses its
// stored value. Ranges have to fit the conversions: a pan wider than -64..63 would leave the seven
// bits of a controller. The 0 given as address for the tone and the master volume is a filler, as
// their routes send without one.
constexpr ParameterRow kSystemParameters[] = {
    integerParameter("soundId", "Sound Id", 0, 70, 0).sends(Step::tone, Route::tone, 0),
    decimalParameter("masterTune", "Master Tune", 413.9f, 466.1f, 440.0f)
        .shows("Master Tune", Text::masterTune)
        .sends(Step::masterTune, Route::systemSysex, kSysMasterTuning, Conversion::tuningUnits),
    integerParameter("masterCoarse", "Coarse", -12, 12, 0)
        .shows("Coarse", Text::semitones)
        .sends(Step::masterCoarse, Route::rpn, kRpnCoarseTuning, Conversion::centred),
    integerParameter("masterFine", "Fine", -100, 100, 0)
        .shows("Fine", Text::cents)
        .sends(Step::masterFine, Route::rpn, kRpnFineTuning, Conversion::fourteenBitCents),
    decimalParameter("masterVolume", "Volume", -24.0f, 6.0f, 0.0f)
        .shows("Volume", Text::volume)
        .sends(Step::masterVolume, Route::masterVolume, 0),
    integerParameter("masterPan", "Master Pan", -64, 63, 0)
        .sends(Step::masterPan, Route::controller, kPanController, Conversion::centred),
    integerParameter("modulation", "Modulation", 0, 127, 0)
        .sends(Step::modulation, Route::controller, kModulationController),
};

// The six assignable controls of the sound; what each one does depends on the instrument model.
constexpr ParameterRow kInstrumentParameters[] = {
    integerParameter("q8mcontrol1", "Q8M Control 1", -64, 63, 0)
        .sends(Step::assignableControls, Route::controller, kFirstAssignableController, Conversion::centred),
    integerParameter("q8mcontrol2", "Q8M Control 2", -64, 63, 0)
        .sends(Step::assignableControls, Route::controller, kFirstAssignableController + 1, Conversion::centred),
    integerParameter("q8mcontrol3", "Q8M Control 3", -64, 63, 0)
        .sends(Step::assignableControls, Route::controller, kFirstAssignableController + 2, Conversion::centred),
    integerParameter("q8mcontrol4", "Q8M Control 4", -64, 63, 0)
        .sends(Step::assignableControls, Route::controller, kFirstAssignableController + 3, Conversion::centred),
    integerParameter("q8mcontrol5", "Q8M Control 5", -64, 63, 0)
        .sends(Step::assignableControls, Route::controller, kFirstAssignableController + 4, Conversion::centred),
    integerParameter("q8mcontrol6", "Q8M Control 6", -64, 63, 0)
        .sends(Step::assignableControls, Route::controller, kFirstAssignableController + 5, Conversion::centred),
};

// The defaults are those of reverb macro 0.
constexpr ParameterRow kReverbParameters[] = {
    toggleParameter("revEnable", "Reverb On", true).sends(Step::reverbSwitch, Route::systemSysex, kSysReverbSwitch),
    integerParameter("revSend", "Reverb Send", 0, 127, 0)
        .sends(Step::reverbSend, Route::controller, kReverbSendController),
    integerParameter("revType", "Reverb Type", 0, 23, 0).asMeta(),
    integerParameter("revDamp", "Reverb Dampening", 0, 127, 110)
        .sends(Step::reverbValues, Route::systemSysex, kSysFirstReverbValue + 1),
    integerParameter("revSize", "Reverb Room Size", 0, 127, 68)
        .sends(Step::reverbValues, Route::systemSysex, kSysFirstReverbValue + 2),
    integerParameter("revWidth", "Reverb Width", 0, 127, 127)
        .sends(Step::reverbValues, Route::systemSysex, kSysFirstReverbValue + 3),
    integerParameter("revPredelay", "Reverb Predelay", 0, 127, 10)
        .sends(Step::reverbValues, Route::systemSysex, kSysFirstReverbValue + 4),
    integerParameter("revLevel", "Reverb Level", 0, 127, 30)
        .sends(Step::reverbValues, Route::systemSysex, kSysFirstReverbValue),
};

// Type values are rows of the effect table (0..17).
constexpr ParameterRow kEffectSlotParameters[] = {
    integerParameter("efx%dType", "EFX%d Type", 0, 17, 0)
        .asMeta()
        .repeated(ParameterRepeat::perSlot)
        .sends(Step::efxTypes, Route::slotSysex, kEfxTypeId),
    toggleParameter("efx%dOn", "EFX%d On", true)
        .repeated(ParameterRepeat::perSlot)
        .sends(Step::efxSwitches, Route::slotSysex, kEfxSwitchId),
};

// The nine points default to the linear curve.
constexpr ParameterRow kVelocityCurveParameters[] = {
    integerParameter("velcompPreset", "Velocity Preset", 0, 23, 0).asMeta(),
    integerParameter("velcompPpp", "Velocity Compand - ppp", 0, 127, 0)
        .sends(Step::velocityPoints, Route::velocityPoint, 0),
    integerParameter("velcompPp", "Velocity Compand - pp", 0, 127, 16)
        .sends(Step::velocityPoints, Route::velocityPoint, 1),
    integerParameter("velcompP", "Velocity Compand - p", 0, 127, 32)
        .sends(Step::velocityPoints, Route::velocityPoint, 2),
    integerParameter("velcompMp", "Velocity Compand - mp", 0, 127, 48)
        .sends(Step::velocityPoints, Route::velocityPoint, 3),
    integerParameter("velcompMf", "Velocity Compand - mf", 0, 127, 64)
        .sends(Step::velocityPoints, Route::velocityPoint, 4),
    integerParameter("velcompF", "Velocity Compand - f", 0, 127, 80)
        .sends(Step::velocityPoints, Route::velocityPoint, 5),
    integerParameter("velcompFf", "Velocity Compand - ff", 0, 127, 96)
        .sends(Step::velocityPoints, Route::velocityPoint, 6),
    integerParameter("velcompFff", "Velocity Compand - fff", 0, 127, 112)
        .sends(Step::velocityPoints, Route::velocityPoint, 7),
    integerParameter("velcompMax", "Velocity Compand - max", 0, 127, 127)
        .sends(Step::velocityPoints, Route::velocityPoint, 8),
};

// What the expression pedal drives; "dummy" is a placeholder nothing reads.
constexpr ParameterRow kExpressionParameters[] = {
    integerParameter("exprAssign", "Expression Assign", 0, 1, 0)
        .shows("Expression Assign", Text::expressionAssign)
        .sends(Step::expressionAssign, Route::expressionAssign, kExpressionController),
    integerParameter("dummy", "Dummy", 0, 1, 0),
};

// Temperament type and root note (0 "C" .. 11 "B"), then each key's offset in hundredths of a cent.
constexpr ParameterRow kTemperamentParameters[] = {
    integerParameter("temperamentPreset", "Temperament Preset", 0, 25, 0).asMeta(),
    integerParameter("temperamentRoot", "Temperament Root Note", 0, 11, 0).asMeta(),
    integerParameter("temperament_N", "Temperament", -9999, 9999, 0)
        .repeated(ParameterRepeat::perKey)
        .sends(Step::keyTunings, Route::systemSysex, kSysFirstKeyTuning),
};

// The row count is deduced from the array, so it cannot disagree with it, and a plain pointer does
// not compile.
template <std::size_t N>
constexpr ParameterFamily familyOf(const ParameterRow (&rows)[N])
{
    // The family points at the rows and copies none, so it may only be made from arrays that live
    // as long as it does, as the constants above do.
    return { rows, N };
}

// A family or row inserted before the end shifts the host index of all parameters after it; ids
// stay the same. Per slot there are two rows here, the type and the switch, while the parameters
// of the effects themselves come from the effect table.
constexpr ParameterFamily kFixedFamilies[] = {
    familyOf(kSystemParameters),     familyOf(kInstrumentParameters),    familyOf(kReverbParameters),
    familyOf(kEffectSlotParameters), familyOf(kVelocityCurveParameters), familyOf(kExpressionParameters),
};

// The temperament is kept apart from the fixed families because the slots' effect parameters,
// which have no rows, come between the two in host order.
constexpr ParameterFamilies kFamilies = { kFixedFamilies, std::size(kFixedFamilies), familyOf(kTemperamentParameters) };
} // namespace

// The reference stays valid for the whole run and the data is constant, so any thread may read it.
// The layout and the handles both use it as their default; given different families, the handles
// would look for parameters the tree does not have.
const ParameterFamilies& getParameterFamilies()
{
    return kFamilies;
}
