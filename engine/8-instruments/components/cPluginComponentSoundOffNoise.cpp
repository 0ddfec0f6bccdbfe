/*
 * Key-ons only file a record here; the noise itself starts in onRelease, from the key and note-on
 * velocity that the record kept.
 */
#include "cPluginComponentSoundOffNoise.h"

#include "cPluginBase.h"
#include "cLog.h"

void cPluginComponentSoundOffNoise::keyOn(int key, int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        // dropRecord hands back the following record, so only this branch steps forward.
        if (record->m_key != key)
        {
            ++record;
            continue;
        }
        cLog::getInstance()->print(cLog::kInfo, "Plugin Component SoundOff clearSameNoteOn: %d", key);
        record = dropRecord(record);
    }
    appendRecord(key, velocity);
}

void cPluginComponentSoundOffNoise::onRelease(const cPluginAllocatedVoice& record)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    // The null list means the started voices are recorded nowhere.
    startZoneVoices(m_plugin, record.m_key, record.m_velocity, kComponentTag, true, nullptr);
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component SoundOff on: %d(%d)", record.m_key, record.m_velocity);
}
