#pragma once

#include "cDspDCCut.h"
#include "cDspDelayLine.h"
#include "cDspReverbNetwork.h"
#include "cDspEffect.h"
#include "cDspFiniteGuard.h"

// The engine-wide master reverb ("Reverb"): reads the reverb-input line (the mono sum of
// every unit's send of the previous block) and adds its stereo output into the main lines.
// Parameters 0..6 are the synth's system parameters 10..16; values 0..127.
class cDspEffectReverb : public cDspEffect
{
public:
    enum Parameter
    {
        kLevel = 0,     // "Reverb Level"
        kDamp = 1,      // "Reverb Damp"
        kRoomSize = 2,  // "Reverb Room Size"
        kWidth = 3,     // "Reverb Width"
        kPreDelay = 4,  // "Reverb Pre Delay"
        kGainLevel = 5, // "Reverb Gain Level"
        kSwitch = 6,    // "Reverb Switch"
        kParameterCount = 7
    };

    // Sizes every buffer from the engine sample rate; a new rate needs a new reverb.
    cDspEffectReverb();
    ~cDspEffectReverb() override;

    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override;
    // Clears the network, the DC cut and the pre-delay; the wet output glides in again.
    void reset() override;
    // The renderer wires the reverb's lines itself.
    void allocateLines(const cDspBusLine& bus) override;
    void setParameter(int id, int value) override;

    float getWet1() const { return m_wet1; }
    float getWet2() const { return m_wet2; }
    float getCurrentWet1() const { return m_wet1Fade.getCurrent(); }
    float getCurrentWet2() const { return m_wet2Fade.getCurrent(); }
    float getInputGain() const { return m_inputGain; }
    float getWet() const { return m_wet; }
    float getWidth() const { return m_width; }
    float getRoom() const { return m_room; }
    float getDamp() const { return m_damp; }
    float getEnable() const { return m_enable; }
    float getPreDelay() const { return m_preDelay.getDelay(); }
    const cDspReverbNetwork& getNetwork() const { return m_network; }

    // The network sleeps while it is clear and hears silence (once the tail has died away,
    // whether the reverb is switched on or off): it would give silence and stay as it is.
    // The first sample that reaches it wakes it. On by default.
    void setSleepEnabled(bool enabled) { m_sleepEnabled = enabled; }
    bool isNetworkAsleep() const { return m_networkAsleep; }

    // How often its state turned non-finite and was cleared.
    std::uint32_t getNonFiniteEvents() const { return m_finiteGuard.getEventCount(); }

private:
    void update();
    void setPreDelayTime(float seconds);
    // After a block in which the network heard only silence.
    void considerSleep(bool heardSilence);
    // The network, the DC cut and the pre-delay back to silence.
    void clearState();
    // Once a block: clears a state that turned NaN or infinite.
    void clearIfNotFinite();

    cDspDelayLineIntp m_preDelay;
    cDspDCCut m_dcCut;
    cDspReverbNetwork m_network;
    cDspFiniteGuard m_finiteGuard;
    cDspFade m_wet1Fade; // direct
    cDspFade m_wet2Fade; // crossed
    float m_wet1 = 0.0f;
    float m_wet2 = 0.0f;
    float m_inputGain = 0.0f;
    float m_wet = 0.0f;
    float m_width = 0.0f;
    float m_room = 0.0f;
    float m_damp = 0.0f;
    float m_enable = 1.0f;
    bool m_sleepEnabled = true;
    bool m_networkAsleep = false;
    int m_silentInputBlocks = 0;
};
