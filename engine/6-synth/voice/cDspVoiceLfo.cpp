/*
 * Generates a voice's slow modulation from one of six shapes behind a single front object. That
 * object keeps the settings and forwards calls to the selected shape, whose process waits out the
 * delay, then calls nextRaw and applies polarity and fade-in. Shapes that are not selected miss
 * setting changes, so a switch passes them all again.
 */
#include "cDspVoiceLfo.h"

#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
} // namespace

void cDspVoiceLfoTRI::reset()
{
    restartDelayAndFade();
    m_phase = 0.0f;
    // Turns the triangle upwards and takes up the latest frequency, which otherwise waits for the
    // next turn. The step starts at 0, so the triangle stands still until a reset.
    m_currentStep = m_stepSize;
}

void cDspVoiceLfoSAW::reset()
{
    restartDelayAndFade();
    m_phase.phase = 0.0f;
}

void cDspVoiceLfoSQUARE::reset()
{
    restartDelayAndFade();
    m_phase.phase = 0.0f;
}

void cDspVoiceLfoSINE::setFrequency(float hz)
{
    m_phaseStep = kPi * normalisedFrequency(hz);
}

void cDspVoiceLfoSINE::reset()
{
    restartDelayAndFade();
    m_phase = 0.0f;
}

float cDspVoiceLfoSINE::nextRaw()
{
    m_phase += m_phaseStep;
    if (m_phase > kTwoPi)
        m_phase -= kTwoPi;
    return std::sin(m_phase);
}

void cDspVoiceLfoSINEF::reset()
{
    restartDelayAndFade();
    m_phase = 0.0f;
}

float cDspVoiceLfoSINEF::nextRaw()
{
    m_phase += m_phaseStep;
    // A half-cycle spans a phase of 1: with a step of 0.2 from 0, the third step reaches 0.6,
    // wraps to -0.4 and flips the sign.
    if (m_phase > 0.5f)
    {
        ++m_halfCycles;
        m_phase -= 1.0f;
    }
    const float s = dspLfoFastSine(dspLfoParabola(m_phase));
    return (m_halfCycles & 1u) != 0 ? -s : s;
}

void cDspVoiceLfoNOISE::reset()
{
    restartDelayAndFade();
    m_value = 0.0f;
}

float cDspVoiceLfoNOISE::nextRaw()
{
    return dspLfoNoise(m_randomState);
}

cDspVoiceLfo::cDspVoiceLfo() : m_selected(&m_triangle)
{
    passSettingsToSelected();
}

void cDspVoiceLfo::setShape(int kind)
{
    if (kind == m_kind)
        return;
    // A kind out of range is stored too, so getShape returns it while the previous shape runs on.
    m_kind = kind;
    // Indexed by kind, so the order must follow the Kind enum.
    cDspVoiceLfoBase* const shapes[] = { &m_triangle, &m_saw, &m_square, &m_sineFast, &m_sine, &m_noise };
    if (kind >= kTriangle && kind <= kNoise)
        m_selected = shapes[kind];
    passSettingsToSelected();
}

void cDspVoiceLfo::setSampleRate(float rate)
{
    cDspVoiceRate::setSampleRate(rate);
    m_selected->setSampleRate(rate);
}

void cDspVoiceLfo::setFrequency(float hz)
{
    m_frequency = hz;
    m_selected->setFrequency(hz);
}

void cDspVoiceLfo::setDelay(float seconds)
{
    m_delay = seconds;
    m_selected->setDelay(seconds);
}

void cDspVoiceLfo::setFadeIn(float seconds)
{
    m_fadeIn = seconds;
    m_selected->setFadeIn(seconds);
}

void cDspVoiceLfo::setMode(bool bipolar)
{
    m_bipolar = bipolar;
    m_selected->setMode(bipolar);
}

void cDspVoiceLfo::passSettingsToSelected()
{
    // Rate first: the delay, fade-in and frequency are converted with it.
    m_selected->setSampleRate(m_sampleRate);
    m_selected->setMode(m_bipolar);
    m_selected->setFrequency(m_frequency);
    m_selected->setDelay(m_delay);
    m_selected->setFadeIn(m_fadeIn);
}
