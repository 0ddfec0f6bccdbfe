#pragma once

#include "cPluginComponentKeyed.h"

using cEPianoAllocatedVoice = cPluginAllocatedVoice;

// The electric piano's main tone: the zones of tag 0 through the key and pedal state machine.
// A key struck again while its earlier strike is still held by a pedal takes that strike
// back into its hand, so its next release ends both.
class cPluginComponentEPiano : public cPluginComponentKeyed
{
public:
    static constexpr int kComponentTag = 0;

    cPluginComponentEPiano();

    void keyOn(int key, int velocity) override;
    // Every held record of the key up to the latest strike.
    void keyOff(int key, int velocity) override;
};
