/*
 * Runs each strike through the inherited same-note and restrike steps before starting its own
 * voices, so those steps see only earlier strikes. The voices then get damper-dependent release,
 * which needs a record to reach them.
 */
#include "cPluginComponentPiano.h"

#include "cPluginBase.h"
#include "cSynthVoice.h"

cPluginComponentPiano::cPluginComponentPiano() : cPluginComponentKeyed("Piano")
{}

void cPluginComponentPiano::keyOn(int key, int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    checkPolyphonyOnSameNote(key, velocity);
    restrike(key, velocity);
    if (cPluginAllocatedVoice* record = startRecord(key, velocity, kComponentTag))
    {
        for (const cPluginVoiceRef& ref : record->m_voices)
            ref.m_voice->enableDamperRelease();
    }
}

void cPluginComponentPiano::keyOff(int key, int velocity)
{
    keyOffToLatest(key, velocity);
}
