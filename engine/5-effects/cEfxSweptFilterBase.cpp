/*
 * Holds the two ends of a filter sweep together with their difference, so that frequencyAt and qAt
 * can run for each sample with one multiply and one add. Whoever changes an end must renew the
 * span in the same step, as setSweepParameter does.
 */
#include "cEfxSweptFilterBase.h"

namespace
{
constexpr float kHzPerStep = 100.0f;
constexpr float kQPerStep = 0.1f;
} // namespace

void cEfxSweptFilterBase::setStartRange()
{
    m_lowFrequency = 500.0f;
    m_highFrequency = 2500.0f;
    m_frequencySpan = 2000.0f;
    m_lowQ = 3.3f;
    m_highQ = 3.3f;
    m_qSpan = 0.0f;
}

bool cEfxSweptFilterBase::setSweepParameter(int index, int v)
{
    switch (index)
    {
    case kType:
        setFilterType(static_cast<std::uint32_t>(v));
        logParameter("EFX_PRM_FILTER_TYPE: (%d) %d", v, v);
        return true;
    case kLowFreq:
        m_lowFrequency = static_cast<float>(v) * kHzPerStep;
        // The low end may lie above the high one: v = 30 against 2500 Hz gives a span of -500 Hz,
        // and the sweep then falls from 3000 to 2500.
        m_frequencySpan = m_highFrequency - m_lowFrequency;
        logParameter("EFX_PRM_FILTER_LOW_FREQ: (%d) %.02f Hz", v, m_lowFrequency);
        return true;
    case kHighFreq:
        m_highFrequency = static_cast<float>(v) * kHzPerStep;
        m_frequencySpan = m_highFrequency - m_lowFrequency;
        logParameter("EFX_PRM_FILTER_HIGH_FREQ: (%d) %.02f Hz", v, m_highFrequency);
        return true;
    case kLowQ:
        m_lowQ = static_cast<float>(v) * kQPerStep;
        m_qSpan = m_highQ - m_lowQ;
        logParameter("EFX_PRM_FILTER_LOW_Q: (%d) %.02f", v, m_lowQ);
        return true;
    case kHighQ:
        m_highQ = static_cast<float>(v) * kQPerStep;
        m_qSpan = m_highQ - m_lowQ;
        logParameter("EFX_PRM_FILTER_HIGH_Q: (%d) %.02f", v, m_highQ);
        return true;
    default:
        return false;
    }
}
