/*
 * Follows the damper pedal through four phases and plays a noise when it arrives down or back at
 * rest. A pedal that passes through the middle range is timed from its first value there, and that
 * time sets the noise's velocity; one that jumps straight across gets a fixed velocity. Down
 * noises are kept in m_downVoices so that the next up noise, a disconnect or allNotesOff can
 * release them. connect must run first, since it fills the speed curve and takes the starting
 * phase from the channel.
 */
#include "cPluginComponentDamperNoise.h"

#include "cPluginBase.h"
#include "CMidiChannel.h"
#include "cLog.h"
#include "cSynthInterfaces.h"
#include "cSynthVoice.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kDamperNoiseFunction = 3;
// Velocity by movement duration (ms): full for 9 ms or less, down to 1 at 250 ms.
constexpr cCurveCorner kSpeedCurve[] = {
    { 0.0f, 100.0f }, { 9.0f, 100.0f }, { 20.0f, 77.0f }, { 40.0f, 50.0f }, { 250.0f, 1.0f }
};
// The pedal counts as down above this value and as up at or below the rest value; between
// the two it is moving.
constexpr int kDownThreshold = 32;
// So 0 and 1 are rest, 2 to 32 moving, and 33 upwards down.
constexpr int kRestValue = 1;
constexpr int kSwitchVelocity = 61; // a switch pedal's jump from 0 to 127 or back
constexpr int kJumpVelocity = 95;   // any other jump over the whole travel
constexpr std::size_t kReservedDownVoices = 8;
} // namespace

cPluginComponentDamperNoise::cPluginComponentDamperNoise()
{
    m_downVoices.reserve(kReservedDownVoices);
}

void cPluginComponentDamperNoise::connect(cPluginBase* plugin)
{
    cPluginComponentOneShot::connect(plugin);
    m_downVoices.clear();
    m_speedCurve.setPoints(kSpeedCurve);
    cPluginContainer* container = plugin != nullptr ? plugin->getContainer() : nullptr;
    m_lastValue = container != nullptr ? container->getMidiChannel()->getController(cMidiCC::kDamper) : 0;
    // A pedal resting part-way counts as up, as no movement has been timed yet.
    m_phase = m_lastValue > kDownThreshold ? kPhaseDown : kPhaseUp;
    m_controller = plugin != nullptr ? plugin->getControllerForFunction(kDamperNoiseFunction) : -1;
}

void cPluginComponentDamperNoise::controlChange(int cc, int value)
{
    if (cc != cMidiCC::kDamper || value == m_lastValue)
        return;
    // Kept because the jump cases below need the value before this one to recognise a full switch
    // movement.
    const int previous = m_lastValue;
    m_lastValue = value;

    const bool down = value > kDownThreshold;
    const bool rest = value <= kRestValue;
    switch (m_phase)
    {
    case kPhaseUp:
        if (down)
        {
            m_phase = kPhaseDown;
            // 0 to 127 gives 61, while 0 to 100 gives 95.
            playDownNoise(previous == 0 && value == 127 ? kSwitchVelocity : kJumpVelocity);
        }
        else if (!rest)
        {
            m_phase = kPhaseGoingDown;
            // Further values in the middle range do not restart the clock. With 0, 10, 20, 40 the
            // time runs from 10 to 40.
            m_moveStart = now();
        }
        break;
    case kPhaseGoingDown:
        if (down)
        {
            m_phase = kPhaseDown;
            playDownNoise(getSpeedVelocity());
        }
        else if (rest)
        {
            // The pedal turned back before it was down, so neither noise plays.
            m_phase = kPhaseUp;
        }
        break;
    case kPhaseGoingUp:
        if (down)
        {
            // Let up part-way and pressed again: no new noise, and the earlier down noise was not
            // released.
            m_phase = kPhaseDown;
        }
        else if (rest)
        {
            m_phase = kPhaseUp;
            playUpNoise(getSpeedVelocity());
        }
        break;
    case kPhaseDown:
        if (rest)
        {
            m_phase = kPhaseUp;
            playUpNoise(previous == 127 && value == 0 ? kSwitchVelocity : kJumpVelocity);
        }
        else if (!down)
        {
            m_phase = kPhaseGoingUp;
            m_moveStart = now();
        }
        break;
    default:
        break;
    }
}

int cPluginComponentDamperNoise::getSpeedVelocity() const
{
    // Unsigned subtraction stays right when the millisecond count wraps: from 4294967290 to 4 is
    // 10 ms.
    const auto duration = static_cast<std::int32_t>(now() - m_moveStart);
    const float velocity = m_speedCurve.getValue(static_cast<float>(duration));
    return std::clamp(static_cast<int>(velocity), 1, 127);
}

void cPluginComponentDamperNoise::playDownNoise(int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr || !isControlOn(m_controller))
        return;
    // The down noise sounds until the next up noise.
    if (startZones(kNoiseKey, velocity, kDownTag, false, &m_downVoices) > 0)
        cLog::getInstance()->print(cLog::kInfo, "Plugin Component DamperNoiseOn Voice ON: %d(%d)", kNoiseKey, velocity);
}

void cPluginComponentDamperNoise::playUpNoise(int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    cLog* log = cLog::getInstance();
    for (std::size_t i = 0; i < m_downVoices.size(); ++i)
        log->print(cLog::kInfo, "Plugin Component DamperNoiseOn Voice OFF: %d(%d)", kNoiseKey, velocity);
    // Comes before the control check, so that switching the noise off while the pedal is down does
    // not leave the down noise sounding.
    releaseDownVoices();

    if (!isControlOn(m_controller))
        return;
    // A model that has not sounded since it was set up has no rail to let go of.
    if (!m_plugin->isEffectStarted())
        return;
    // Passes no list, so up voices are not tracked for a later release.
    if (startZones(kNoiseKey, velocity, kUpTag, true) > 0)
        log->print(cLog::kInfo, "Plugin Component DamperNoiseOff Voice ON: %d(%d)", kNoiseKey, velocity);
}

void cPluginComponentDamperNoise::releaseDownVoices()
{
    for (const cPluginVoiceRef& ref : m_downVoices)
    {
        // A voice that is no longer this reference's own must not get the note-off.
        if (ref.isOwn())
            ref.m_voice->noteOff();
    }
    m_downVoices.clear();
}
