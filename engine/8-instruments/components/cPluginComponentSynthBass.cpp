/*
 * Holds a single note that each key-on cuts and refills, then adds a noise if the last one is long
 * enough ago.
 */
#include "cPluginComponentSynthBass.h"

#include "cPluginBase.h"
#include "cLog.h"

namespace
{
constexpr std::uint32_t kNoisePauseMs = 50;
} // namespace

void cPluginComponentSynthBass::connect(cPluginBase* plugin)
{
    m_plugin = plugin;
    m_noiseTime = 0;
}

void cPluginComponentSynthBass::cut()
{
    m_note.releaseVoices();
    m_note.m_voices.clear();
    m_note.m_state = 0;
}

void cPluginComponentSynthBass::keyOn(int key, int velocity)
{
    // Comes before the preset check, so the old note ends even when no new one can start.
    cut();
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    cPluginVoiceSetup setup;
    setup.clearRelease = true;
    if (startVoices(m_plugin, key, velocity, kKeyTag, setup, &m_note.m_voices) == 0)
        return;
    m_note.m_key = key;
    m_note.m_velocity = velocity;
    m_note.m_state = 1;
    cLog* log = cLog::getInstance();
    log->print(cLog::kInfo, "Plugin Component Synth Bass Key ON: %d(%d)", key, velocity);

    const std::uint32_t time = now();
    // Unsigned subtraction survives the clock's wrap: 20 minus 4294967286 gives 30, still within
    // the pause.
    if (time - m_noiseTime < kNoisePauseMs)
        return;
    if (startZones(key, velocity, kNoiseTag, true) == 0)
        return;
    log->print(cLog::kInfo, "Plugin Component Synth Bass Noise ON: %d(%d)", key, velocity);
    m_noiseTime = time;
}
