#pragma once

#include <cstdint>

// The one-pole ramps every smoother, fade and envelope stage of the engine is built from.

// Decibels of the remaining distance that one smoothing time covers.
constexpr float kDspSmoothingRangeDb = 43.8f;
// Decibels per neper, as the ramps have always rounded it.
constexpr double kDspDecibelsPerNeper = 8.6859;

// trunc(seconds × rate) as an unsigned count: negative and NaN products give 0,
// products of 2^32 and more the largest count.
std::uint32_t dspSecondsToSteps(float seconds, float rate);

// Per-step coefficient of a one-pole ramp that closes the distance to its target by rangeDb
// in the given number of steps; 1 for 0 steps. Evaluated in T: float for the voice's ramps,
// double for the fades and the effects' smoothers.
template <typename T>
T dspOnePoleCoefficient(T steps, T rangeDb)
{
    return T(1) / (steps / (rangeDb / static_cast<T>(kDspDecibelsPerNeper)) + T(1));
}

// Coefficient of an effect smoother that loses rangeDb of the remaining distance in
// (int)(seconds × rate) steps; 1 (immediate) for a time under one step.
float dspSmoothingCoefficient(float seconds, float rate, float rangeDb = kDspSmoothingRangeDb);
