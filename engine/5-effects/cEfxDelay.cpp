/*
 * Two delay lines share one feedback, wet and dry ramp, and the straight and crossed effects
 * differ in the render variant they run and in their tail estimate. init sizes the lines and sets
 * start values, setParameter moves targets, and render advances the ramps once per frame. Echoes
 * are fed back before the wet level is applied, so wet changes loudness but not decay.
 */
#include "cEfxDelay.h"

#include "cEfxType.h"

#include <algorithm>

void cEfxStereoDelay::init()
{
    setupLine(m_left);
    setupLine(m_right);
    for (cDspFade* fade : { &m_feedback, &m_wet, &m_dry })
        setupRamp(*fade);
    // Replaces the full-length delay that setupLine left in place.
    m_left.setDelay(0.5f);
    m_right.setDelay(0.5f);
    m_feedback.setTarget(0.2f);
    m_wet.setTarget(0.9f);
    m_dry.setTarget(1.0f);
}

void cEfxStereoDelay::reset()
{
    m_left.clear();
    m_right.clear();
    for (cDspFade* fade : { &m_feedback, &m_wet, &m_dry })
        fade->reset();
}

void cEfxStereoDelay::setParameter(int index, int value)
{
    int v = 0;
    // On failure v holds no parameter value, so nothing may be applied.
    if (!clampParameter(index, value, v))
        return;
    switch (index)
    {
    case kDelayL:
        setDelayParameter(m_left, v, "EFX_PRM_DELAYL: (%d) %.03f sec");
        break;
    case kDelayR:
        setDelayParameter(m_right, v, "EFX_PRM_DELAYR: (%d) %.03f sec");
        break;
    case kFeedback:
        setFeedbackParameter(m_feedback, v);
        break;
    case kWet:
        setLevelParameter(m_wet, v, "EFX_PRM_WET: (%d) %d %%");
        break;
    // The table has already accepted the index, so what is left is taken as the dry level.
    default:
        setLevelParameter(m_dry, v, "EFX_PRM_DRY: (%d) %d %%");
        break;
    }
}

// The routing is fixed at compile time. Crossed, with 0.3 s left and 0.5 s right, an impulse on
// the left sounds right at 0.3 s, left at 0.8 s scaled by g, and right at 1.1 s scaled by g
// squared.
template <bool crossed>
void cEfxStereoDelay::render(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float x = inL[i];
        const float y = inR[i];
        // Both echoes are read before this sample is written.
        const float eL = m_left.read();
        const float eR = m_right.read();
        // One step per frame serves both lines; stepping per side would run the ramp at double
        // speed.
        const float g = m_feedback.step();
        m_left.stepCrossfade();
        m_left.write(x + g * (crossed ? eR : eL));
        m_right.stepCrossfade();
        m_right.write(y + g * (crossed ? eL : eR));
        const float w = m_wet.step();
        const float d = m_dry.step();
        outL[i] = w * (crossed ? eR : eL) + d * x;
        outR[i] = w * (crossed ? eL : eR) + d * y;
    }
}

cEfxDelay::cEfxDelay() : cEfxStereoDelay(cEfxType::kDelay)
{
    setName("DELAY");
}

const cEfxPrm* cEfxDelay::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kDelay, index);
}

void cEfxDelay::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    render<false>(inL, inR, outL, outR, frames);
}

float cEfxDelay::getTailTime()
{
    // The target is used, not the ramp's present value, so the estimate already fits the feedback
    // being approached.
    return tailTime(std::max(m_left.getDelay(), m_right.getDelay()), m_feedback.getTarget());
}

cEfxCrossDelay::cEfxCrossDelay() : cEfxStereoDelay(cEfxType::kCrossDelay)
{
    setName("CROSS DELAY");
}

const cEfxPrm* cEfxCrossDelay::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kCrossDelay, index);
}

void cEfxCrossDelay::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    render<true>(inL, inR, outL, outR, frames);
}

float cEfxCrossDelay::getTailTime()
{
    // Echoes pass through the lines in turn, so delays of 0.3 s and 0.5 s average 0.4 s per pass.
    return tailTime((m_left.getDelay() + m_right.getDelay()) * 0.5f, m_feedback.getTarget());
}
