#pragma once

#include "cPluginComponentOneShot.h"
#include "cPluginCurve.h"

#include <cstdint>
#include <vector>

// The sound of the damper rail, played on key 108: a "down" noise (tag 3) that sounds while
// the pedal is down and an "up" noise (tag 4) when it is let go, each as loud as the pedal
// moved fast. A switch pedal (0 and 127 only) plays both at a fixed velocity.
class cPluginComponentDamperNoise : public cPluginComponentOneShot
{
public:
    static constexpr int kDownTag = 3;
    static constexpr int kUpTag = 4;
    static constexpr int kNoiseKey = 108;

    enum : int
    {
        kPhaseUp = 0,
        kPhaseGoingDown = 1,
        kPhaseGoingUp = 2,
        kPhaseDown = 3
    };

    cPluginComponentDamperNoise();

    void connect(cPluginBase* plugin) override;
    void disconnect(cPluginBase* /*plugin*/) override { releaseDownVoices(); }
    void allNotesOff() override { releaseDownVoices(); }
    // Controller 64 only.
    void controlChange(int cc, int value) override;

    int getPhase() const { return m_phase; }

private:
    // Velocity 1-127 from the time since the movement started.
    int getSpeedVelocity() const;
    void playDownNoise(int velocity);
    void playUpNoise(int velocity);
    void releaseDownVoices();

    int m_lastValue = 0;
    std::uint32_t m_moveStart = 0; // ms
    cRtVector<cPluginVoiceRef> m_downVoices;
    cPluginCurve m_speedCurve; // velocity by movement duration in ms
    int m_controller = -1;     // assigned to "Damper Noise"; -1 none
    int m_phase = kPhaseUp;
};
