#pragma once

// Cookbook (RBJ) biquad design shared by the voice filter and the effect filters.

// Filter types; any other value designs a pass-through.
enum cDspBiquadType : int
{
    kDspBiquadThru = 0,
    kDspBiquadLowPass = 1,
    kDspBiquadHighPass = 2,
    kDspBiquadBandPass = 3, // 0 dB peak gain
    kDspBiquadNotch = 4,
    kDspBiquadAllPass = 5,
    kDspBiquadPeaking = 6,
    kDspBiquadLowShelf = 7,
    kDspBiquadHighShelf = 8
};

// Normalised by a0: y = b0·x + b1·x1 + b2·x2 - a1·y1 - a2·y2.
struct cDspBiquadCoefficients
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
};

// Per-sample steps of a linear glide from current to target.
inline cDspBiquadCoefficients dspBiquadSteps(const cDspBiquadCoefficients& target,
                                             const cDspBiquadCoefficients& current, float perSample)
{
    return { (target.b0 - current.b0) * perSample, (target.b1 - current.b1) * perSample,
             (target.b2 - current.b2) * perSample, (target.a1 - current.a1) * perSample,
             (target.a2 - current.a2) * perSample };
}

// One glide step: current adds step.
inline void dspAddStep(cDspBiquadCoefficients& current, const cDspBiquadCoefficients& step)
{
    current.b0 += step.b0;
    current.b1 += step.b1;
    current.b2 += step.b2;
    current.a1 += step.a1;
    current.a2 += step.a2;
}

// frequency in Hz at the given sample rate, q (at least 0.01), gainDb for the peaking and shelf
// types. The normalised frequency is held in 0.0008..0.99812 of half the rate, where the
// bilinear design stays well-behaved; sin and cos come from the engine's table.
cDspBiquadCoefficients dspBiquadCoefficients(int type, float frequency, float q, float gainDb, float rate);

// The same design at a normalised frequency w (0..1 of half the rate, one table step per
// 1/8192), for callers that map and limit the frequency themselves (the effect filters).
cDspBiquadCoefficients dspBiquadCoefficientsAt(int type, float w, float q, float gainDb);
