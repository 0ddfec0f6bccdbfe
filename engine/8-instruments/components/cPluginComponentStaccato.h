#pragma once

#include "cPluginComponentStrikeLayer.h"

using cStaccatoAllocatedVoice = cPluginAllocatedVoice;

// The piano's staccato layer: at every key-on made while the damper is up, the key's zones of
// tag 5 as one-shot voices. The damper only gates new strikes; it touches no voice.
class cPluginComponentStaccato : public cPluginComponentStrikeLayer
{
public:
    static constexpr int kComponentTag = 5;

    cPluginComponentStaccato() : cPluginComponentStrikeLayer(kComponentTag, "Staccato", "Staccato") {}

    // Forgets the records (without releasing) and takes the damper from the channel.
    void connect(cPluginBase* plugin) override;
    void keyOn(int key, int velocity) override;
    // Controller 64 only.
    void controlChange(int cc, int value) override;

    bool isDamperDown() const { return m_damper; }

private:
    bool m_damper = false;
};
