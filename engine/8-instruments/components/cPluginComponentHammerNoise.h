#pragma once

#include "cPluginComponentStrikeLayer.h"

using cHammerAllocatedVoice = cPluginAllocatedVoice;

// The piano's hammer noise: at every key-on the key's zones of tag 6 as one-shot voices.
class cPluginComponentHammerNoise : public cPluginComponentStrikeLayer
{
public:
    static constexpr int kComponentTag = 6;

    cPluginComponentHammerNoise() : cPluginComponentStrikeLayer(kComponentTag, "Hammer", "HammerNoise") {}

    // Keeps the records as they are.
    void connect(cPluginBase* plugin) override { m_plugin = plugin; }
    void keyOn(int key, int velocity) override;
};
