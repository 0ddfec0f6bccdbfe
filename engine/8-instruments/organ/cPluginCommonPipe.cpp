/*
 * Routes keys, controllers and parameters of a three-manual organ to its three divisions, and
 * sends expression and a few settings to one shared effect unit. Registers and coupler are set by
 * parameter id. Upper keys can also play the lower division through the coupler, so three per-key
 * flag arrays record which upper and lower keys are down and which lower notes the coupler holds.
 * Key-off and coupler changes consult these flags before ending a lower note, so every path that
 * starts or ends notes has to keep them in step.
 */
#include "cPluginCommonPipe.h"

#include "cPluginBase.h"
#include "cXPreset.h"
#include "cLog.h"

#include <algorithm>

namespace
{
constexpr const char* kDivisionNames[cPluginCommonPipe::kDivisionCount] = { "Upper", "Lower", "Pedal" };
constexpr int kManualsPerOrgan = 3;
constexpr int kVolume = 7;
constexpr int kExpression = 11;
// Used when the coupler is switched while upper keys are held: only the fact that a key is down is
// stored, not how hard it was struck.
constexpr int kCouplerVelocity = 64;
constexpr int kRegisterSteps = 8;
// Register parameter step -> volume of stop A.
constexpr int kStepVolumes[kRegisterSteps + 1] = { 0, 28, 33, 44, 56, 70, 88, 107, 127 };
constexpr int kCouplerOnStep = 5;
// A register's parameters lie ten apart, with on/off at field 0 and the volume of stop A at field
// 2: register 3 uses 30 and 32.
constexpr int kFieldsPerRegister = 10;
constexpr int kStopAVolumeField = 2;

// First parameter id of each division's registers; the coupler sits after the upper ones.
constexpr int kRegisterIds[cPluginCommonPipe::kDivisionCount] = { 0, 14, 23 };
// The resulting id ranges are 0 to 7, 14 to 22 and 23 to 31. They must not overlap each other, the
// coupler's id 8 or the effect ids below, because the first match wins.
constexpr int kRegisterIdCount[cPluginCommonPipe::kDivisionCount] = { 8, 9, 9 };
constexpr int kCouplerId = 8;

// Instrument parameters sent on to the effect unit, clamped.
struct cPipeEffectParameter
{
    int id;
    int effectId;
    int minimum;
    int maximum;
};
constexpr cPipeEffectParameter kEffectParameters[] = {
    { 32, 1004, 0, 1 }, { 34, 1005, 0, 5 }, { 47, 1003, 0, 127 }, { 48, 1006, -12, 12 }, { 49, 1002, 0, 127 },
};
constexpr int kExpressionEffectId = 1001;

cLog* logger()
{
    return cLog::getInstance();
}
} // namespace

cPipeOrganManual::cPipeOrganManual() : cPluginComponentClassic(false)
{}

void cPipeOrganManual::setUp(cPluginCommonPipe* owner, const char* name, int index, const cXPreset* preset)
{
    m_owner = owner;
    m_name = name;
    m_index = index;
    m_manualVolume = 127;
    // Programs are grouped in threes, one per manual. The integer division finds the first of the
    // group: program 7 gives 6, so index 2 takes program 8. Without a preset the program is 0.
    const int program =
        preset != nullptr ? kManualsPerOrgan * (preset->m_program.m_programNumber / kManualsPerOrgan) + index : 0;
    resetDivision(preset, program);
}

void cPipeOrganManual::setManualVolume(int value, bool updateVoices)
{
    const int volume = std::clamp(value, 0, 127);
    if (volume == m_manualVolume)
        return;
    m_manualVolume = volume;
    if (!updateVoices)
        return;
    for (int r = 0; r < kRegisterCount; ++r)
    {
        if (getRegister(r).m_on)
            updateVoiceVolumes(r);
    }
}

int cPipeOrganManual::startStopVoices(int key, int velocity, int tag, const cPluginVoiceSetup& setup,
                                      cRtVector<cPluginVoiceRef>* started)
{
    if (m_owner == nullptr || m_owner->getCurrentManual() == nullptr ||
        m_owner->getCurrentManual()->getContainer() == nullptr)
        return 0;
    return startVoices(*m_owner, key, velocity, tag, setup, started);
}

