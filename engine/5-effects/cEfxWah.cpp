/*
 * Sweeps a pair of filters with one position per sample, summed from three sources: the LFO, the
 * manual value and a gated envelope. The mode picks the source by moving ramp targets, so a change
 * of mode cross-fades instead of jumping. The LFO and the envelope step run in every mode, and
 * process turns their sum into a frequency and Q for both channels before mixing wet and dry. Call
 * init first: it sets the range that the filters start from and the coefficients for the
 * detector's sample rate.
 */
#include "cEfxWah.h"

#include "cDspSmoothing.h"
#include "cDspTables.h"
#include "cEfxType.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kAmountRampSeconds = 0.018f;
constexpr float kBalanceRampSeconds = 0.03f;
constexpr float kReturnSeconds = 0.05f;
constexpr double kPeakScale = 1.414;    // the louder channel's level, as a peak
constexpr double kGateCloseRatio = 0.5; // 6 dB below the threshold
constexpr double kLfoHzPerStep = 0.05;
constexpr int kManualMaximum = 127;

// Amplitude, not power, hence the division by 20: -20 dB gives 0.1 and -12 dB about 0.251.
float decibelsToAmplitude(float db)
{
    return std::pow(10.0f, db / 20.0f);
}
} // namespace

cEfxWah::cEfxWah()
{
    setName("WAH");
}

const cEfxPrm* cEfxWah::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kWah, index);
}

void cEfxWah::init()
{
    m_mode = kLfoMode;
    m_lfoCurve = 0;
    // Must come before the filters are set up below, since frequencyAt and qAt read this range.
    setStartRange();
    m_lfoAmount.setTime(kAmountRampSeconds);
    m_lfoAmount.setTarget(1.0f);
    m_manualAmount.setTime(kAmountRampSeconds);
    m_manualAmount.setTarget(0.0f);
    m_manual = kManualMaximum;
    for (cDspStateVarFilter* filter : { &m_filterL, &m_filterR })
    {
        filter->setType(cDspStateVarFilter::kBandPass);
        filter->setFrequency(frequencyAt(0.0f), qAt(0.0f));
    }
    m_lfo.setShape(cDspLfo::kTri);
    m_lfo.setFrequency(1.0f);
    m_lfo.setPolarity(cDspLfo::kUnipolar);
    m_lfo.setPhase(0.0f);
    m_wet.setTarget(1.0f);
    m_dry.setTarget(0.0f);
    m_wet.setTime(kBalanceRampSeconds);
    m_dry.setTime(kBalanceRampSeconds);
    m_threshold = decibelsToAmplitude(-12.0f);
    m_envelopeAttack = dspSmoothingCoefficient(0.05f, m_detector.getSampleRate());
    m_envelopeRelease = dspSmoothingCoefficient(0.25f, m_detector.getSampleRate());
    m_envelopePosition = 0.0f;
    m_gateOpen = false;
    m_returnCoefficient = dspSmoothingCoefficient(kReturnSeconds, m_detector.getSampleRate());
    m_detector.setAttackTime(0.01f);
    m_detector.setReleaseTime(0.05f);
}

// Clears the running state only; the mode, the LFO curve, the manual value and the sweep range
// stay as they were set.
void cEfxWah::reset()
{
    m_filterL.reset();
    m_filterR.reset();
    m_lfo.reset();
    for (cDspFade* fade : { &m_wet, &m_dry, &m_lfoAmount, &m_manualAmount })
    {
        fade->setStartToTarget();
        fade->reset();
    }
    m_envelopePosition = 0.0f;
    m_gateOpen = false;
    m_detector.reset();
}

void cEfxWah::setFilterType(std::uint32_t type)
{
    m_filterL.setType(type);
    m_filterR.setType(type);
}

// At most one of the two amounts gets a target above zero. Envelope mode sets both to zero because
// stepEnvelope supplies its share directly.
void cEfxWah::updateMode()
{
    switch (m_mode)
    {
    case kLfoMode:
        m_manualAmount.setTarget(0.0f);
        m_lfoAmount.setTarget(1.0f);
        break;
    case kManualMode:
    {
        const auto position = static_cast<float>(static_cast<double>(m_manual) / kManualMaximum);
        // Squared, so the pedal moves the sweep more finely near the bottom: 64 gives 0.504, then
        // about 0.254, which is near 1008 Hz in the starting range, while 127 still reaches 1.
        m_manualAmount.setTarget(position * position);
        m_lfoAmount.setTarget(0.0f);
        break;
    }
    case kEnvelopeMode:
        m_manualAmount.setTarget(0.0f);
        m_lfoAmount.setTarget(0.0f);
        break;
    }
}

