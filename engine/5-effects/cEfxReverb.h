#pragma once

#include "cDspDCCut.h"
#include "cEfxReverbBase.h"

// Effect type 7: a stereo reverb on the mono sum of the input (DC cut, pre-delay up to 0.1 s,
// the engine's reverb network), its direct and crossed wet gains ramped, mixed with the full
// dry signal. Parameters 0..4: level, damping, room size, width, pre-delay. Audio thread.
class cEfxReverb : public cEfxReverbBase
{
public:
    static constexpr float kPreDelayRange = 0.1f; // seconds at "Pre-Delay" 100
    static constexpr float kMaxPreDelay = 0.101f; // seconds
    static constexpr float kWetFadeSeconds = 0.03f;
    static constexpr float kInputGain = 0.031496f;
    static constexpr float kDcCutFrequency = 30.0f; // Hz

    cEfxReverb();
    ~cEfxReverb() override = default;

    // Descriptor of parameter index, or null outside the table.
    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

    const cDspFade& getWet1Fade() const { return m_wet1Fade; }
    const cDspFade& getWet2Fade() const { return m_wet2Fade; }

private:
    void update() override;

    cDspDCCut m_dcCut;
    cDspFade m_wet1Fade;
    cDspFade m_wet2Fade;
};
