/*
 * Passes the key's shortening value to its new voices and reports the key's release back, so that
 * the next strike can be measured against it.
 */
#include "cPluginComponentReed.h"

#include "cPluginBase.h"
#include "cLog.h"

void cPluginComponentReed::keyOn(int key, int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    cPluginVoiceSetup setup;
    setup.shortening = m_shortening.getShortening(key);
    startRecord(key, velocity, kComponentTag, setup);
}

void cPluginComponentReed::onRelease(const cPluginAllocatedVoice& record)
{
    record.releaseVoices();
    m_shortening.keyOff(record.m_key);
}
