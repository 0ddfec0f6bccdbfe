/*
 * Turns the parameters of a rotary speaker into rotor speed glides that the models advance block
 * by block. Setters clamp and convert their value, and those that affect the current target run
 * updateSpeed, which picks targets from the flags, restarts both glides and then informs the
 * model. The on/off switch is separate: it only moves the output fade, so the rotors keep turning
 * while the effect is silent.
 */
#include "cDspRotarySpeakerBase.h"

#include "cLog.h"

#include <algorithm>

namespace
{
constexpr int kMinSlowRpm = 20;
constexpr int kMaxSlowRpm = 100;
constexpr int kMinFastRpm = 300;
constexpr int kMaxFastRpm = 500;
constexpr int kMinTenths = 2;
constexpr int kMaxTenths = 150;
constexpr float kOutputFadeSeconds = 0.2f;

// 300 rpm gives 5 Hz; 10 rpm with the slow range is first raised to 20 and gives about 0.333 Hz.
float rpmToHz(int rpm, int low, int high)
{
    return static_cast<float>(std::clamp(rpm, low, high)) / 60.0f;
}

float tenthsToSeconds(int tenths)
{
    return static_cast<float>(std::clamp(tenths, kMinTenths, kMaxTenths)) / 10.0f;
}

// At 48000 Hz and 64 frames per block, 1.5 s is 1125 blocks; fractions are dropped. The rate is
// read when a glide starts, so a running glide keeps its block count.
int blocksOf(float seconds)
{
    return static_cast<int>(seconds * getEngineSampleRate() * (1.0f / static_cast<float>(kDspBlockSize)));
}
} // namespace

void applyRotarySetter(cDspRotarySpeakerBase& speaker, int index, int value)
{
    using Setter = void (cDspRotarySpeakerBase::*)(int);
    // The order is the meaning of the index, so stored values replayed by index depend on it. The
    // pointers name virtual methods, so the call reaches the override of the actual model.
    static constexpr Setter kSetters[kRotarySetterCount] = {
        &cDspRotarySpeakerBase::setRotaryOn,      &cDspRotarySpeakerBase::setFast,
        &cDspRotarySpeakerBase::setStop,          &cDspRotarySpeakerBase::setHornSlowRpm,
        &cDspRotarySpeakerBase::setHornFastRpm,   &cDspRotarySpeakerBase::setHornAccelTime,
        &cDspRotarySpeakerBase::setHornDecelTime, &cDspRotarySpeakerBase::setBassSlowRpm,
        &cDspRotarySpeakerBase::setBassFastRpm,   &cDspRotarySpeakerBase::setBassAccelTime,
        &cDspRotarySpeakerBase::setBassDecelTime,
    };
    if (index >= 0 && index < kRotarySetterCount)
        (speaker.*kSetters[index])(value);
}

void cDspBlockGlide::start(float target, int blocks)
{
    m_target = target;
    if (blocks <= 0)
    {
        m_current = target;
        m_increment = 0.0f;
        // One block is left although the value has arrived, so the next step returns true and the
        // owner passes the value on.
        m_blocks = 1;
        return;
    }
    m_blocks = blocks;
    m_increment = (target - m_current) / static_cast<float>(blocks);
}

void cDspBlockGlide::settle()
{
    m_current = m_target;
    m_increment = 0.0f;
    m_blocks = 1;
}

bool cDspBlockGlide::step()
{
    if (m_blocks <= 0)
        return false;
    // The last step copies the target instead of adding, which removes accumulated rounding: 0 to
    // 1 in three blocks gives about 0.333, 0.667 and then exactly 1.
    if (--m_blocks == 0)
    {
        m_current = m_target;
        return true;
    }
    // Rounding never carries an intermediate step past the target.
    const float next = m_current + m_increment;
    m_current = m_increment >= 0.0f ? std::min(next, m_target) : std::max(next, m_target);
    return true;
}

cDspRotarySpeakerCommon::cDspRotarySpeakerCommon()
{
    m_outputFade.setTime(kOutputFadeSeconds);
    m_outputFade.setTarget(0.0f);
}

