#pragma once

#include "cPluginComponentKeyed.h"

using cPianoAllocatedVoice = cPluginAllocatedVoice;

// The piano's main tone: the zones of tag 1 through the key and pedal state machine. With the
// damper down a new strike ends earlier sustained strikes of its key unless they are more than
// 10 louder; a key struck again takes its pedal-held strikes back into its hand. The voices
// follow the damper position in their release (half-pedalling).
class cPluginComponentPiano : public cPluginComponentKeyed
{
public:
    static constexpr int kComponentTag = 1;

    cPluginComponentPiano();

    void keyOn(int key, int velocity) override;
    // Every held record of the key up to the latest strike.
    void keyOff(int key, int velocity) override;
};
