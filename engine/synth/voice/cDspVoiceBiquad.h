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
