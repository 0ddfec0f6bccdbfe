/*
 * A manual value sets a gliding position, and every frame turns that position into one corner and
 * Q for all four filters. Left and right run side by side, through one stage or two according to
 * the slope. The manual value arrives as a table parameter or through the controller index, and
 * both routes meet in setManual. The base class handles the sweep's own parameters and calls back
 * through setFilterType.
 */
#include "cEfxCutFilter.h"

#include "cEfxType.h"

#include <algorithm>

namespace
{
constexpr float kPositionRampSeconds = 0.018f;
constexpr int kManualMaximum = 127;
} // namespace

cEfxCutFilter::cEfxCutFilter()
{
    setName("CUT FILTER");
}

const cEfxPrm* cEfxCutFilter::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kCutFilter, index);
}

void cEfxCutFilter::init()
{
    setStartRange();
    m_position.setTime(kPositionRampSeconds);
    m_position.setTarget(0.0f);
    m_manual = kManualMaximum;
    m_slope = 0;
    for (auto& stage : m_filters)
    {
        for (cDspStateVarFilter& filter : stage)
        {
            filter.setType(cDspStateVarFilter::kLowPass);
            filter.setFrequency(frequencyAt(0.0f), qAt(0.0f));
        }
    }
    // Moves the target from 0 to 1, since 127 / 127 to the fourth power is 1. The filters were set
    // up for position 0 and follow once process runs.
    setManual(m_manual);
}

void cEfxCutFilter::reset()
{
    for (auto& stage : m_filters)
    {
        for (cDspStateVarFilter& filter : stage)
            filter.reset();
    }
    // With start and target equal, playing resumes at the requested corner instead of gliding
    // towards it.
    m_position.setStartToTarget();
    m_position.reset();
}

void cEfxCutFilter::setFilterType(std::uint32_t type)
{
    for (auto& stage : m_filters)
    {
        for (cDspStateVarFilter& filter : stage)
            filter.setType(type);
    }
}

void cEfxCutFilter::setManual(int value)
{
    // The controller route passes its value without a table clamp, so the limit has to be here.
    m_manual = std::clamp(value, 0, kManualMaximum);
    const auto q = static_cast<float>(static_cast<double>(m_manual) / kManualMaximum);
    // The fourth power gives finer control at the low end: a value of 64 gives a position of only
    // about 0.064.
    m_position.setTarget(q * q * q * q);
}

void cEfxCutFilter::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    cDspStateVarFilter& leader = m_filters[0][0];
    for (int i = 0; i < frames; ++i)
    {
        const float p = m_position.step();
        // Frequency and Q are worked out once per frame and copied. The copies must come before
        // the other filters run, or they would lag the leader by a frame. The second stage is kept
        // current even when idle.
        leader.setFrequency(frequencyAt(p), qAt(p));
        m_filters[0][1].copyCoefficients(leader);
        m_filters[1][0].copyCoefficients(leader);
        m_filters[1][1].copyCoefficients(leader);
        float aL = leader.process(inL[i]);
        float aR = m_filters[0][1].process(inR[i]);
        // With one stage the second keeps its state for when it is used again.
        if (m_slope == 1)
        {
            aL = m_filters[1][0].process(aL);
            aR = m_filters[1][1].process(aR);
        }
        outL[i] = aL;
        outR[i] = aR;
    }
    for (auto& stage : m_filters)
    {
        for (cDspStateVarFilter& filter : stage)
            filter.settle();
    }
}

void cEfxCutFilter::setParameter(int index, int value)
{
    // Handled before the table lookup, so this index needs no table entry.
    if (index == kManualController)
    {
        setManual(value);
        logParameter("EFX_PRM_MANUALCC: (%d) %d", m_manual, m_manual);
        return;
    }
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    if (setSweepParameter(index, v))
        return;
    if (index == kManual)
    {
        setManual(v);
        logParameter("EFX_PRM_MANUAL: (%d) %d", v, v);
        return;
    }
    // Any table index not taken above is treated as the slope.
    m_slope = v;
    logParameter("EFX_PRM_FILTER_SLOPE: (%d) %d", v, v);
}
