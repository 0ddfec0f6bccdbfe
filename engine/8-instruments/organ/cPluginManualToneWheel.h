#pragma once

#include "cPluginManualBase.h"

// Type 8 "Tone Wheel Organ": a manual of a tone-wheel organ.
class cPluginManualToneWheel : public cPluginManualBase
{
public:
    cPluginCommonBase* createCommon() override;
    void connectCommon() override { cPluginManualBase::connectCommon("/plugin/tonewheel/%d/%d/%d"); }
};
