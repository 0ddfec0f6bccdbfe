#pragma once

#include "cPluginBase.h"

// The silent model: no components, no host; keys and controllers are consumed.
class cPluginMute : public cPluginBase
{
public:
    cPluginMute() = default;

    bool filterKeyOn(int, int) override { return true; }
    bool filterKeyOff(int, int) override { return true; }
    bool filterControlChange(int, int) override { return true; }
};