int cPipeOrganManual::getVoiceVolume(int stopVolume) const
{
    // Adding 64, about half of 127, rounds to the nearest step instead of down: 64 x 107 = 6848
    // gives 54, not 53. At manual volume 127 the stop volume comes out unchanged.
    return (m_manualVolume * stopVolume + 64) / 127;
}

void cPluginCommonPipe::onRegisterCommon(cPluginManualBase* manual)
{
    logger()->print(cLog::kInfo, "onRegisterCommon: %s, manual:%d", manual->getPath(), manual->getManualIndex());
    cPluginCommonWithEffect::onRegisterCommon(manual);
    m_coupler = 0;
    std::fill(std::begin(m_upperDown), std::end(m_upperDown), false);
    std::fill(std::begin(m_lowerDown), std::end(m_lowerDown), false);
    std::fill(std::begin(m_coupled), std::end(m_coupled), false);
    logger()->print(cLog::kInfo, "setupPipeOrgan");
    for (int i = 0; i < kDivisionCount; ++i)
        m_divisions[i].setUp(this, kDivisionNames[i], i, manual->getPreset());
    startEffect(kDspEffectPipe);
    // Later pedal moves arrive through onControlChange; the position held at this moment has to be
    // sent once, after the unit is started.
    sendEffect(kExpressionEffectId, getController(kExpression));
}

void cPluginCommonPipe::onUnregisterCommon(cPluginManualBase* manual)
{
    logger()->print(cLog::kInfo, "onUnregisterCommon: %s, manual:%d", manual->getPath(), manual->getManualIndex());
    cPluginCommonWithEffect::onUnregisterCommon(manual);
    // Stop voices left sounding would keep the effect unit running for ever.
    for (cPipeOrganManual& division : m_divisions)
        division.disconnect(nullptr);
    releaseEffect();
}

void cPluginCommonPipe::onRegisterManual(cPluginManualBase* manual)
{
    logger()->print(cLog::kInfo, "onRegisterManual: %s, manual:%d", manual->getPath(), manual->getManualIndex());
    const int index = manual->getManualIndex();
    cPluginCommonWithEffect::onRegisterManual(manual);
    // Only stores the volume, replacing the 127 from setUp; no voices are updated here.
    if (isManual(index))
        m_divisions[index].setManualVolume(getController(manual, kVolume), false);
}

void cPluginCommonPipe::onKeyOn(int manual, int key, int velocity)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onKeyOn[%s]:%d, %d", m_divisions[manual].getName(), key, velocity);
    // The key indexes the flag arrays, so values outside 0 to 127 must stop here.
    if (!isKey(key))
        return;
    if (manual == 0)
    {
        upperKeyOn(key, velocity);
    }
    else if (manual == 1)
    {
        m_lowerDown[key] = true;
        lower().keyOn(key, velocity);
    }
    else
    {
        m_divisions[2].keyOn(key, velocity);
    }
}

void cPluginCommonPipe::upperKeyOn(int key, int velocity)
{
    m_upperDown[key] = true;
    if (m_coupler != 0)
    {
        m_coupled[key] = true;
        lower().keyOn(key, velocity);
    }
    upper().keyOn(key, velocity);
}

void cPluginCommonPipe::onKeyOff(int manual, int key, int velocity)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onKeyOff[%s]:%d, %d", m_divisions[manual].getName(), key, velocity);
    if (!isKey(key))
        return;
    if (manual == 0)
        upperKeyOff(key, velocity);
    else if (manual == 1)
        lowerKeyOff(key, velocity);
    else
        m_divisions[2].keyOff(key, velocity);
}

void cPluginCommonPipe::upperKeyOff(int key, int velocity)
{
    m_upperDown[key] = false;
    // Tests the key's own flag, not the coupler switch. With key 60 held on both manuals,
    // releasing the upper one leaves the lower note sounding until the lower key is released too.
    if (m_coupled[key])
    {
        m_coupled[key] = false;
        if (!m_lowerDown[key])
            lower().keyOff(key, velocity);
    }
    upper().keyOff(key, velocity);
}

