/*
 * Moves two gains in opposition, one sample per process call. Each setter ends in
 * updateCoefficients, which derives the half period, the rise and fall rates and a ramp of the
 * minimum gain from the stored settings for process to use. reset changes only the running state
 * and drops a pending ramp by jumping to its target.
 */
#include "cDspTremolo.h"

#include "cDspInterpolator.h"
#include "cDspTables.h"
#include "cXConveter.h"

#include <algorithm>

cDspTremolo::cDspTremolo()
{
    updateCoefficients();
}

void cDspTremolo::setSpeed(float hz)
{
    // The floor, used here in Hz, keeps the division by m_speed finite.
    m_speed = std::max(hz, kShortestTime);
    updateCoefficients();
}

void cDspTremolo::setRiseTime(float seconds)
{
    m_riseTime = std::max(seconds, kShortestTime);
    updateCoefficients();
}

void cDspTremolo::setFallTime(float seconds)
{
    m_fallTime = std::max(seconds, kShortestTime);
    updateCoefficients();
}

void cDspTremolo::setIntensity(float intensity)
{
    m_intensity = std::clamp(intensity, 0.0f, 1.0f);
    updateCoefficients();
}

void cDspTremolo::setActive(bool active)
{
    m_active = active ? 1 : 0;
    updateCoefficients();
}

void cDspTremolo::updateCoefficients()
{
    m_minimumTarget = m_active != 0 ? 1.0f - m_intensity : 1.0f;

    // Held below INT_MAX so that very slow speeds at high rates cannot overflow.
    constexpr float kLongestPeriod = 2147483520.0f; // the largest float below INT_MAX
    const float period = std::min(m_sampleRate / m_speed, kLongestPeriod);
    m_halfPeriod = static_cast<std::uint32_t>(static_cast<int>(period) / 2);
    // A raised speed cuts the current half period short instead of waiting out the old count.
    m_counter = std::min(m_counter, m_halfPeriod);

    m_riseCoefficient = dspSmoothingCoefficient(m_riseTime, m_sampleRate, m_range);

    const float rate = dspNormalisedFrequency(1.0f / m_fallTime, m_halfSampleRate);
    const float depth = 1.0f - m_minimumTarget;
    // The linear fall covers the depth in the fall time: 0.01 s at 44100 Hz gives rate 0.004535,
    // so a depth of 0.5 falls by 0.001134 per sample, 441 samples in all. The 0.1 is half of
    // kSlowestFallDepth.
    m_fallStep = depth >= kSlowestFallDepth ? rate * depth * 0.5f : rate * 0.1f;

    // Any setter restarts the ramp from where the minimum now stands, so a change in mid-ramp
    // causes no jump.
    m_rampCount = kMinimumRampSamples;
    m_rampStep = (m_minimumTarget - m_minimum) * (1.0f / kMinimumRampSamples);
}

void cDspTremolo::reset()
{
    m_counter = 0;
    m_side = static_cast<std::uint32_t>(cXConveter::getRandom()) & 1u;
    m_gainA = 0.0f;
    m_gainB = 0.0f;
    m_minimum = m_minimumTarget;
    m_rampCount = 0;
}

void cDspTremolo::stepMinimumRamp()
{
    if (m_rampCount == 0)
        return;
    --m_rampCount;
    // The last step lands exactly on the target.
    if (m_rampCount == 0)
        m_minimum = m_minimumTarget;
    else
        m_minimum += m_rampStep;
}

void cDspTremolo::process(float* gainA, float* gainB)
{
    if (m_counter == 0)
    {
        m_counter = m_halfPeriod;
        m_side ^= 1u;
    }
    else
    {
        --m_counter;
    }

    stepMinimumRamp();

    if (m_side == 1)
    {
        // The max also lifts a gain that lies below the minimum, such as the 0 left by reset,
        // straight up to it.
        m_gainB = std::max(m_gainB - m_fallStep, m_minimum);
        m_gainA += (1.0f - m_gainA) * m_riseCoefficient;
    }
    else
    {
        m_gainA = std::max(m_gainA - m_fallStep, m_minimum);
        m_gainB += (1.0f - m_gainB) * m_riseCoefficient;
    }

    *gainA = m_gainA;
    *gainB = m_gainB;
}