void cDspRotarySpeakerCommon::setRotaryOn(int on)
{
    m_on = on;
    m_outputFade.setTarget(on != 0 ? 1.0f : 0.0f);
}

void cDspRotarySpeakerCommon::setFast(int fast)
{
    m_fast = fast;
    updateSpeed();
}

void cDspRotarySpeakerCommon::setStop(int stop)
{
    m_stop = stop;
    updateSpeed();
}

// updateSpeed runs even if this speed is not the selected one. A glide in progress then starts
// over from its current value with the full time, so it arrives later.
void cDspRotarySpeakerCommon::setHornSlowRpm(int rpm)
{
    m_hornSlow = rpmToHz(rpm, kMinSlowRpm, kMaxSlowRpm);
    updateSpeed();
}

void cDspRotarySpeakerCommon::setHornFastRpm(int rpm)
{
    m_hornFast = rpmToHz(rpm, kMinFastRpm, kMaxFastRpm);
    updateSpeed();
}

// A new time does not touch a running glide; it counts from the next updateSpeed.
void cDspRotarySpeakerCommon::setHornAccelTime(int tenths)
{
    m_hornAccel = tenthsToSeconds(tenths);
}

void cDspRotarySpeakerCommon::setHornDecelTime(int tenths)
{
    m_hornDecel = tenthsToSeconds(tenths);
    // Stopping takes as long as slowing down, since no setter changes the stop time alone.
    m_hornStopTime = m_hornDecel;
}

void cDspRotarySpeakerCommon::setBassSlowRpm(int rpm)
{
    m_bassSlow = rpmToHz(rpm, kMinSlowRpm, kMaxSlowRpm);
    updateSpeed();
}

void cDspRotarySpeakerCommon::setBassFastRpm(int rpm)
{
    m_bassFast = rpmToHz(rpm, kMinFastRpm, kMaxFastRpm);
    updateSpeed();
}

void cDspRotarySpeakerCommon::setBassAccelTime(int tenths)
{
    m_bassAccel = tenthsToSeconds(tenths);
}

void cDspRotarySpeakerCommon::setBassDecelTime(int tenths)
{
    m_bassDecel = tenthsToSeconds(tenths);
    m_bassStopTime = m_bassDecel;
}

cDspRotarySpeakerCommon::SpeedMode cDspRotarySpeakerCommon::getSpeedMode() const
{
    // A flag counts only when it is exactly 1; stop wins over fast.
    if (m_stop == 1)
        return kStop;
    return m_fast == 1 ? kFast : kSlow;
}

cDspRotarySpeakerCommon::SpeedChange cDspRotarySpeakerCommon::selectSpeed() const
{
    SpeedChange change {};
    change.mode = getSpeedMode();
    switch (change.mode)
    {
    case kStop:
        change = { kStop, 0.0f, 0.0f, blocksOf(m_hornStopTime), blocksOf(m_bassStopTime) };
        break;
    case kFast:
        change = { kFast, m_hornFast, m_bassFast, blocksOf(m_hornAccel), blocksOf(m_bassAccel) };
        break;
    // The deceleration time also applies when the rotors rise from standstill to slow.
    case kSlow:
        change = { kSlow, m_hornSlow, m_bassSlow, blocksOf(m_hornDecel), blocksOf(m_bassDecel) };
        break;
    }
    return change;
}

void cDspRotarySpeakerCommon::updateSpeed()
{
    const SpeedChange change = selectSpeed();
    m_hornSpeed.start(change.hornTarget, change.hornBlocks);
    m_bassSpeed.start(change.bassTarget, change.bassBlocks);
    // Called after the speed glides have started. It is pure virtual in this class, so updateSpeed
    // must not be called from this class's constructor.
    onSpeedChange(change);
    cLog::getInstance()->print(cLog::kInfo, "SPEED(RPM): Horn:%.2f, Bass:%.2f", change.hornTarget * 60.0f,
                               change.bassTarget * 60.0f);
}

// Covers the two speeds only; a model with further glides has to settle those itself.
void cDspRotarySpeakerCommon::settleSpeeds()
{
    m_hornSpeed.settle();
    m_bassSpeed.settle();
}
