#pragma once

#include "cEfxLfoGain.h"
#include "cEfxModDelayPair.h"

// Effect type 22, the organ tremulant: an amplitude wobble around unity and a light pitch
// vibrato at one rate, faded in and out over half a second by its switch. Parameters:
// 0 switch, 1 speed (v × 0.05 Hz), 2 tremolo intensity (v %), 3 vibrato intensity
// (v × 0.01 ms of depth). Audio thread.
class cEfxTremulant : public cEfxLfoGain
{
public:
    enum Parameter
    {
        kSwitch = 0,
        kSpeed = 1,
        kTremoloIntensity = 2,
        kVibratoIntensity = 3
    };

    cEfxTremulant();

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

    // Wobble ramps to full (on) or none (off); the vibrato cross-fades on or off.
    void setSwitch(bool on);

private:
    cDspFade m_switch;
    cEfxModDelayPair m_vibrato;
};
