#pragma once

#include "cPluginBase.h"

// Type 3 "Organ": the standard main tone and the sound-off noise, into the three-block effect host.
class cPluginOrgan : public cPluginBase
{
public:
    void createComponents() override;
};