void cPluginCommonPipe::lowerKeyOff(int key, int velocity)
{
    // Cleared even if the note goes on, so that the later upper key-off or coupler-off knows to
    // end it.
    m_lowerDown[key] = false;
    // The upper key still holds it through the coupler.
    if (!m_coupled[key])
        lower().keyOff(key, velocity);
}

void cPluginCommonPipe::onAllKeyOff(int manual)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onAllKeyOff[%s]", m_divisions[manual].getName());
    if (manual == 0)
    {
        if (m_coupler != 0)
            lower().allNotesOff();
        upper().allNotesOff();
        // Cleared along with the notes, so that switching the coupler later does not act on keys
        // that were already ended.
        std::fill(std::begin(m_upperDown), std::end(m_upperDown), false);
        std::fill(std::begin(m_coupled), std::end(m_coupled), false);
    }
    else if (manual == 1)
    {
        lower().allNotesOff();
        std::fill(std::begin(m_lowerDown), std::end(m_lowerDown), false);
    }
    else
    {
        m_divisions[2].allNotesOff();
    }
}

void cPluginCommonPipe::onControlChange(int manual, int cc, int value)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onControlChange[%s]:%d, %d", m_divisions[manual].getName(), cc, value);
    if (cc == kVolume)
        m_divisions[manual].setManualVolume(value, true);
    else if (cc == kExpression)
        sendEffect(kExpressionEffectId, std::clamp(value, 0, 127));
}

// Only logs; the effect settings are changed through onPrmChange.
void cPluginCommonPipe::onEffectPrmChange(int manual, int id, int value)
{
    if (isManual(manual))
        logger()->print(cLog::kInfo, "onEffectPrmChange[%s]:%d, %d", m_divisions[manual].getName(), id, value);
}

// The id alone picks the target, and the manual is just checked and logged: id 16 sets register 2
// of the lower division whichever manual sends it.
void cPluginCommonPipe::onPrmChange(int manual, int id, int value)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onPrmChange[%s]:%d, %d", m_divisions[manual].getName(), id, value);
    if (id == kCouplerId)
    {
        setCoupler(value);
        return;
    }
    for (int d = 0; d < kDivisionCount; ++d)
    {
        if (id >= kRegisterIds[d] && id < kRegisterIds[d] + kRegisterIdCount[d])
        {
            setRegister(m_divisions[d], id - kRegisterIds[d], value);
            return;
        }
    }
    for (const cPipeEffectParameter& parameter : kEffectParameters)
    {
        // Clamped to the range in the table: id 48 with value 20 sends 12 to effect parameter
        // 1006.
        if (parameter.id == id)
            sendEffect(parameter.effectId, std::clamp(value, parameter.minimum, parameter.maximum));
    }
}

void cPluginCommonPipe::setRegister(cPipeOrganManual& division, int index, int value)
{
    // The parameter ids of registers 7 and 8 address none.
    if (index >= cPluginComponentClassic::kRegisterCount)
        return;
    const int step = std::clamp(value, 0, kRegisterSteps);
    // The volume goes first, so a register being switched on already has its new level. Value 3
    // for register 2 sets parameter 22 to 44, then 20 to 1; value 0 sets volume 0 and switches it
    // off.
    division.parameterChange(index * kFieldsPerRegister + kStopAVolumeField, kStepVolumes[step]);
    division.parameterChange(index * kFieldsPerRegister, step != 0 ? 1 : 0);
}

void cPluginCommonPipe::setCoupler(int value)
{
    // The coupler is sent as a register step too: 0 to 4 mean off, 5 and above on.
    const int on = std::clamp(value, 0, kRegisterSteps) >= kCouplerOnStep ? 1 : 0;
    // A repeated setting must not strike the held keys again.
    if (on == m_coupler)
        return;
    m_coupler = on;
    for (int key = 0; key < kKeyCount; ++key)
    {
        // Upper keys already down join the lower division at once, without being pressed again.
        if (on != 0 && m_upperDown[key])
        {
            m_coupled[key] = true;
            lower().keyOn(key, kCouplerVelocity);
        }
        else if (on == 0 && m_coupled[key])
        {
            m_coupled[key] = false;
            // A key also held on the lower manual keeps its note when the coupler lets go.
            if (!m_lowerDown[key])
                lower().keyOff(key, kCouplerVelocity);
        }
    }
}
