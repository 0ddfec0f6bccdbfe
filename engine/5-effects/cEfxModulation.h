#pragma once

#include "cDspTables.h"

// Unit conversions shared by the modulation effect types (integer parameter units to DSP units).

// LFO rates step in 0.05 Hz.
inline float efxLfoRate(int v)
{
    return static_cast<float>(v * 0.05);
}

// Phases step in 10 degrees; the LFOs take radians.
inline float efxPhaseRadians(int v)
{
    return static_cast<float>(v * 10 * kDspPi / 180.0);
}

// Feedback steps in 0.02.
inline float efxFeedbackGain(int v)
{
    return static_cast<float>(v * 0.02);
}

// 1 - product: a gain that dips by the depth-weighted LFO value (the product formed in float).
inline float efxDipGain(float product)
{
    return static_cast<float>(1.0 - static_cast<double>(product));
}

// Equal-power dry/wet balance of a 0..100 value: 50 gives 0.7071 for both.
struct cEfxBalance
{
    float dry;
    float wet;
};

cEfxBalance efxBalance(int v);
