#pragma once

#include "cDspBase.h"

#include <cstdint>

// trunc(seconds × rate) as an unsigned count: negative and NaN products give 0,
// products of 2^32 and more the largest count.
std::uint32_t dspVoiceSecondsToSteps(float seconds, float rate);

// Base of every per-voice DSP part: the rate it is stepped at and half of it, taken from
// the engine rate when built. The voice generator then gives its envelopes, LFOs and
// ramps the control rate (engine rate / 64).
class cDspVoiceRate : public cDspBase
{
public:
    std::uint32_t secondsToSteps(float seconds) const { return dspVoiceSecondsToSteps(seconds, m_sampleRate); }
};

// Per-step coefficient of a one-pole ramp that closes the distance to its target by
// about rangeDb in the given number of steps (8.6859 dB per neper); 1 for 0 steps.
inline float dspVoiceOnePoleCoefficient(float steps, float rangeDb)
{
    constexpr float kDbPerNeper = 8.6859f;
    return 1.0f / (steps / (rangeDb / kDbPerNeper) + 1.0f);
}
