/*
 * Sends the DC-filtered mono sum through the shared tank and adds the dry input. Tank parameters
 * are handled by the base class, which calls the virtual update; the override here makes the new
 * wet gains ramp targets, and process steps those ramps each frame.
 */
#include "cEfxReverb.h"

#include "cEfxType.h"

cEfxReverb::cEfxReverb() : cEfxReverbBase(cEfxType::kReverb, kPreDelayRange)
{
    setName("REVERB");
}

const cEfxPrm* cEfxReverb::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kReverb, index);
}

void cEfxReverb::init()
{
    setupTank(kMaxPreDelay);
    m_dcCut.setFrequency(kDcCutFrequency);
    for (cDspFade* fade : { &m_wet1Fade, &m_wet2Fade })
    {
        fade->setTime(kWetFadeSeconds);
        fade->setStartValue(0.0f);
    }
    // Comes after the fade setup because it calls update, which sets the fades' targets.
    setStartValues();
    m_inputGain = kInputGain;
}

void cEfxReverb::update()
{
    // The base must run first, since it computes the two gains read below.
    cEfxReverbBase::update();
    m_wet1Fade.setTarget(m_wet1);
    m_wet2Fade.setTarget(m_wet2);
}

void cEfxReverb::reset()
{
    clearTank();
    m_dcCut.reset();
    m_wet1Fade.reset();
    m_wet2Fade.reset();
}

void cEfxReverb::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float x = (inL[i] + inR[i]) * m_inputGain;
        float left;
        float right;
        runTank(m_dcCut.process(x), 1.0f, left, right);
        const float w1 = m_wet1Fade.step();
        const float w2 = m_wet2Fade.step();
        const float dryL = m_dryGain * inL[i];
        const float dryR = m_dryGain * inR[i];
        outL[i] = (w2 * right + w1 * left) + dryL;
        outR[i] = (w1 * right + w2 * left) + dryR;
    }
}

void cEfxReverb::setParameter(int index, int value)
{
    setTankParameter(index, value);
}
