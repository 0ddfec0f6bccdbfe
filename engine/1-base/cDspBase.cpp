/*
 * Keeps one process-wide sample rate in an atomic and copies it into a building block at
 * construction. Blocks already built keep their own copy until their setSampleRate is called.
 */
#include "cDspBase.h"

#include <atomic>

namespace
{
constexpr float kDefaultEngineSampleRate = 48000.0f;

std::atomic<float> g_engineSampleRate { kDefaultEngineSampleRate };
} // namespace

float getEngineSampleRate()
{
    return g_engineSampleRate.load(std::memory_order_relaxed);
}

void setEngineSampleRate(float rate)
{
    g_engineSampleRate.store(rate, std::memory_order_relaxed);
}

cDspBase::cDspBase()
{
    cDspBase::setSampleRate(getEngineSampleRate());
}

void cDspBase::setSampleRate(float rate)
{
    m_sampleRate = rate;
    m_halfSampleRate = rate * 0.5f;
}

void cDspFade::setTime(float seconds)
{
    // Truncated to whole samples; a negative time is immediate like 0.
    const std::uint32_t count = dspSecondsToSteps(seconds, m_sampleRate);
    // Uses the rate held now, so call setTime again after a rate change. A count of 0 gives
    // coefficient 1, a jump in one step.
    m_coefficient = static_cast<float>(dspOnePoleCoefficient<double>(count, m_range));
}
