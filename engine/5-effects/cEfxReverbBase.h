#pragma once

#include "cDspDelayLine.h"
#include "cDspReverbNetwork.h"
#include "cEfx.h"

// What the reverb effect types share: the tank (a pre-delay line in front of the engine's
// reverb network), its level, damping, room size, width and pre-delay parameters with their
// log lines, and the direct and crossed wet gains they give. Audio thread.
class cEfxReverbBase : public cEfx
{
public:
    enum TankParameter
    {
        kLevel = 0,    // "Reverb Level": v / 127 × 2
        kDamp = 1,     // "Damp": v / 127 × 0.5
        kRoomSize = 2, // "Room Size": v / 127 × 0.28 + 0.7, the comb feedback
        kWidth = 3,    // "Width": v / 127
        kPreDelay = 4, // "Pre-Delay": v / 100 × the type's range
        kTankParameterCount = 5
    };

    float getLevel() const { return m_level; }
    float getDamping() const { return m_damping; }
    float getRoomSize() const { return m_roomSize; }
    float getWidth() const { return m_width; }
    float getWet1() const { return m_wet1; }
    float getWet2() const { return m_wet2; }
    float getDryGain() const { return m_dryGain; }
    float getInputGain() const { return m_inputGain; }
    float getPreDelay() const { return m_preDelay.getDelay(); }
    const cDspReverbNetwork& getNetwork() const { return m_network; }

protected:
    // type: the effect type number whose table clamps the values; preDelayRange: seconds at
    // "Pre-Delay" 100.
    cEfxReverbBase(int type, float preDelayRange);

    // Sizes the network for the engine rate and the pre-delay line for maxPreDelay seconds.
    void setupTank(float maxPreDelay);
    // Level 0.4, full width, damping 0.2, room size 0.84, dry gain 1.0, no pre-delay.
    void setStartValues();
    // Parameters 0..4 of the type's table; false for any other index.
    bool setTankParameter(int index, int value);
    // Zeroes the pre-delay line and the network.
    void clearTank();

    // One sample y into the pre-delay (its cross-fade stepped, y written, then read, so the
    // shortest pre-delay passes y itself), the delayed sample × gate into the network.
    void runTank(float y, float gate, float& left, float& right)
    {
        m_preDelay.stepCrossfade();
        m_preDelay.write(y);
        m_network.process(m_preDelay.read() * gate, left, right);
    }

    // After level, damping, room or width changed: new wets and comb settings.
    virtual void update();

    float m_wet1 = 0.0f; // direct
    float m_wet2 = 0.0f; // crossed
    float m_dryGain = 1.0f;
    float m_inputGain = 0.0f;

private:
    const cEfxPrm* getTankPrm(int index) const;

    int m_type;
    float m_preDelayRange;
    float m_level = 0.0f;
    float m_width = 0.0f;
    float m_roomSize = 0.0f;
    float m_damping = 0.0f;
    cDspDelayLineIntp m_preDelay;
    cDspReverbNetwork m_network;
};
