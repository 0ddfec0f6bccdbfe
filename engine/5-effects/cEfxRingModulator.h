#pragma once

#include "cEfxLfoGain.h"

// Effect type 20: both channels multiplied by one bipolar sine oscillator in the audio range and
// by the depth; no dry path. Parameters: 0 speed (v Hz), 1 intensity (depth v %). Audio thread.
class cEfxRingModulator : public cEfxLfoGain
{
public:
    enum Parameter
    {
        kSpeed = 0,
        kIntensity = 1
    };

    cEfxRingModulator();

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;
};
