#pragma once

#include "cPluginBase.h"

// Type 1 "Piano": the main tone, the Marivel layer, the key-off and damper noises, the hammer
// noise, the staccato layer, the sympathetic resonance and the undersound, called in that
// order, into the three-block effect host.
class cPluginPiano : public cPluginBase
{
public:
    cPluginPiano() = default;

    void createComponents() override;
};
