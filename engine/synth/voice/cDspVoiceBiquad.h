#pragma once

#include "cDspVoiceRate.h"

// The voice's multi-mode biquad (transposed direct form II). New coefficients are
// reached by a linear glide over kRampSamples, so cutoff modulation does not zipper.
class cDspVoiceBiquad : public cDspVoiceRate
{
public:
    // Filter types; any other value passes the signal unchanged.
    enum Type
    {
        kThru = 0,
        kLowPass = 1,
        kHighPass = 2,
        kBandPass = 3,
        kNotch = 4,
        kAllPass = 5,
        kPeaking = 6,
        kLowShelf = 7,
        kHighShelf = 8
    };

    static constexpr int kRampSamples = 128;

    // Normalised by a0.
    struct Coefficients
    {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
    };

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
