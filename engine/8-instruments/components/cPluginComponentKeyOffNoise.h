#pragma once

#include "cPluginComponentOneShot.h"

#include <cstdint>

// The key-off noise (tag 2): at every key release, played with the release velocity, at most
// one per 50 ms over the whole keyboard. An assigned "Key Off Noise" control at 0 silences it.
class cPluginComponentKeyOffNoise : public cPluginComponentOneShot
{
public:
    static constexpr int kComponentTag = 2;

    cPluginComponentKeyOffNoise() = default;

    void connect(cPluginBase* plugin) override;
    void keyOff(int key, int velocity) override;

private:
    std::uint32_t m_lastNoiseTime = 0; // ms
    int m_controller = -1;             // assigned to "Key Off Noise"; -1 none
};
