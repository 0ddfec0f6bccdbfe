/*
 * Generates the low-frequency waveforms: the accumulator shapes advance a phase, add an offset and
 * shape the result, while the noise shape draws from a random state. cDspLfo keeps the current
 * settings and forwards calls to the selected waveform alone. The other waveforms miss those
 * changes, so applyShape hands over the stored settings whenever the shape changes.
 */
#include "cDspLfo.h"

#include "cDspLfoCore.h"
#include "cDspTables.h"
#include "cLog.h"

#include <cmath>

namespace
{
constexpr double kHalfPi = kDspPi / 2.0;
constexpr double kTwoPi = kDspPi * 2.0;

float clampAngle(float angle)
{
    const double a = angle;
    return static_cast<float>(a < -kDspPi ? -kDspPi : (a > kDspPi ? kDspPi : a));
}
} // namespace

void cDspLfoAccumulator::setPolarity(std::uint32_t polarity)
{
    m_polarity = polarity;
}

void cDspLfoAccumulator::setFrequency(float hz)
{
    // The accumulator spans 2 per period: an increment of f / (rate/2) gives rate/f samples.
    const float f = hz > 0.0f ? (hz < m_halfSampleRate ? hz : m_halfSampleRate) : 0.0f;
    m_phase.step = f / m_halfSampleRate;
}

void cDspLfoAccumulator::setPhase(float angle)
{
    // Maps -π..π monotonically onto the accumulator range -1..1 (−π/2 → −0.5, π/2 → 0.5).
    const float a = clampAngle(angle);
    const float half = std::sin(a) / 2.0f;
    // Past a quarter turn the sine falls again, so the result is mirrored to keep rising: 3π/4 has
    // a half sine of about 0.354 and gives an offset of 0.646.
    if (a > kHalfPi)
        m_phaseOffset = 1.0f - half;
    else if (a < -kHalfPi)
        m_phaseOffset = -1.0f - half;
    else
        m_phaseOffset = half;
}

void cDspLfoAccumulator::reset()
{
    // The phase offset survives, so the restarted wave still begins at the angle set by setPhase.
    m_phase.phase = 0.0f;
}

float cDspLfoAccumulator::stepPhase()
{
    const float phase = m_phase.advance();
    if (m_phaseOffset == 0.0f)
        return phase;
    // Phase and offset each lie in -1..1, so one correction of 2 is enough: 0.8 + 0.5 = 1.3
    // becomes -0.7.
    double p = static_cast<double>(phase) + m_phaseOffset;
    if (p > 1.0)
        p -= 2.0;
    else if (p < -1.0)
        p += 2.0;
    return static_cast<float>(p);
}

void cDspLfoSaw::process(float* out)
{
    const float v = stepPhase();
    *out = isUnipolar() ? dspLfoUnipolar(v) : v;
}

void cDspLfoTri::process(float* out)
{
    // The absolute value folds the ramp into a triangle: phase -0.5 gives 0.5 unipolar and 0
    // bipolar.
    const float a = std::fabs(stepPhase());
    *out = m_polarity != kBipolar ? a : 2.0f * a - 1.0f;
}

void cDspLfoSquare::process(float* out)
{
    const float v = dspLfoSquare(stepPhase());
    *out = isUnipolar() ? dspLfoUnipolar(v) : v;
}

void cDspLfoFastSine::process(float* out)
{
    const float v = dspLfoFastSine(dspLfoParabola(stepPhase()));
    *out = isUnipolar() ? dspLfoUnipolar(v) : v;
}

void cDspLfoSuperFastSine::process(float* out)
{
    const float v = dspLfoParabola(stepPhase());
    *out = isUnipolar() ? dspLfoUnipolar(v) : v;
}

void cDspLfoSmoothSine::process(float* out)
{
    const double a = std::fabs(stepPhase());
    // The slope is zero at a = 0 and a = 1, which rounds both turning points; a = 0.25 gives
    // 0.15625.
    const float s = static_cast<float>((3.0 - 2.0 * a) * a * a);
    *out = m_polarity != kBipolar ? s : 2.0f * s - 1.0f;
}

void cDspLfoSine::setFrequency(float hz)
{
    const float f = hz > 0.0f ? (hz < m_halfSampleRate ? hz : m_halfSampleRate) : 0.0f;
    m_phase.step = static_cast<float>(kDspPi * f / m_halfSampleRate);
}

void cDspLfoSine::setPhase(float angle)
{
    // Used as radians without folding, since the sine accepts a sum outside one period.
    m_phaseOffset = clampAngle(angle);
}

void cDspLfoSine::process(float* out)
{
    // Over 0..2π here, so it does not use the -1..1 wrap.
    m_phase.phase += m_phase.step;
    // Subtracting the period keeps the overshoot, so the pitch does not drift as it would with a
    // jump to 0.
    if (static_cast<double>(m_phase.phase) > kTwoPi)
        m_phase.phase = static_cast<float>(m_phase.phase - kTwoPi);
    const float v = std::sin(m_phase.phase + m_phaseOffset);
    *out = isUnipolar() ? dspLfoUnipolar(v) : v;
}

void cDspLfoNoise::reset()
{
    // Seeding from the clock means a reset does not replay a fixed sequence.
    m_state = static_cast<std::uint32_t>(cCurTime::getMilliseconds());
}

void cDspLfoNoise::process(float* out)
{
    *out = dspLfoNoise(m_state);
}

cDspLfo::cDspLfo()
{
    // Must run here: m_selected is null until then, and the forwarding methods use it unchecked.
    applyShape();
}

cDspLfoBase* cDspLfo::waveform(int shape)
{
    switch (shape)
    {
    case kSaw:
        return &m_saw;
    case kTri:
        return &m_tri;
    case kSquare:
        return &m_square;
    case kSine:
        return &m_sine;
    case kFastSine:
        return &m_fastSine;
    case kSuperFastSine:
        return &m_superFastSine;
    case kNoise:
        return &m_noise;
    case kSmoothSine:
        return &m_smoothSine;
    default:
        // Tells applyShape to leave the selected waveform in place.
        return nullptr;
    }
}

void cDspLfo::setShape(int shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    // The new waveform is not reset, so an accumulator shape resumes from the phase it last held.
    applyShape();
}

void cDspLfo::applyShape()
{
    if (cDspLfoBase* selected = waveform(m_shape))
        m_selected = selected;
    // The frequency goes before the rate: the waveform keeps an increment computed with its own rate.
    setPolarity(m_polarity);
    setFrequency(m_frequency);
    setPhase(m_phase);
    setSampleRate(m_sampleRate);
}

void cDspLfo::setSampleRate(float rate)
{
    cDspBase::setSampleRate(rate);
    m_selected->setSampleRate(rate);
}

void cDspLfo::setPolarity(std::uint32_t polarity)
{
    m_polarity = polarity;
    m_selected->setPolarity(polarity);
}

void cDspLfo::setFrequency(float hz)
{
    m_frequency = hz;
    m_selected->setFrequency(hz);
}

void cDspLfo::setPhase(float angle)
{
    m_phase = angle;
    m_selected->setPhase(angle);
}

void cDspLfo::reset()
{
    m_selected->reset();
}

void cDspLfo::process(float* out)
{
    m_selected->process(out);
}
