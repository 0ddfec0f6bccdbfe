#pragma once

#include "cDspBiquadFilter.h"
#include "cEfxReverbBase.h"

// Effect type 21: the reverb that the sustain pedal opens. A high-pass and an input gain in
// front of the tank, a pre-delay up to 0.8 s; the pedal level's gate cuts the tank's input
// when the level is (nearly) zero and its slower ramp scales the tank's output, while the dry
// signal passes at its own level. Made only by a direct create (hosts choose types 0 to 17).
// Audio thread.
class cEfxPedalReverb : public cEfxReverbBase
{
public:
    enum Parameter
    {
        kDry = 5,         // v / 127
        kGain = 6,        // input gain v / 127 × 0.1
        kHpFrequency = 7, // v / 127 × 600 + 20 Hz
        kPedalSwitch = 8, // on: pedal level 1, off: 0
        kPedalLevel = 9   // v / 127
    };

    static constexpr float kPreDelayRange = 0.8f; // seconds at "Pre-Delay" 100
    static constexpr float kMaxPreDelay = 0.801f; // seconds
    static constexpr float kPedalSeconds = 0.75f;
    static constexpr float kGateSeconds = 0.2f;
    // Pedal levels up to this keep the gate closed.
    static constexpr float kGateFloor = 0.0078125f; // 1/128

    cEfxPedalReverb();
    ~cEfxPedalReverb() override = default;

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

    // x 0..1 of the high-pass range.
    void setHighPassFrequency(double x);
    // Pedal ramp target x; the gate opens above kGateFloor.
    void setPedalLevel(float x);

    const cDspFade& getPedalRamp() const { return m_pedal; }
    const cDspFade& getGateRamp() const { return m_gate; }
    const cDspBiquadFilter& getHighPass() const { return m_highPass; }

private:
    cDspFade m_pedal;
    cDspFade m_gate;
    cDspBiquadFilter m_highPass;
};
