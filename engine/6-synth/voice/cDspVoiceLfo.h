#pragma once

#include "cDspLfoCore.h"
#include "cDspVoiceRate.h"

#include <cstdint>

// Interface of a voice LFO, stepped once per control step (64-frame block).
// Values are -1..1 (bipolar) or 0..1 (unipolar).
class cDspVoiceLfoBase : public cDspVoiceRate
{
public:
    virtual void setFrequency(float hz) = 0;
    virtual void setDelay(float seconds) = 0;
    virtual void setFadeIn(float seconds) = 0;
    virtual void setMode(bool bipolar) = 0;
    virtual void reset() = 0;
    virtual float getValue() const = 0;
    virtual void process(float& out) = 0;
};

// What every shape shares: the delay (0 out), the polarity and the fade-in ramp.
// Shape supplies nextRaw(), the next -1..1 value, called only once the delay has passed.
template <class Shape>
class cDspVoiceLfoShape : public cDspVoiceLfoBase
{
public:
    void setDelay(float seconds) override { m_delay = secondsToSteps(seconds); }

    void setFadeIn(float seconds) override
    {
        const std::uint32_t steps = secondsToSteps(seconds);
        m_fadeStep = steps == 0 ? 1.0f : 1.0f / static_cast<float>(steps);
    }

    void setMode(bool bipolar) override { m_bipolar = bipolar; }

    float getValue() const override { return m_counter < m_delay ? 0.0f : m_value; }

    void process(float& out) override
    {
        const std::uint32_t c = m_counter++;
        if (c < m_delay)
        {
            out = 0.0f;
            return;
        }
        float raw = static_cast<Shape*>(this)->nextRaw();
        if (!m_bipolar)
            raw = dspLfoUnipolar(raw);
        if (m_fadeLevel < 1.0f)
        {
            m_fadeLevel += m_fadeStep;
            if (m_fadeLevel > 1.0f)
                m_fadeLevel = 1.0f;
        }
        raw *= m_fadeLevel;
        m_value = raw;
        out = raw;
    }

protected:
    // Counter and fade level back to 0; the shape resets its own phase.
    void restartDelayAndFade()
    {
        m_counter = 0;
        m_fadeLevel = 0.0f;
    }

    // min(hz, half rate) / half rate: limited to half the control rate.
    float normalisedFrequency(float hz) const
    {
        return (hz < m_halfSampleRate ? hz : m_halfSampleRate) / m_halfSampleRate;
    }

    float m_value = 0.0f;
    std::uint32_t m_counter = 0;
    std::uint32_t m_delay = 0;
    float m_fadeLevel = 0.0f;
    float m_fadeStep = 1.0f;
    bool m_bipolar = true;
};

// Triangle, starting upwards from 0.
class cDspVoiceLfoTRI : public cDspVoiceLfoShape<cDspVoiceLfoTRI>
{
public:
    void setFrequency(float hz) override { m_stepSize = 2.0f * normalisedFrequency(hz); }
    void reset() override;
    float nextRaw()
    {
        m_phase += m_currentStep;
        if (m_phase > 1.0f)
        {
            m_currentStep = -m_stepSize;
            m_phase = 2.0f - m_phase;
        }
        if (m_phase < -1.0f)
        {
            m_currentStep = m_stepSize;
            m_phase = -2.0f - m_phase;
        }
        return m_phase;
    }

private:
    float m_phase = 0.0f;
    float m_currentStep = 0.0f;
    float m_stepSize = 0.0f;
};

// Rising saw.
class cDspVoiceLfoSAW : public cDspVoiceLfoShape<cDspVoiceLfoSAW>
{
public:
    void setFrequency(float hz) override { m_phase.step = normalisedFrequency(hz); }
    void reset() override;
    float nextRaw() { return m_phase.advance(); }

private:
    cDspLfoPhase m_phase;
};

// Square: +1 while the saw's phase is 0 or above, else -1.
class cDspVoiceLfoSQUARE : public cDspVoiceLfoShape<cDspVoiceLfoSQUARE>
{
public:
    void setFrequency(float hz) override { m_phase.step = normalisedFrequency(hz); }
    void reset() override;
    float nextRaw() { return dspLfoSquare(m_phase.advance()); }

private:
    cDspLfoPhase m_phase;
};

class cDspVoiceLfoSINE : public cDspVoiceLfoShape<cDspVoiceLfoSINE>
{
public:
    void setFrequency(float hz) override;
    void reset() override;
    float nextRaw();

private:
    float m_phase = 0.0f;
    float m_phaseStep = 0.0f;
};

// Sine by a parabolic approximation of each half-cycle, sign flipped every other half-cycle.
class cDspVoiceLfoSINEF : public cDspVoiceLfoShape<cDspVoiceLfoSINEF>
{
public:
    void setFrequency(float hz) override { m_phaseStep = normalisedFrequency(hz); }
    // The half-cycle count runs on across resets.
    void reset() override;
    float nextRaw();

private:
    float m_phase = 0.0f;
    std::uint32_t m_halfCycles = 0;
    float m_phaseStep = 0.0f;
};

// A new random value at every step; the frequency is ignored.
class cDspVoiceLfoNOISE : public cDspVoiceLfoShape<cDspVoiceLfoNOISE>
{
public:
    void setFrequency(float /*hz*/) override {}
    // The random sequence runs on across resets.
    void reset() override;
    float nextRaw();

private:
    std::uint32_t m_randomState = 1;
};

// The LFO a voice uses: one of six shapes, selected by kind, with the settings kept
// here so that a newly selected shape takes them over.
class cDspVoiceLfo final : public cDspVoiceLfoBase
{
public:
    enum Kind
    {
        kTriangle = 0,
        kSaw = 1,
        kSquare = 2,
        kSineFast = 3,
        kSine = 4,
        kNoise = 5
    };

    cDspVoiceLfo();

    // Another value than 0..5 keeps the previous shape; the new shape is not reset.
    void setShape(int kind);
    int getShape() const { return m_kind; }

    void setSampleRate(float rate) override;
    void setFrequency(float hz) override;
    void setDelay(float seconds) override;
    void setFadeIn(float seconds) override;
    void setMode(bool bipolar) override;
    void reset() override { m_selected->reset(); }
    float getValue() const override { return m_selected->getValue(); }
    void process(float& out) override { m_selected->process(out); }

private:
    void passSettingsToSelected();

    int m_kind = kTriangle;
    bool m_bipolar = true;
    float m_frequency = 1.0f;
    float m_delay = 0.0f;
    float m_fadeIn = 0.0f;
    cDspVoiceLfoTRI m_triangle;
    cDspVoiceLfoSAW m_saw;
    cDspVoiceLfoSQUARE m_square;
    cDspVoiceLfoSINEF m_sineFast;
    cDspVoiceLfoSINE m_sine;
    cDspVoiceLfoNOISE m_noise;
    cDspVoiceLfoBase* m_selected;
};
