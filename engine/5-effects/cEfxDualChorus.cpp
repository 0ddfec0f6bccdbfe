/*
 * Two stereo choruses driven by one parameter set, wired in series or in parallel. setParameter
 * clamps a value through the table row of the effect type, then hands it to one chorus or, for the
 * balance, turns it into dry and wet gains that the subclass spreads over the lines in
 * applyBalance. process differs only in what feeds chorus 2 and in how the outputs combine.
 */
#include "cEfxDualChorus.h"

#include "cEfxModulation.h"
#include "cEfxType.h"

cEfxDualChorus::cEfxDualChorus(int type, const char* name) : m_type(type)
{
    setName(name);
}

void cEfxDualChorus::init()
{
    // The parameter defaults, with dry and wet at 0.707.
    m_chorus1.init(kEfxChorusStart);
    m_chorus2.init(kEfxChorusStart);
}

void cEfxDualChorus::reset()
{
    m_chorus1.reset();
    m_chorus2.reset();
}

void cEfxDualChorus::setParameter(int index, int value)
{
    const cEfxPrm* prm = cEfxType::getPrm(m_type, index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    // The balance must be taken out first: index 10 would otherwise reach chorus 2 as parameter 5,
    // which the switch ignores.
    if (index == kBalance)
    {
        const cEfxBalance balance = efxBalance(v);
        applyBalance(balance.dry, balance.wet);
        logParameter("EFX_PRM_BALANCE: (%d) %d %%", v, v);
        return;
    }
    // Indices 5 to 9 reuse the enum of chorus 1 after subtracting 5, so index 7 becomes 2, the
    // feedback of chorus 2. The suffix tells the two apart in the log.
    if (index < kChorusParameters)
        setChorusParameter(m_chorus1, index, v, "1");
    else
        setChorusParameter(m_chorus2, index - kChorusParameters, v, "2");
}

void cEfxDualChorus::setChorusParameter(cEfxModDelayPair& chorus, int parameter, int v, const char* suffix)
{
    switch (parameter)
    {
    case kRate:
        chorus.setRate(v, suffix);
        break;
    case kIntensity:
        chorus.setDepth(v, cEfxModDelayPair::kChorusDepthSeconds, suffix);
        break;
    case kFeedback:
        chorus.setFeedback(v, suffix);
        break;
    case kPreDelay:
        chorus.setPreDelay(v, suffix);
        break;
    case kPhase:
        chorus.setPhase(v, suffix);
        break;
    default:
        break;
    }
}

cEfxSerialChorus::cEfxSerialChorus() : cEfxDualChorus(cEfxType::kSerialChorus, "SERIAL CHORUS")
{}

const cEfxPrm* cEfxSerialChorus::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kSerialChorus, index);
}

void cEfxSerialChorus::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        float left;
        float right;
        m_chorus1.process(inL[i], inR[i], left, right);
        m_chorus2.process(left, right, outL[i], outR[i]);
    }
}

void cEfxSerialChorus::applyBalance(float dry, float wet)
{
    // The dry signal passes both dry gains in turn, so at balance 50 it leaves at 0.7071 × 0.7071
    // = 0.5.
    m_chorus1.setLevels(dry, wet);
    m_chorus2.setLevels(dry, wet);
}

cEfxMultiChorus::cEfxMultiChorus() : cEfxDualChorus(cEfxType::kMultiChorus, "STEREO CHORUS")
{}

const cEfxPrm* cEfxMultiChorus::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kMultiChorus, index);
}

void cEfxMultiChorus::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        float left1;
        float right1;
        float left2;
        float right2;
        // Both inputs are read before either output is written, so the output buffers may be the
        // input buffers.
        const float left = inL[i];
        const float right = inR[i];
        m_chorus1.process(left, right, left1, right1);
        m_chorus2.process(left, right, left2, right2);
        outL[i] = left1 + left2;
        outR[i] = right1 + right2;
    }
}

void cEfxMultiChorus::applyBalance(float dry, float wet)
{
    m_chorus1.setLevels(dry, wet);
    m_chorus2.setLevels(0.0f, wet);
}
