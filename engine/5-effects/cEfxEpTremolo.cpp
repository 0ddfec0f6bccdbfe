/*
 * Scales each channel by its own tremolo gain, one gain pair per frame. init loads the start
 * values and the fixed rise and fall times; setParameter later replaces speed and intensity while
 * the tremolo runs.
 */
#include "cEfxEpTremolo.h"

#include "cEfxModulation.h"
#include "cEfxType.h"

namespace
{
enum Parameter
{
    kSpeed = 0,
    kIntensity = 1
};
} // namespace

cEfxEpTremolo::cEfxEpTremolo()
{
    setName("EP.TREMOLO");
}

const cEfxPrm* cEfxEpTremolo::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kEpTremolo, index);
}

void cEfxEpTremolo::init()
{
    m_tremolo.setActive(m_active != 0);
    m_tremolo.setSpeed(m_startSpeed);
    m_tremolo.setIntensity(m_startIntensity);
    m_tremolo.setRiseTime(kRiseSeconds);
    m_tremolo.setFallTime(kFallSeconds);
}

void cEfxEpTremolo::reset()
{
    m_tremolo.reset();
}

void cEfxEpTremolo::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        float gainL;
        float gainR;
        // One call yields both gains, so the tremolo advances once per frame and the channels stay
        // in step.
        m_tremolo.process(&gainL, &gainR);
        outL[i] = gainL * inL[i];
        outR[i] = gainR * inR[i];
    }
}

void cEfxEpTremolo::setParameter(int index, int value)
{
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    // Clamped before use, so the log shows the value applied, not the one passed in.
    const int v = prm->clamp(value);
    switch (index)
    {
    case kSpeed:
    {
        // A value of 74 gives 3.7 Hz, the same speed init starts with.
        const float hz = efxLfoRate(v);
        m_tremolo.setSpeed(hz);
        logParameter("EFX_PRM_SPEED: (%d) %.02f Hz", v, hz);
        break;
    }
    case kIntensity:
        m_tremolo.setIntensity(static_cast<float>(v * 0.01));
        logParameter("EFX_PRM_INTENSITY: (%d) %d %%", v, v);
        break;
    default:
        break;
    }
}
