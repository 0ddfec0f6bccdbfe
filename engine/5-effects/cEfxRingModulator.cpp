/*
 * Multiplies both channels by one shared oscillator sample and one depth value per frame, so the
 * two sides stay in step. setParameter changes the oscillator's frequency at once and gives the
 * depth a new ramp target.
 */
#include "cEfxRingModulator.h"

#include "cEfxType.h"

cEfxRingModulator::cEfxRingModulator() : cEfxLfoGain("RING MODULATOR")
{}

const cEfxPrm* cEfxRingModulator::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kRingModulator, index);
}

void cEfxRingModulator::init()
{
    // 500 Hz at full depth until the slot passes in the parameters.
    initLfoGain({ cDspLfo::kFastSine, 500.0f, cDspLfoBase::kBipolar, 0.0f, 0.012f, 1.0f });
}

void cEfxRingModulator::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float m = m_lfo.next();
        const float d = m_depth.step();
        // The product holds sum and difference frequencies: a 1000 Hz tone with a 500 Hz
        // oscillator gives 500 and 1500 Hz. Depth 0 gives silence, not the dry input.
        outL[i] = m * inL[i] * d;
        outR[i] = m * inR[i] * d;
    }
}

void cEfxRingModulator::setParameter(int index, int value)
{
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    switch (index)
    {
    case kSpeed:
        m_lfo.setFrequency(static_cast<float>(v));
        logParameter("EFX_PRM_RATE: (%d) %.02f Hz", v, static_cast<double>(v));
        break;
    case kIntensity:
        m_depth.setTarget(static_cast<float>(v / 100.0));
        logParameter("EFX_PRM_DEPTH: (%d) %d %%", v, v);
        break;
    default:
        break;
    }
}
