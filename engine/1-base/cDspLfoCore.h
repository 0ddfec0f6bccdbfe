#pragma once

#include <cmath>
#include <cstdint>

// Shape cores of the LFOs, shared by the effects' per-sample LFOs and the voices'
// per-block LFOs. Each core maps a phase or a state to a -1..1 value.

// A phase that runs over -1..1 once per period: step = f / (rate/2).
struct cDspLfoPhase
{
    float phase = 0.0f;
    float step = 0.0f;

    float advance()
    {
        phase += step;
        if (phase > 1.0f)
            phase -= 2.0f;
        return phase;
    }
};

// -1..1 to 0..1.
inline float dspLfoUnipolar(float value)
{
    return value * 0.5f + 0.5f;
}

// +1 from phase 0 on, -1 before it.
inline float dspLfoSquare(float phase)
{
    return phase >= 0.0f ? 1.0f : -1.0f;
}

// 4p(1 - |p|), an approximation of sin(π·p) for p in -1..1.
inline float dspLfoParabola(float p)
{
    const double x = p;
    return static_cast<float>(x >= 0.0 ? 4.0 * x - 4.0 * x * x : 4.0 * x * x + 4.0 * x);
}

// The parabola bent towards the sine by one refinement step (0.225).
inline float dspLfoFastSine(float parabola)
{
    constexpr float kRefinement = 0.225f;
    return kRefinement * (parabola * std::fabs(parabola) - parabola) + parabola;
}

// Park-Miller step of a state that wraps modulo 2^32; the state read as signed, scaled to -1..1.
inline float dspLfoNoise(std::uint32_t& state)
{
    constexpr std::uint32_t kMultiplier = 16807u;
    constexpr double kScale = 4.656613e-10;
    state *= kMultiplier;
    return static_cast<float>(static_cast<std::int32_t>(state) * kScale);
}
