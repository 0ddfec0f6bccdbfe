/*
 * Links one manual on a MIDI channel to the organ object it shares with the other manuals of the
 * same path. connect attaches through setup, creating the organ when the slot had no users, and
 * disconnect undoes this, deleting it with the last user. In between, notes pass through
 * m_keyboard and come back as virtualKeyOn and virtualKeyOff, while controllers and parameters go
 * to the organ with the manual's index. While m_common is null, nothing is forwarded to an organ.
 */
#include "cPluginManualBase.h"

#include "cXPreset.h"
#include "CMidiChannel.h"
#include "cLog.h"
#include "cSynthInterfaces.h"
#include "cSynthSharedMap.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr int kVolume = 7;
constexpr int kAllSoundOff = 120;
constexpr int kResetControllers = 121;
constexpr int kAllNotesOff = 123;
constexpr int kSoftPedal = 67;
constexpr int kManualsPerOrgan = 3;
} // namespace

void cPluginCommonOrgan::onRegisterManual(cPluginManualBase* manual)
{
    if (m_manualCount < kMaxManuals)
        m_manuals[m_manualCount++] = manual;
    else
        cLog::getInstance()->print(cLog::kError, "Too many manuals on one organ");
}

void cPluginCommonOrgan::onUnregisterManual(cPluginManualBase* manual)
{
    cLog::getInstance()->print(cLog::kInfo, "onUnregisterManual: %s, manual:%d", manual->getPath(),
                               manual->getManualIndex());
    // std::remove closes the gap and keeps the order: taking out the second of three leaves the
    // first and third, and the count becomes 2.
    m_manualCount = static_cast<int>(std::remove(m_manuals, m_manuals + m_manualCount, manual) - m_manuals);
    // With no manual left, m_current keeps pointing at the leaving one: detachCommon calls
    // onUnregisterCommon next, and the organ then still reaches the engine through that manual's
    // container.
    if (m_current == manual && m_manualCount > 0)
        m_current = m_manuals[0];
}

void cPluginManualBase::connect(cPluginContainer* container)
{
    cLog::getInstance()->print(cLog::kInfo, "Plugin Manual Connect");
    m_container = container;
    m_preset = container != nullptr ? container->getPreset() : nullptr;
    // setup builds the path from m_preset and looks up the slot in m_container, so both must be
    // set before it.
    setup();
    m_connected = true;
    m_volumeLatched = false;
    m_keyboard.connect(this);
}

void cPluginManualBase::connectCommon(const char* format)
{
    if (m_preset == nullptr || m_container == nullptr)
        return;
    const cXProgram& program = m_preset->m_program;
    char path[kPathSize];
    // Program 7 gives 7 / 3 = 2 for the path and 7 % 3 = 1 for the manual, so programs 6 to 8 of
    // one bank meet in the same organ.
    std::snprintf(path, sizeof(path), format, program.m_bankLsb, program.m_bankMsb,
                  program.m_programNumber / kManualsPerOrgan);
    attachCommon(program.m_programNumber % kManualsPerOrgan, path);
}

void cPluginManualBase::attachCommon(int manualIndex, const char* path)
{
    std::snprintf(m_path, sizeof(m_path), "%s", path);
    m_manualIndex = static_cast<std::uint32_t>(manualIndex);
    cSynthSharedObject* record = m_container->getSharedObject(m_path);
    // Only the first user creates the organ. If createCommon returns null the count still rises,
    // so manuals that join later do not try again and get a null m_common too.
    if (++record->m_userCount == 1)
    {
        cPluginCommonBase* common = createCommon();
        record->set<cPluginCommonBase>(common);
        if (common != nullptr)
            common->onRegisterCommon(this);
    }
    m_common = record->get<cPluginCommonBase>();
    if (m_common != nullptr)
        m_common->onRegisterManual(this);
    m_attached = true;
}

