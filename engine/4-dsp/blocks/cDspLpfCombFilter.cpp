/*
 * Manages the buffer behind the feedback filters and converts the comb's times to samples. Delays
 * are clamped to the current size, so the size must be raised before a longer delay is set.
 */
#include "cDspLpfCombFilter.h"

#include "cDspTables.h"

#include <algorithm>

namespace
{
constexpr std::uint32_t kInitialSize = 16;
}

cDspFeedbackDelay::cDspFeedbackDelay() : m_size(kInitialSize), m_buffer(kInitialSize, 0.0f)
{}

void cDspFeedbackDelay::setSize(std::uint32_t samples)
{
    m_size = std::clamp<std::uint32_t>(samples, 1, kMaxSize);
    cRtVector<float>().swap(m_buffer);
    m_buffer.assign(m_size, 0.0f);
    // A delay above the new size would let the position run past the buffer's end.
    m_delay = std::min(m_delay, m_size);
    m_position = 0;
}

void cDspFeedbackDelay::setDelaySamples(std::uint32_t samples)
{
    m_delay = std::clamp<std::uint32_t>(samples, 1, m_size);
}

void cDspFeedbackDelay::clear()
{
    std::fill(m_buffer.begin(), m_buffer.end(), 0.0f);
    m_position = 0;
}

bool cDspFeedbackDelay::isClear() const
{
    // Samples beyond the delay are not played, so leftovers there do not count.
    const auto used = m_buffer.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(m_delay, m_buffer.size()));
    return std::all_of(m_buffer.begin(), used, [](float x) { return x == 0.0f; });
}

void cDspLpfCombFilter::setMaxDelay(float seconds)
{
    setSize(dspSecondsToSamples(seconds, m_sampleRate, 1, kMaxSize));
}

void cDspLpfCombFilter::setDelay(float seconds)
{
    setDelaySamples(dspSecondsToSamples(seconds, m_sampleRate, 1, m_size));
}

void cDspLpfCombFilter::clear()
{
    cDspFeedbackDelay::clear();
    // Otherwise the old low-pass value would feed back into the emptied buffer.
    m_filterState = 0.0f;
}
