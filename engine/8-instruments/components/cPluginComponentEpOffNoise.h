#pragma once

#include "cPluginComponentOneShot.h"
#include "cPluginCurve.h"

#include <cstdint>

// The electric piano's release noise (tag 10): at every key release, as loud as the note's
// energy that is left, its note-on velocity decayed exponentially with the time the key was
// held, faster for higher keys.
class cPluginComponentEpOffNoise : public cPluginComponentOneShot
{
public:
    static constexpr int kComponentTag = 10;
    static constexpr int kKeyCount = 128;

    cPluginComponentEpOffNoise() = default;

    void connect(cPluginBase* plugin) override;
    void disconnect(cPluginBase* plugin) override;
    void keyOn(int key, int velocity) override;
    // The release velocity is not used.
    void keyOff(int key, int velocity) override;

private:
    // The velocity of the noise after the key was held that long: 10-127.
    int getReleaseVelocity(int key, std::uint32_t heldMilliseconds) const;

    std::uint8_t m_onVelocity[kKeyCount] = {};
    std::uint32_t m_onTime[kKeyCount] = {}; // ms
    cPluginCurve m_releaseCurve;            // decay time in seconds by key
};
