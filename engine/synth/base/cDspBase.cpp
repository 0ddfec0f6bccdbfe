/*
 * Holds the engine-wide sample rate and gives each DSP object its own copy, from which fade times
 * become per-sample coefficients.
 */
#include "cDspBase.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

namespace
{
constexpr float kDefaultEngineSampleRate = 48000.0f;
constexpr double kDecibelsPerNeper = 8.6859;

std::atomic<float> g_engineSampleRate { kDefaultEngineSampleRate };
} // namespace

float getEngineSampleRate()
{
    return g_engineSampleRate.load(std::memory_order_relaxed);
}

void setEngineSampleRate(float rate)
{
    // Objects already built keep their copy until their own setSampleRate runs. Relaxed order
    // suffices, as the value publishes no other data.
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
    const float samples = std::max(0.0f, seconds * m_sampleRate);
    // As a float this rounds up to 2^32, and converting that or more to 32 bits is undefined,
    // hence the clamp.
    constexpr float kMaxSamples = static_cast<float>(std::numeric_limits<std::uint32_t>::max());
    const std::uint32_t count =
        samples >= kMaxSamples ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(samples);
    // With m_range 60 and 0.5 s at 48000 Hz: 24000 samples, about 6.908 nepers, coefficient about
    // 0.000288. A count of 0 gives 1.
    const double nepers = static_cast<double>(m_range) / kDecibelsPerNeper;
    m_coefficient = static_cast<float>(1.0 / (static_cast<double>(count) / nepers + 1.0));
}
