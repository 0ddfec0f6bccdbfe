/*
 * Modulates level with an LFO whose swing is weighted by a ramped depth. The base class sets up
 * and resets the LFO and the ramp and turns speed and intensity values into their targets; the
 * subclasses turn the product of LFO and depth into a gain per frame. The tremolo applies one gain
 * to both channels, while the tremolo-pan adds a second LFO that must be given the same shape,
 * polarity and speed.
 */
#include "cEfxLfoGain.h"

#include "cEfxModulation.h"
#include "cEfxType.h"

namespace
{
constexpr float kTremoloRampSeconds = 0.022f;
} // namespace

cEfxLfoGain::cEfxLfoGain(const char* name)
{
    setName(name);
}

void cEfxLfoGain::initLfoGain(const Start& start)
{
    m_lfo.setShape(start.shape);
    m_lfo.setFrequency(start.hz);
    m_lfo.setPolarity(start.polarity);
    m_lfo.setPhase(start.phase);
    m_depth.setTime(start.rampSeconds);
    // Starting from 0 lets the modulation fade in after a reset instead of cutting the level at
    // once.
    m_depth.setStartValue(0.0f);
    m_depth.setTarget(start.depthTarget);
}

void cEfxLfoGain::reset()
{
    m_lfo.reset();
    m_depth.reset();
}

float cEfxLfoGain::setSpeed(int v)
{
    const float hz = efxLfoRate(v);
    m_lfo.setFrequency(hz);
    logParameter("EFX_PRM_SPEED: (%d) %.02f Hz", v, hz);
    // Returned so that a subclass with another LFO can set it to exactly the same rate.
    return hz;
}

void cEfxLfoGain::setIntensity(int v, const char* logName)
{
    m_depth.setTarget(static_cast<float>(v * 0.01));
    logParameter("EFX_PRM_%s: (%d) %d %%", logName, v, v);
}

cEfxTremolo::cEfxTremolo() : cEfxLfoGain("TREMOLO")
{}

const cEfxPrm* cEfxTremolo::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kTremolo, index);
}

void cEfxTremolo::init()
{
    // The depth target stays 0 until the slot passes in the intensity.
    initLfoGain({ cDspLfo::kSuperFastSine, 5.42f, cDspLfoBase::kUnipolar, 0.0f, kTremoloRampSeconds, 0.0f });
}

void cEfxTremolo::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float d = m_depth.step();
        // With depth 0.5 the gain is 1 where the LFO is 0 and 0.5 where it is 1; with depth 0 the
        // signal passes unchanged.
        const float g = efxDipGain(d * m_lfo.next());
        outL[i] = g * inL[i];
        outR[i] = g * inR[i];
    }
}

void cEfxTremolo::setParameter(int index, int value)
{
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    switch (index)
    {
    case kSpeed:
        setSpeed(v);
        break;
    case kIntensity:
        setIntensity(v, "INTENSITY");
        break;
    default:
        break;
    }
}

cEfxTremoloPan::cEfxTremoloPan() : cEfxLfoGain("TREMOLO-PAN")
{}

const cEfxPrm* cEfxTremoloPan::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kTremoloPan, index);
}

void cEfxTremoloPan::init()
{
    initLfoGain({ cDspLfo::kSuperFastSine, 4.0f, cDspLfoBase::kUnipolar, 0.0f, kTremoloRampSeconds, 0.0f });
    m_rightLfo.setShape(cDspLfo::kSuperFastSine);
    m_rightLfo.setFrequency(4.0f);
    m_rightLfo.setPolarity(cDspLfoBase::kUnipolar);
    // A quarter cycle, the same as phase value 9 (90 degrees).
    m_rightLfo.setPhase(static_cast<float>(kDspPi / 2.0));
}

void cEfxTremoloPan::reset()
{
    // Both accumulators restart; the phase offsets stay.
    cEfxLfoGain::reset();
    // Restarted together with the base's LFO; resetting one alone would shift the phase between
    // the channels.
    m_rightLfo.reset();
}

void cEfxTremoloPan::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        // The depth is stepped once per frame and shared, so the ramp keeps its set time and both
        // channels have the same depth.
        const float d = m_depth.step();
        const float left = m_lfo.next();
        const float right = m_rightLfo.next();
        outL[i] = efxDipGain(left * d) * inL[i];
        outR[i] = efxDipGain(right * d) * inR[i];
    }
}

void cEfxTremoloPan::setParameter(int index, int value)
{
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    switch (index)
    {
    case kSpeed:
        // Both LFOs must run at one rate, or the phase set between them would drift.
        m_rightLfo.setFrequency(setSpeed(v));
        break;
    case kIntensity:
        setIntensity(v, "INTENSITY");
        break;
    case kPhase:
        // The offset goes to the right LFO alone; the left stays the reference. A value of 18
        // gives 180 degrees, so one channel dips as the other recovers.
        m_rightLfo.setPhase(efxPhaseRadians(v));
        logParameter("EFX_PRM_PHASE: (%d) %d DEGREE", v, 10 * v);
        break;
    default:
        break;
    }
}
