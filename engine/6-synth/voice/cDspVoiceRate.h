#pragma once

#include "cDspBase.h"

#include <cstdint>

// Base of every per-voice DSP part: the rate it is stepped at and half of it, taken from
// the engine rate when built. The voice generator then gives its envelopes, LFOs and
// ramps the control rate (engine rate / 64).
class cDspVoiceRate : public cDspBase
{
public:
    std::uint32_t secondsToSteps(float seconds) const { return dspSecondsToSteps(seconds, m_sampleRate); }
};
