#pragma once

#include "cDspBiquadFilter.h"
#include "cDspLpfCombFilter.h"
#include "cDspRotaryRotor.h"
#include "cDspRotarySpeakerBase.h"

// The band split of model 3: a 100 Hz high-pass and a 500 Hz low-pass in series give the bass
// band; a fourth-order 500 Hz high-pass of the raw input gives the horn band.
class cDspRotaryCrossover
{
public:
    virtual ~cDspRotaryCrossover() = default;

    void init();
    void reset();
    float bass(float x) { return m_lowPass.process(m_highPass.process(x)); }
    float horn(float x) { return m_hornHighPass.process(x); }

private:
    cDspBiquadFilterStatic m_highPass;
    cDspBiquadFilterStatic m_lowPass;
    cDspLR4Filter m_hornHighPass;
};

// Rotary speaker with four horn and four bass rotors, each a Doppler delay, level and moving
// low-pass, and short reflection combs for the cabinet. Audio thread.
class cDspRotarySpeaker3 : public cDspRotarySpeakerCommon
{
public:
    static constexpr int kRotors = 4;

    cDspRotarySpeaker3();

    void reset() override;
    void updateBlock() override;
    void process(const float* in, float* outLeft, float* outRight) override;

protected:
    void onSpeedChange(const SpeedChange&) override {}

private:
    void initFilters();
    void initHorn();
    void initBass();
    void setHornSpeed(float hz);
    void setBassSpeed(float hz);

    float m_hornDepth = 0.001f;   // seconds
    float m_bassDepth = 0.00025f; // seconds
    float m_hornResonanceHz = 2050.0f;
    float m_hornResonanceDb = 11.0f;
    float m_hornResonanceQ = 1.3f;
    float m_hornInputGain = 1.0f;

    cDspRotaryCrossover m_crossover;
    cDspBiquadFilterStatic m_hornResonance;
    cDspBiquadFilterStatic m_hornLowPass;
    cDspBiquadFilterStatic m_bassLowPass;
    cDspRotaryBass m_bass[kRotors];
    cDspLpfCombFilter m_bassCombs[kRotors];
    cDspRotaryHorn m_horn[kRotors];
    cDspLpfCombFilter m_hornCombs[kRotors];
};
