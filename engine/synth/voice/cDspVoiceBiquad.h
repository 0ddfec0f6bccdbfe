#pragma once

#include "cDspBiquadDesign.h"
#include "cDspVoiceRate.h"

// The voice's multi-mode biquad (transposed direct form II). New coefficients are
// reached by a linear glide over kRampSamples, so cutoff modulation does not zipper.
class cDspVoiceBiquad : public cDspVoiceRate
{
public:
    // Filter types; any other value passes the signal unchanged.
    enum Type
    {
        kThru = kDspBiquadThru,
        kLowPass = kDspBiquadLowPass,
        kHighPass = kDspBiquadHighPass,
        kBandPass = kDspBiquadBandPass,
        kNotch = kDspBiquadNotch,
        kAllPass = kDspBiquadAllPass,
        kPeaking = kDspBiquadPeaking,
        kLowShelf = kDspBiquadLowShelf,
        kHighShelf = kDspBiquadHighShelf
    };

    static constexpr int kRampSamples = 128;

    using Coefficients = cDspBiquadCoefficients;

    cDspVoiceBiquad();

    // frequency in Hz, gainDb for the peaking and shelf types.
    void setCoefficients(int type, float frequency, float q, float gainDb);

    // The targets become the current set, the state is cleared and no ramp runs
    // (a voice's first block, so it does not glide in from the previous note).
    void jumpToTargets();

    // Q of the low-pass whose resonance peak is about resonanceDb (negative acts as 0 dB).
    static float resonanceToQ(float resonanceDb);

    // The filter's coefficients and state held in locals for a run of samples, so that a
    // caller's loop can filter each sample as it makes it; commit() stores them back.
    class cRun
    {
    public:
        explicit cRun(cDspVoiceBiquad& filter)
            : m_filter(filter), m_k(filter.m_current), m_carry(filter.m_z1), m_feedback(0.0f), m_z2(filter.m_z2),
              m_ramp(filter.m_rampCounter)
        {}

        // Transposed direct form II with its first state split as z1 = m_carry − m_feedback:
        // the one step from one output to the next is then a multiply and a subtraction.
        float process(float x)
        {
            if (m_ramp > 0)
                glide();
            const float y = (m_k.b0 * x + m_carry) - m_feedback;
            m_carry = m_k.b1 * x + m_z2;
            m_feedback = m_k.a1 * y;
            m_z2 = m_k.b2 * x - m_k.a2 * y;
            return y;
        }

        void commit()
        {
            m_filter.m_current = m_k;
            m_filter.m_z1 = m_carry - m_feedback;
            m_filter.m_z2 = m_z2;
            m_filter.m_rampCounter = m_ramp;
        }

    private:
        void glide()
        {
            if (--m_ramp == 0)
            {
                // The last step lands on the targets exactly, free of accumulated rounding.
                m_k = m_filter.m_target;
                return;
            }
            dspAddStep(m_k, m_filter.m_increment);
        }

        cDspVoiceBiquad& m_filter;
        Coefficients m_k;
        float m_carry;
        float m_feedback;
        float m_z2;
        int m_ramp;
    };

    // In place: n samples through the filter, the coefficients gliding while a ramp runs.
    void processBlock(float* samples, int n);

    float process(float x)
    {
        processBlock(&x, 1);
        return x;
    }

    const Coefficients& getTargetCoefficients() const { return m_target; }
    const Coefficients& getCurrentCoefficients() const { return m_current; }
    int getRampCounter() const { return m_rampCounter; }

private:
    Coefficients m_target;
    float m_z1 = 0.0f;
    float m_z2 = 0.0f;
    Coefficients m_current;
    Coefficients m_increment;
    int m_rampCounter = 0;
};
