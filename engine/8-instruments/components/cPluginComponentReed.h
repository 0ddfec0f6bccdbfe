#pragma once

#include "cPluginComponentKeyed.h"
#include "cPluginShortening.h"

using cReedAllocatedVoice = cPluginAllocatedVoice;

// The accordion's reeds (tag 30) through the key and pedal state machine; every voice learns
// how quickly its key was struck again (the shortening value, modulator source 19), so the
// bank's modulators can shorten the attack of fast repetitions.
class cPluginComponentReed : public cPluginComponentKeyed
{
public:
    static constexpr int kComponentTag = 30;

    cPluginComponentReed() : cPluginComponentKeyed("Reed") {}

    void keyOn(int key, int velocity) override;
    // The oldest held record of the key.
    void keyOff(int key, int velocity) override { keyOffFirst(key, velocity); }

protected:
    void onRelease(const cPluginAllocatedVoice& record) override;
    // Its release also tells the shortening that the key went up, silent or not.
    bool releaseOnlyEndsVoices() const override { return false; }

private:
    cPluginShortening m_shortening;
};
