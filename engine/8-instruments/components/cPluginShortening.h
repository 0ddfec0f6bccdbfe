#pragma once

#include "cPluginCurve.h"

#include <cstdint>

// How long ago each key was last released, turned into a shortening value 1..127 by a fixed
// curve: 127 for a note struck right after its release, 1 from 390 ms on or for a key never
// released. The reed and solo components choose how a quickly repeated note starts by it.
class cPluginShortening
{
public:
    static constexpr int kKeyCount = 128;

    cPluginShortening();
    virtual ~cPluginShortening() = default;

    // Keys outside 0..127 are ignored.
    void keyOff(int key);
    // 0 for keys outside 0..127; otherwise the value for the time since the key's release,
    // which restarts the interval.
    int getShortening(int key);
    void reset();

private:
    std::uint32_t m_keyOffTime[kKeyCount] = {}; // ms
    // A key never released since the reset counts as released long ago.
    bool m_released[kKeyCount] = {};
    cPluginCurve m_curve;
};
