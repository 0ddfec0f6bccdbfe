#pragma once

#include "cPluginBase.h"

// The silent model: no components, no host; keys and controllers are consumed.
class cPluginMute : public cPluginBase
{
public:
    cPluginMute() = default;

    void createComponents() override {}
    void onDisconnect() override {}
    bool filterKeyOn(int key, int velocity) override { return true; }
    bool filterKeyOff(int key, int velocity) override { return true; }
    bool filterControlChange(int cc, int value) override { return true; }
    bool filterParameterChange(int id, int value) override { return false; }
};
