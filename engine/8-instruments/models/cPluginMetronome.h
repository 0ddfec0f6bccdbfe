#pragma once

#include "cPluginBase.h"

// Type 6 "Metronome": the metronome click, into the metronome host.
class cPluginMetronome : public cPluginBase
{
public:
    void createComponents() override;
};
