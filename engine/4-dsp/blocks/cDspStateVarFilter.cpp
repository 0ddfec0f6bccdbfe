/*
 * Turns corner and Q into the two coefficients of the recursion in process and selects which of
 * its outputs is returned. Changing coefficients or type leaves the running state alone.
 */
#include "cDspStateVarFilter.h"

#include "cDspTables.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below 1, so m_f stays under 2 and the damping limit 2 - m_f stays above 0.
constexpr float kHighestCorner = 0.95f; // of half the rate
constexpr float kMinQ = 0.5f;
constexpr float kMaxQ = 20.0f;
} // namespace

void cDspStateVarFilter::setFrequency(float hz, float q)
{
    const float w = std::min(dspNormalisedFrequency(hz, m_halfSampleRate), kHighestCorner);
    m_f = 2.0f * std::sin(static_cast<float>(kDspPi / 2.0 * w));
    // With w = 0.5, m_f is 1.414 and the damping may reach 0.586, so q = 0.5, which asks for 2, is
    // cut to that.
    const float qClamped = std::clamp(q, kMinQ, kMaxQ);
    // Damping above 2 - f makes the recursion unstable.
    m_damping = static_cast<float>(std::min(1.0 / qClamped, 2.0 - m_f));
}

void cDspStateVarFilter::setType(std::uint32_t type)
{
    switch (type)
    {
    case kLowPass:
        m_selected = kLowState;
        break;
    case kHighPass:
        m_selected = kHighState;
        break;
    case kPeak:
        m_selected = kPeakState;
        break;
    case kNotch:
        m_selected = kNotchState;
        break;
    default:
        // The type is rewritten as well, so getType reports the band-pass in use.
        type = kBandPass;
        m_selected = kBandState;
        break;
    }
    m_type = type;
}

void cDspStateVarFilter::copyCoefficients(const cDspStateVarFilter& other)
{
    m_f = other.m_f;
    m_damping = other.m_damping;
}

void cDspStateVarFilter::reset()
{
    std::fill(std::begin(m_outputs), std::end(m_outputs), 0.0f);
}
