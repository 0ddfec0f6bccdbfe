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

// frequency in Hz at the given sample rate, q (at least 0.01), gainDb for the peaking and shelf
// types. The normalised frequency is held in 0.0008..0.99812 of half the rate, where the
// bilinear design stays well-behaved; sin and cos come from the engine's table.
cDspBiquadCoefficients dspBiquadCoefficients(int type, float frequency, float q, float gainDb, float rate);

// The same design at a normalised frequency w (0..1 of half the rate, one table step per
// 1/8192), for callers that map and limit the frequency themselves (the effect filters).
cDspBiquadCoefficients dspBiquadCoefficientsAt(int type, float w, float q, float gainDb);