// The envelope decides only whether the gate is open; the position then glides towards 1 or 0 at
// the attack or release rate. How far the input exceeds the threshold does not change the end
// position.
float cEfxWah::stepEnvelope(float x, float y)
{
    float target = 0.0f;
    float coefficient = m_returnCoefficient;
    if (m_mode == kEnvelopeMode)
    {
        const auto peak = static_cast<float>(std::max(std::fabs(x), std::fabs(y)) * kPeakScale);
        const float envelope = m_detector.process(peak);
        // Two thresholds keep the gate from chattering: at -12 dB it opens above about 0.251 and
        // closes below about 0.126, and between them it keeps its state.
        if (!m_gateOpen && envelope > m_threshold)
            m_gateOpen = true;
        else if (m_gateOpen && envelope < m_threshold * kGateCloseRatio)
            m_gateOpen = false;
        target = m_gateOpen ? 1.0f : 0.0f;
        coefficient = m_gateOpen ? m_envelopeAttack : m_envelopeRelease;
    }
    else
    {
        // In the other modes the detector is fed silence and the gate held shut, so a later return
        // to envelope mode does not start from an old level. The position meanwhile glides to 0
        // with the return coefficient.
        m_detector.process(0.0f);
        m_gateOpen = false;
    }
    // One-pole step: with a coefficient of 0.1 and the gate open, the position goes from 0 to 0.1,
    // then 0.19.
    m_envelopePosition = static_cast<float>(m_envelopePosition + coefficient * (double(target) - m_envelopePosition));
    return m_envelopePosition;
}

void cEfxWah::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float x = inL[i];
        const float y = inR[i];
        float l = m_lfo.next();
        // The LFO is unipolar, so squaring stays within 0..1 and lingers near the low end: 0.5
        // becomes 0.25.
        if (m_lfoCurve == 1)
            l *= l;
        const float e = stepEnvelope(x, y);
        const float m = m_manualAmount.step();
        const float a = m_lfoAmount.step();
        // Held to 0..1: while the contributions cross-fade their sum can pass the ends, and
        // beyond them (with a falling sweep) the corner reaches 0 Hz, where the filter freezes.
        m_sweep = std::clamp(a * l + m + e, 0.0f, 1.0f);
        // The left filter is set and copied before either one processes, so both channels use the
        // same corner for this sample.
        m_filterL.setFrequency(frequencyAt(m_sweep), qAt(m_sweep));
        m_filterR.copyCoefficients(m_filterL);
        const float wL = m_filterL.process(x);
        const float wR = m_filterR.process(y);
        const float d = m_dry.step();
        const float w = m_wet.step();
        outL[i] = d * x + w * wL;
        outR[i] = d * y + w * wR;
    }
    m_filterL.settle();
    m_filterR.settle();
}

void cEfxWah::setParameter(int index, int value)
{
    // Handled before the parameter lookup, with a clamp of its own. Outside manual mode the value
    // is only stored, and it takes effect when that mode is chosen.
    if (index == kManualController)
    {
        m_manual = std::clamp(value, 0, kManualMaximum);
        updateMode();
        logParameter("EFX_PRM_MANUALCC: (%d) %d", m_manual, m_manual);
        return;
    }
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    if (setSweepParameter(index, v))
        return;
    switch (index)
    {
    case kMode:
        m_mode = static_cast<Mode>(v);
        updateMode();
        logParameter("EFX_PRM_MODE: (%d) %d", v, v);
        break;
    case kManual:
        m_manual = v;
        updateMode();
        logParameter("EFX_PRM_MANUAL: (%d) %d", v, v);
        break;
    case kLfoRate:
    {
        const auto hz = static_cast<float>(v * kLfoHzPerStep);
        m_lfo.setFrequency(hz);
        logParameter("EFX_PRM_LFO_RATE: (%d) %.02f Hz", v, hz);
        break;
    }
    case kLfoCurve:
        m_lfoCurve = v;
        break;
    case kBalance:
    {
        // Equal-power balance: 50 gives sin(pi/4), about 0.707, for both dry and wet, so their
        // squares add up to 1; 0 is fully dry and 100 fully wet.
        const double b = v / 100.0;
        m_dry.setTarget(std::sin(static_cast<float>((1.0 - b) * kDspPi / 2.0)));
        m_wet.setTarget(std::sin(static_cast<float>(b * kDspPi / 2.0)));
        logParameter("EFX_PRM_BALANCE: (%d) %d %%", v, v);
        break;
    }
    case kEnvThreshold:
        logParameter("EFX_PRM_ENV_THRESHOLD: (%d) %d dB", v, v);
        m_threshold = decibelsToAmplitude(static_cast<float>(v));
        break;
    case kEnvAttackTime:
    {
        const auto t = static_cast<float>(v / 1000.0);
        logParameter("EFX_PRM_ENV_ATTACK_TIME: (%d) %.03f sec", v, t);
        m_envelopeAttack = dspSmoothingCoefficient(t, m_detector.getSampleRate());
        break;
    }
    // Any index that getPrm accepts and no case above takes ends up here as the release time, so a
    // new parameter needs its own case.
    default:
    {
        const auto t = static_cast<float>(v / 1000.0);
        logParameter("EFX_PRM_ENV_RELEASE_TIME: (%d) %.03f sec", v, t);
        m_envelopeRelease = dspSmoothingCoefficient(t, m_detector.getSampleRate());
        break;
    }
    }
}
