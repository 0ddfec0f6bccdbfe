#pragma once

#include "cPluginBase.h"

// Type 16 "Synth Bass": the monophonic synth bass, into the three-block effect host.
class cPluginSynthBass : public cPluginBase
{
public:
    void createComponents() override;
};
