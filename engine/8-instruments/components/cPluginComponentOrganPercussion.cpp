/*
 * Scales each strike's velocity by the time since the first key of the group and starts a voice
 * while the result is at least 1. Every strike leaves a record, sounding or not, because an empty
 * record list is what rearms the trigger.
 */
#include "cPluginComponentOrganPercussion.h"

#include "cPluginBase.h"
#include "cLog.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDecayMs = 150.0f;
} // namespace

void cPluginComponentOrganPercussion::connect(cPluginBase* plugin)
{
    cPluginComponentKeyed::connect(plugin);
    m_triggerArmed = 1;
    m_triggerTime = 0;
}

void cPluginComponentOrganPercussion::keyOn(int key, int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    cLog* log = cLog::getInstance();
    const auto now = static_cast<std::uint32_t>(cCurTime::getMilliseconds());
    if (m_records.empty())
    {
        m_triggerArmed = 1;
        m_triggerTime = now;
        log->print(cLog::kInfo, "Trigger On");
    }
    if (m_triggerArmed == 0)
    {
        appendRecord(key, velocity);
        return;
    }
    // The signed difference stays right when the millisecond counter wraps. The first key has 0 ms
    // elapsed and keeps its full velocity; velocity 100 struck 150 ms later gives 36.
    const auto elapsed = static_cast<float>(static_cast<std::int32_t>(now - m_triggerTime));
    const int level = static_cast<int>(std::exp(-elapsed / kDecayMs) * static_cast<float>(velocity));
    if (level < 1)
    {
        m_triggerArmed = 0;
        log->print(cLog::kInfo, "Trigger Off");
        appendRecord(key, level);
        return;
    }
    const int sounding = std::min(level, 127);
    // A record without voices when the preset has no percussion zone for the key.
    if (startRecord(key, sounding, kComponentTag) == nullptr)
        appendRecord(key, sounding);
    log->print(cLog::kInfo, "Plugin Component Organ Percussion on: %d(%d)", key, sounding);
}
