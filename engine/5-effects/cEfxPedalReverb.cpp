/*
 * Feeds the mono sum of both inputs through a high-pass into the shared tank and adds the dry
 * input to the tank's output. setPedalLevel turns one level into targets for two ramps, and
 * process steps both once per frame: the short gate on the way into the tank and the slower pedal
 * ramp on the way out. init sizes the tank first and then passes the start settings through
 * setParameter, which offers each index to the base class before handling it here.
 */
#include "cEfxPedalReverb.h"

#include "cEfxType.h"

namespace
{
constexpr float kHighPassQ = 0.707f;
constexpr double kHighPassRange = 600.0; // Hz above the lowest corner
constexpr double kLowestCorner = 20.0;   // Hz
constexpr double kLevelScale = 127.0;
constexpr float kInputGain = 0.0015f;

// The start settings, passed in (and logged) in this order.
constexpr int kStartSettings[][2] = { { 0, 105 }, { 1, 127 }, { 2, 105 }, { 3, 127 },
                                      { 5, 127 }, { 6, 2 },   { 4, 0 },   { 7, 12 } };
} // namespace

cEfxPedalReverb::cEfxPedalReverb() : cEfxReverbBase(cEfxType::kPedalReverb, kPreDelayRange)
{
    setName("PEDAL REVERB");
}

const cEfxPrm* cEfxPedalReverb::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kPedalReverb, index);
}

void cEfxPedalReverb::init()
{
    setupTank(kMaxPreDelay);
    m_highPass.setFilter(cDspBiquadFilter::kHighPass, 30.0f, kHighPassQ, 0.0f);
    m_pedal.setTime(kPedalSeconds);
    m_pedal.setStartValue(0.0f);
    m_gate.setTime(kGateSeconds);
    m_gate.setStartValue(0.0f);
    setStartValues();
    m_inputGain = kInputGain;
    m_highPass.setFilter(cDspBiquadFilter::kHighPass, 20.0f, kHighPassQ, 0.0f);
    m_pedal.setTarget(0.0f);
    m_gate.setTarget(0.0f);
    // Indices 8 and 9 are not in the list, so the pedal and gate targets stay at 0 after init. The
    // input gain set above is replaced: setting 6 at 2 gives 2 / 127 × 0.1, about 0.00157.
    for (const auto& setting : kStartSettings)
        setParameter(setting[0], setting[1]);
}

void cEfxPedalReverb::reset()
{
    clearTank();
    m_highPass.reset();
    m_pedal.reset();
    m_gate.reset();
}

void cEfxPedalReverb::setHighPassFrequency(double x)
{
    // x = 0.5 gives 0.5 × 600 + 20 = 320 Hz.
    const auto hz = static_cast<float>(x * kHighPassRange + kLowestCorner);
    m_highPass.setFilter(cDspBiquadFilter::kHighPass, hz, kHighPassQ, 0.0f);
}

void cEfxPedalReverb::setPedalLevel(float x)
{
    m_pedal.setTarget(x);
    // The comparison is strict. Value 1 gives 1 / 127 = 0.00787, just above 1 / 128, so it already
    // opens the gate, while 0 closes it.
    m_gate.setTarget(x > kGateFloor ? 1.0f : 0.0f);
}

void cEfxPedalReverb::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float gate = m_gate.step();
        const float x = (inL[i] + inR[i]) * m_inputGain;
        float left;
        float right;
        // The gate acts between the pre-delay and the network, so closing it stops new sound while
        // the network's tail rings on under the slower pedal ramp.
        runTank(m_highPass.process(x), gate, left, right);
        const float pedal = m_pedal.step();
        const float dryL = m_dryGain * inL[i];
        const float dryR = m_dryGain * inR[i];
        outL[i] = (m_wet2 * right + m_wet1 * left) * pedal + dryL;
        outR[i] = (m_wet1 * right + m_wet2 * left) * pedal + dryR;
    }
    m_highPass.settle();
}

void cEfxPedalReverb::setParameter(int index, int value)
{
    if (setTankParameter(index, value))
        return;
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    const double q = v / kLevelScale;
    switch (index)
    {
    case kDry:
        m_dryGain = static_cast<float>(q);
        logParameter("EFX_PRM_DRY: (%d) %d", v, v);
        break;
    case kGain:
        m_inputGain = static_cast<float>(q * 0.1);
        logParameter("EFX_PRM_GAIN: (%d) %d", v, v);
        break;
    case kHpFrequency:
        setHighPassFrequency(q);
        logParameter("EFX_PRM_HPFREQ: (%d) %d", v, v);
        break;
    case kPedalSwitch:
        logParameter("EFX_PRM_PEDALSW: (%d) %d", v, v);
        setPedalLevel(v != 0 ? 1.0f : 0.0f);
        break;
    // Index 9 lands here. The switch and the level write the same two ramp targets, so the later
    // call wins.
    default:
        setPedalLevel(static_cast<float>(q));
        logParameter("EFX_PRM_PEDALSWLEVEL: (%d) %d", v, v);
        break;
    }
}
