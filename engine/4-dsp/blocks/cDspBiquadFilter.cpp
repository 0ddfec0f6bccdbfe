#include "cDspBiquadFilter.h"

#include "cDspTables.h"

#include <algorithm>
#include <cmath>

namespace
{
// The LR4 sections are Butterworth: α = sinω / 1.414.
constexpr float kLR4Q = 0.707f;
// Shelf zeros and poles stay at least one exponential-table step above 0 Hz, where the high
// shelf's normalisation would divide by zero and the low shelf's pole would reach the unit circle.
constexpr float kMinShelfFrequency = 1.0f / kDspExpTableSteps;

// Normalised frequency of a biquad or LR4 design, held below half the rate.
float designFrequency(float hz, float halfRate)
{
    return std::min(dspNormalisedFrequency(hz, halfRate), kDspBiquadMaxFrequency);
}

// Shelf zero and pole as exponential-table values, each at least one step above 0 Hz.
float shelfExp(double w)
{
    return dspExp(std::max(static_cast<float>(w), kMinShelfFrequency));
}

// b0 = -k, b1 = ez·k, a1 = -ep: the shelves' common form.
cDspFirstOrderFilter::Coefficients shelfCoefficients(double k, float ez, float ep)
{
    const auto kf = static_cast<float>(k);
    return { -kf, ez * kf, -ep };
}
} // namespace

cDspBiquadCoefficients dspDesignBiquad(int type, float hz, float q, float gainDb, float halfRate)
{
    return dspBiquadCoefficientsAt(type, designFrequency(hz, halfRate), q, gainDb);
}

void cDspBiquadFilter::setFilter(int type, float hz, float q, float gainDb)
{
    m_target = dspDesignBiquad(type, hz, q, gainDb, m_halfSampleRate);
    m_step = dspBiquadSteps(m_target, m_current, 1.0f / kGlideSamples);
    m_glideCount = kGlideSamples;
}

void cDspBiquadFilter::reset()
{
    m_glideCount = 0;
    m_current = m_target;
    m_z1 = 0.0f;
    m_z2 = 0.0f;
}

void cDspBiquadFilter::copyCoefficients(const cDspBiquadFilter& other)
{
    m_target = other.m_target;
    m_current = other.m_current;
    m_step = other.m_step;
    m_glideCount = other.m_glideCount;
}

void cDspBiquadFilterStatic::setFilter(int type, float hz, float q, float gainDb)
{
    m_coefficients = dspDesignBiquad(type, hz, q, gainDb, m_halfSampleRate);
}

cDspFirstOrderFilter::Coefficients cDspFirstOrderFilter::design(int type, float w, float gainDb)
{
    switch (type)
    {
    case kLowPass:
    {
        const float e = dspExp(w);
        return { (1.0f - e) * 0.5f, (1.0f - e) * 0.5f, -e };
    }
    case kHighPass:
    {
        const float e = dspExp(w);
        return { (1.0f + e) * 0.5f, -(1.0f + e) * 0.5f, -e };
    }
    case kAllPass:
    {
        const float e = dspExp(w);
        return { -e, 1.0f, -e };
    }
    case kLowShelf:
    {
        // A boost puts the pole below the zero, a cut the zero below the pole.
        const double g = std::pow(10.0, std::fabs(static_cast<double>(gainDb)) / 20.0);
        const float ez = shelfExp(gainDb >= 0.0f ? w : w / g);
        const float ep = shelfExp(gainDb >= 0.0f ? w / g : w);
        return shelfCoefficients((1.0f + ep) / (-1.0f - ez), ez, ep);
    }
    case kHighShelf:
    {
        // A boost puts the pole above the zero, a cut the zero above the pole; both at most 1.
        const double g = std::pow(10.0, std::fabs(static_cast<double>(gainDb)) / 20.0);
        const double wg = std::min(w * g, 1.0);
        const float ez = shelfExp(gainDb >= 0.0f ? w : wg);
        const float ep = shelfExp(gainDb >= 0.0f ? wg : w);
        return shelfCoefficients((1.0 - ep) / (static_cast<double>(ez) - 1.0), ez, ep);
    }
    default:
        return {};
    }
}

void cDspFirstOrderFilter::setFilter(int type, float hz, float gainDb)
{
    m_target = design(type, dspNormalisedFrequency(hz, m_halfSampleRate), gainDb);
    constexpr float kPerSample = 1.0f / kGlideSamples;
    m_step = { (m_target.b0 - m_current.b0) * kPerSample, (m_target.b1 - m_current.b1) * kPerSample,
               (m_target.a1 - m_current.a1) * kPerSample };
    m_glideCount = kGlideSamples;
}

void cDspFirstOrderFilter::reset()
{
    m_state = 0.0f;
    m_glideCount = 0;
    m_current = m_target;
}

void cDspLR4Filter::setFilter(int type, float hz)
{
    if (type != kLowPass && type != kHighPass)
    {
        m_coefficients = {};
        return;
    }
    m_coefficients =
        dspDesignBiquad(type == kLowPass ? kDspBiquadLowPass : kDspBiquadHighPass, hz, kLR4Q, 0.0f, m_halfSampleRate);
}

void cDspLR4Filter::reset()
{
    m_x1 = m_x2 = 0.0f;
    m_y1 = m_y2 = 0.0f;
    m_z1 = m_z2 = 0.0f;
}

void cDspCrossover::setFrequency(float hz)
{
    m_low.setFilter(cDspBiquadFilter::kLowPass, hz, 0.707f, 0.0f);
    m_high.setFilter(cDspLR4Filter::kHighPass, hz);
}

void cDspCrossover::reset()
{
    m_low.reset();
    m_high.reset();
}

void cDspCrossover::setSampleRate(float rate)
{
    cDspBase::setSampleRate(rate);
    m_low.setSampleRate(rate);
    m_high.setSampleRate(rate);
}
