/*
 * Gives components that start notes a millisecond clock, a controller test that can gate them, and
 * a routine that starts one voice per matching preset zone.
 */
#include "instruments/cPluginComponentOneShot.h"

#include "instruments/cPluginBase.h"
#include "sound/cXZoneIterator.h"
#include "synth/CMidiChannel.h"
#include "synth/cLog.h"
#include "synth/cSynthInterfaces.h"
#include "synth/cSynthVoice.h"

namespace
{
constexpr int kNoController = -1;
} // namespace

std::uint32_t cPluginComponentOneShot::now()
{
    // The 32-bit count wraps after about 49.7 days; unsigned subtraction still gives correct
    // shorter intervals across the wrap.
    return static_cast<std::uint32_t>(cCurTime::getMilliseconds());
}

// A negative number means no controller is assigned and counts as on, as does a missing container.
// Numbers past the last controller count as off.
bool cPluginComponentOneShot::isControlOn(int controller) const
{
    if (controller <= kNoController)
        return true;
    if (controller >= cMidiCC::kControllerCount)
        return false;
    cPluginContainer* container = m_plugin != nullptr ? m_plugin->getContainer() : nullptr;
    return container == nullptr || container->getMidiChannel()->getController(controller) != 0;
}

int cPluginComponentOneShot::startZones(
    int key, int velocity, int tag, bool oneShot, std::vector<cPluginVoiceRef>* started)
{
    const cXPreset* preset = m_plugin != nullptr ? m_plugin->getPreset() : nullptr;
    if (preset == nullptr)
        return 0;

    cLog* log = cLog::getInstance();
    int count = 0;
    cXZoneIterator zone(preset, key, velocity, tag);
    for (zone.begin(); !zone.isEnd(); zone.next())
    {
        log->print(cLog::kInfo, "Found Voice: preset %d, instrument %d", zone.m_presetZoneIndex,
            zone.m_instrumentZoneIndex);
        cSynthVoice* voice = m_plugin->allocateVoice(tag);
        voice->noteOn(key, velocity, zone);
        if (oneShot)
            voice->setImmediateRelease();
        // The serial is saved with the voice so that the caller can later tell whether the voice
        // has been reused.
        if (started != nullptr)
            started->emplace_back(voice, voice->getSerial());
        ++count;
    }
    return count;
}