void cPluginManualBase::disconnect(cPluginContainer* container)
{
    cLog* log = cLog::getInstance();
    if (container != m_container)
    {
        log->print(cLog::kError, "Cannot disconnect plugin because of different container!!");
        return;
    }
    // Goes first, while m_common is still set, because virtualKeyOff drops a key-off once it is
    // null.
    m_keyboard.disconnect(this);
    onDisconnect();
    if (m_attached)
        detachCommon();
    // Cleared only after detachCommon, which finds the slot through m_container.
    m_preset = nullptr;
    m_container = nullptr;
    m_connected = false;
    log->print(cLog::kInfo, "Plugin Manual Disconnect");
}

void cPluginManualBase::detachCommon()
{
    if (m_common != nullptr)
        m_common->onUnregisterManual(this);
    cSynthSharedObject* record = m_container != nullptr ? m_container->getSharedObject(m_path) : nullptr;
    if (record != nullptr && --record->m_userCount <= 0)
    {
        record->m_userCount = 0;
        // The organ object may never have been made: nothing to unregister or delete then.
        cPluginCommonBase* common = record->get<cPluginCommonBase>();
        if (common != nullptr)
        {
            common->onUnregisterCommon(this);
            delete common;
        }
        record->clear();
    }
    // A manual that leaves keeps no pointer to an organ object it no longer counts in.
    m_common = nullptr;
    m_attached = false;
}

void cPluginManualBase::controlChange(int cc, int value)
{
    m_keyboard.controlChange(cc, value);
    if (m_common == nullptr)
        return;
    const int manual = getManualIndex();
    if (cc == kVolume)
    {
        // Once latched, a volume message only resends the latched value: with 90 latched, an
        // incoming 40 still gives the organ 90.
        if (m_volumeLatched)
        {
            m_common->onControlChange(manual, kVolume, m_latchedVolume);
            return;
        }
        m_common->onControlChange(manual, kVolume, value);
        m_latchedVolume = static_cast<std::uint8_t>(std::clamp(value, 0, 127));
    }
    else if (cc == kAllSoundOff || cc == kAllNotesOff)
    {
        m_common->onAllKeyOff(manual);
    }
    else if (cc == kResetControllers)
    {
        // The reset acts on the organ only with value 0, and then sets just the three pedals to 0.
        if (value != 0)
            return;
        for (int pedal : { static_cast<int>(cMidiCC::kDamper), static_cast<int>(cMidiCC::kSostenuto), kSoftPedal })
            m_common->onControlChange(manual, pedal, 0);
    }
    else
    {
        m_common->onControlChange(manual, cc, value);
    }
}

void cPluginManualBase::effectParameterChange(int id, int value)
{
    if (m_common != nullptr)
        m_common->onEffectPrmChange(getManualIndex(), id, value);
}

void cPluginManualBase::parameterChange(int id, int value)
{
    if (m_common != nullptr)
        m_common->onPrmChange(getManualIndex(), id, value);
}

void cPluginManualBase::tuningChange()
{
    if (m_common != nullptr)
        m_common->onTuningChange(getManualIndex());
}

void cPluginManualBase::programChange()
{
    if (m_common != nullptr)
        m_common->onProgramChange();
    // The first program change after connect latches the channel's volume; later ones keep that
    // value until connect clears the flag.
    if (m_volumeLatched || m_container == nullptr)
        return;
    m_latchedVolume = static_cast<std::uint8_t>(m_container->getMidiChannel()->getController(kVolume));
    m_volumeLatched = true;
}

CMidiChannel* cPluginManualBase::getMidiChannel()
{
    return m_container != nullptr ? m_container->getMidiChannel() : nullptr;
}

void cPluginManualBase::virtualKeyOn(int key, int velocity)
{
    if (m_common != nullptr)
        m_common->onKeyOn(getManualIndex(), key, velocity);
}

void cPluginManualBase::virtualKeyOff(int key, int velocity)
{
    if (m_common != nullptr)
        m_common->onKeyOff(getManualIndex(), key, velocity);
}
