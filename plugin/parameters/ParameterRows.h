/*
 * Declares the parameters as compile-time data: a builder makes a basic row and each chained call
 * returns a changed copy of it. The tables are gathered into families, counted, and checked by a
 * static_assert that stops the build on a row that contradicts itself. The selectors for reverb
 * type, velocity curve and temperament have no route; their reaction rewrites sibling rows, and
 * those carry the values onward. Table order fixes what hosts see, while a row's step and address
 * decide when it is sent.
 */
#pragma once

#include "ParameterTable.h"

// The product's parameter rows, one table per family, in the order hosts see them. A row says
// what the parameter is, how it reaches the engine, what the processor mirrors into it from a
// played controller, what its change does, which names its values have and where the editor
// shows it.
namespace ParameterRows
{
using Route = ParameterRoute;
using Step = SyncStep;
using Text = ParameterText;
using Conversion = ParameterConversion;
using Place = EditorPlace;
using Choices = ParameterChoices;
using Reaction = ParameterReaction;

// MIDI controllers and registered parameters the rows send to or take back.
inline constexpr int kModulationController = 1;
inline constexpr int kPanController = 10;
inline constexpr int kExpressionController = 11;
inline constexpr int kReverbSendController = 91;
// The rows only take this one back and never send it; it moves the manual entry of the slot's
// current effect type, not the type itself.
inline constexpr int kEffectManualController = 95;
// controlRow adds its number 0..5, so the six controls occupy controllers 106..111.
inline constexpr int kFirstAssignableController = 106;
inline constexpr int kResetAllControllers = 121;
// Fine tuning carries 14 bits: 0 cents goes out as 8192, which is MSB 64 and LSB 0.
inline constexpr int kRpnFineTuning = 1;
// Coarse tuning needs only seven bits: -12 semitones goes out as 52, 0 as 64 and 12 as 76.
inline constexpr int kRpnCoarseTuning = 2;

// System parameter ids.
inline constexpr int kSysMasterTuning = 1;
// The level sits here; damping, room size, width and pre-delay follow at 11..14. The level row
// comes last in its table, yet its address makes it the first of the five to be sent.
inline constexpr int kSysFirstReverbValue = 10;
inline constexpr int kSysReverbSwitch = 16;
// The key number is added, so the 128 tunings take ids 128..255; key 60, for example, is id 188.
inline constexpr int kSysFirstKeyTuning = 128;

// Channel parameter ids of the first slot.
inline constexpr int kEfxTypeId = 0;
// Each further slot adds kEfxSlotIdStride (200), so the switches of the three slots are ids 1, 201
// and 401 and their types 0, 200 and 400.
inline constexpr int kEfxSwitchId = 1;

// fedBack copies the address that sends stored, so it has to come after it: for the pan row that
// yields controller 10. In the other order it would copy 0 and the static_assert below would fail.
// Inserting a row shifts the host position of every parameter behind it.
inline constexpr ParameterRow kSystemParameters[] = {
    integerParameter("soundId", "Sound Id", 0, 70, 0).sends(Step::tone, Route::tone, 0).onChange(Reaction::selectSound),
    decimalParameter("masterTune", "Master Tune", 413.9f, 466.1f, 440.0f)
        .shows("Master Tune", Text::masterTune)
        .sends(Step::masterTune, Route::systemSysex, kSysMasterTuning, Conversion::tuningUnits)
        .sitsOn(Place::leftPanel),
    integerParameter("masterCoarse", "Coarse", -12, 12, 0)
        .shows("Coarse", Text::semitones)
        .sends(Step::masterCoarse, Route::rpn, kRpnCoarseTuning, Conversion::centred)
        .sitsOn(Place::leftPanel),
    integerParameter("masterFine", "Fine", -100, 100, 0)
        .shows("Fine", Text::cents)
        .sends(Step::masterFine, Route::rpn, kRpnFineTuning, Conversion::fourteenBitCents)
        .sitsOn(Place::leftPanel),
    decimalParameter("masterVolume", "Volume", -24.0f, 6.0f, 0.0f)
        .shows("Volume", Text::volume)
        .sends(Step::masterVolume, Route::masterVolume, 0)
        .sitsOn(Place::rightPanel),
    integerParameter("masterPan", "Master Pan", -64, 63, 0)
        .sends(Step::masterPan, Route::controller, kPanController, Conversion::centred)
        .fedBack()
        .sitsOn(Place::rightPanel),
    integerParameter("modulation", "Modulation", 0, 127, 0)
        .sends(Step::modulation, Route::controller, kModulationController)
        .fedBack()
        .resetBy(kResetAllControllers)
        .sitsOn(Place::rightPanel),
};

// The six assignable controls of the sound; what each one does depends on the instrument model.
inline constexpr ParameterRow controlRow(const char* id, const char* name, int number)
{
    // Adding 64 maps -64..63 onto the whole controller range 0..127, and the feedback undoes it,
    // so a played 127 sets 63.
    return integerParameter(id, name, -64, 63, 0)
        .sends(Step::assignableControls, Route::controller, kFirstAssignableController + number, Conversion::centred)
        .fedBack()
        .sitsOn(Place::leftPanel);
}

inline constexpr ParameterRow kInstrumentParameters[] = {
    controlRow("q8mcontrol1", "Q8M Control 1", 0), controlRow("q8mcontrol2", "Q8M Control 2", 1),
    controlRow("q8mcontrol3", "Q8M Control 3", 2), controlRow("q8mcontrol4", "Q8M Control 4", 3),
    controlRow("q8mcontrol5", "Q8M Control 5", 4), controlRow("q8mcontrol6", "Q8M Control 6", 5),
};

// The defaults are those of reverb macro 0.
inline constexpr ParameterRow kReverbParameters[] = {
    toggleParameter("revEnable", "Reverb On", true)
        .sends(Step::reverbSwitch, Route::systemSysex, kSysReverbSwitch)
        .sitsOn(Place::rightPanel, Place::ambiencePage),
    integerParameter("revSend", "Reverb Send", 0, 127, 0)
        .sends(Step::reverbSend, Route::controller, kReverbSendController)
        .fedBack()
        .sitsOn(Place::rightPanel),
    integerParameter("revType", "Reverb Type", 0, 23, 0)
        .asMeta()
        .onChange(Reaction::reverbMacro)
        .choosesFrom(Choices::reverbTypes)
        .sitsOn(Place::rightPanel, Place::ambiencePage),
    integerParameter("revDamp", "Reverb Dampening", 0, 127, 110)
        .sends(Step::reverbValues, Route::systemSysex, kSysFirstReverbValue + 1)
        .sitsOn(Place::ambiencePage),
    integerParameter("revSize", "Reverb Room Size", 0, 127, 68)
        .sends(Step::reverbValues, Route::systemSysex, kSysFirstReverbValue + 2)
        .sitsOn(Place::ambiencePage),
    integerParameter("revWidth", "Reverb Width", 0, 127, 127)
        .sends(Step::reverbValues, Route::systemSysex, kSysFirstReverbValue + 3)
        .sitsOn(Place::ambiencePage),
    integerParameter("revPredelay", "Reverb Predelay", 0, 127, 10)
        .sends(Step::reverbValues, Route::systemSysex, kSysFirstReverbValue + 4)
        .sitsOn(Place::ambiencePage),
    integerParameter("revLevel", "Reverb Level", 0, 127, 30)
        .sends(Step::reverbValues, Route::systemSysex, kSysFirstReverbValue)
        .sitsOn(Place::ambiencePage),
};

// Type values are rows of the effect table (0..17).
inline constexpr ParameterRow kEffectSlotParameters[] = {
    integerParameter("efx%dType", "EFX%d Type", 0, 17, 0)
        .asMeta()
        .repeated(ParameterRepeat::perSlot)
        .sends(Step::efxTypes, Route::slotSysex, kEfxTypeId)
        .drivesEffectManual(kEffectManualController)
        .onChange(Reaction::efxTypeDefaults)
        .choosesFrom(Choices::effectTypes)
        .sitsOn(Place::rightPanel, Place::efx1Page),
    toggleParameter("efx%dOn", "EFX%d On", true)
        .repeated(ParameterRepeat::perSlot)
        .sends(Step::efxSwitches, Route::slotSysex, kEfxSwitchId)
        .sitsOn(Place::rightPanel, Place::efx1Page),
};

// The nine points default to the linear curve.
inline constexpr ParameterRow velocityPoint(const char* id, const char* name, int point, int def)
{
    // The address here is an index 0..8 into the processor's velocity map, not a controller, so
    // moving a point sends the engine nothing.
    return integerParameter(id, name, 0, 127, def)
        .sends(Step::velocityPoints, Route::velocityPoint, point)
        .sitsOn(Place::velocityCurvePage);
}

// Defaults rise by 16 per point, so point 4 has 64; the ninth would reach 128 and is held at the
// maximum 127. The preset row sends nothing itself: choosing a curve rewrites the nine point rows.
inline constexpr ParameterRow kVelocityCurveParameters[] = {
    integerParameter("velcompPreset", "Velocity Preset", 0, 23, 0)
        .asMeta()
        .onChange(Reaction::velocityCurve)
        .choosesFrom(Choices::velocityCurves)
        .sitsOn(Place::rightPanel, Place::velocityCurvePage),
    velocityPoint("velcompPpp", "Velocity Compand - ppp", 0, 0),
    velocityPoint("velcompPp", "Velocity Compand - pp", 1, 16),
    velocityPoint("velcompP", "Velocity Compand - p", 2, 32),
    velocityPoint("velcompMp", "Velocity Compand - mp", 3, 48),
    velocityPoint("velcompMf", "Velocity Compand - mf", 4, 64),
    velocityPoint("velcompF", "Velocity Compand - f", 5, 80),
    velocityPoint("velcompFf", "Velocity Compand - ff", 6, 96),
    velocityPoint("velcompFff", "Velocity Compand - fff", 7, 112),
    velocityPoint("velcompMax", "Velocity Compand - max", 8, 127),
};

// What the expression pedal drives; "dummy" is a placeholder nothing reads (the right panel's
// effect knobs hold it until a type is known).
inline constexpr ParameterRow kExpressionParameters[] = {
    integerParameter("exprAssign", "Expression Assign", 0, 1, 0)
        .shows("Expression Assign", Text::expressionAssign)
        .sends(Step::expressionAssign, Route::expressionAssign, kExpressionController)
        .choosesFrom(Choices::expressionAssign)
        .sitsOn(Place::settingsPage),
    integerParameter("dummy", "Dummy", 0, 1, 0).sitsOn(Place::rightPanel),
};

// Temperament type and root note (0 "C" .. 11 "B"), then each key's offset in hundredths of a cent.
inline constexpr ParameterRow kTemperamentParameters[] = {
    integerParameter("temperamentPreset", "Temperament Preset", 0, 25, 0)
        .asMeta()
        .onChange(Reaction::temperament)
        .choosesFrom(Choices::temperaments)
        .sitsOn(Place::leftPanel, Place::temperamentPage),
    integerParameter("temperamentRoot", "Temperament Root Note", 0, 11, 0)
        .asMeta()
        .onChange(Reaction::temperament)
        .choosesFrom(Choices::rootNotes)
        .sitsOn(Place::leftPanel, Place::temperamentPage),
    integerParameter("temperament_N", "Temperament", -9999, 9999, 0)
        .repeated(ParameterRepeat::perKey)
        .sends(Step::keyTunings, Route::systemSysex, kSysFirstKeyTuning)
        .sitsOn(Place::temperamentPage),
};

// The families before the slots' effect parameters, and the one after them.
inline constexpr ParameterFamily kFixedFamilies[] = {
    familyOf(kSystemParameters),     familyOf(kInstrumentParameters),    familyOf(kReverbParameters),
    familyOf(kEffectSlotParameters), familyOf(kVelocityCurveParameters), familyOf(kExpressionParameters),
};
// An array so that the counting and checking templates accept it, but getParameterFamilies
// publishes element 0 only, so further temperament rows belong in the existing table.
inline constexpr ParameterFamily kTemperamentFamilies[] = { familyOf(kTemperamentParameters) };

// Counts parameters, not rows: 7 + 6 + 8 + 2 * 3 + 10 + 2 = 39, as both effect slot rows are
// repeated for three slots.
inline constexpr int kFixedParameterCount = countParameters(kFixedFamilies);
// Two selectors and 128 key tunings give 130; the slots' effect parameters are in neither count.
inline constexpr int kTemperamentParameterCount = countParameters(kTemperamentFamilies);

// Each row is tested alone, without comparing ids or addresses between rows. A row that drives the
// effect manual must also be per slot. Dropping onChange from the reverb type row, for example,
// stops the build.
static_assert(isConsistent(kFixedFamilies) && isConsistent(kTemperamentFamilies),
              "a fed-back row sends to its own controller, a meta row says what its change does");
} // namespace ParameterRows
