#pragma once

#include "cPluginComponentKeyed.h"

using cStandardAllocatedVoice = cPluginAllocatedVoice;

// The main tone of the plain instrument types: the zones of tag 0, one record per key-on,
// held by the pedals as the key state machine says.
class cPluginComponentStandard : public cPluginComponentKeyed
{
public:
    static constexpr int kComponentTag = 0;

    cPluginComponentStandard();

    void keyOn(int key, int velocity) override;
    // Only the first held record of the key; a key struck twice needs two key-offs.
    void keyOff(int key, int velocity) override;
};
