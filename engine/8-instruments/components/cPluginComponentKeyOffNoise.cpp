/*
 * Turns a key-off into one-shot noise voices once the preset, the interval shared by the whole
 * keyboard and the assigned control all let it through.
 */
#include "cPluginComponentKeyOffNoise.h"

#include "cPluginBase.h"
#include "cLog.h"

namespace
{
constexpr int kKeyOffNoiseFunction = 2;
// One noise per this many ms for the whole keyboard.
constexpr std::uint32_t kMinNoiseInterval = 50;
} // namespace

void cPluginComponentKeyOffNoise::connect(cPluginBase* plugin)
{
    cPluginComponentOneShot::connect(plugin);
    m_lastNoiseTime = now();
    m_controller = plugin != nullptr ? plugin->getControllerForFunction(kKeyOffNoiseFunction) : -1;
}

void cPluginComponentKeyOffNoise::keyOff(int key, int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    const std::uint32_t time = now();
    if (time - m_lastNoiseTime < kMinNoiseInterval)
        return;
    if (!isControlOn(m_controller))
        return;
    if (startZones(key, velocity, kComponentTag, true) == 0)
        return;
    // Stored only after a voice has started, so a release that the control silences or that finds
    // no zone does not use up the interval.
    m_lastNoiseTime = time;
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component KeyOffNoise Voice ON: %d(%d)", key, velocity);
}
