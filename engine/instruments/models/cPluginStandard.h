#pragma once

#include "cPluginBase.h"

// Type 0 "Standard": the standard main tone into the three-block effect host.
class cPluginStandard : public cPluginBase
{
public:
    cPluginStandard() = default;

    void createComponents() override;
    void onDisconnect() override {}
    bool filterKeyOn(int key, int velocity) override { return false; }
    bool filterKeyOff(int key, int velocity) override { return false; }
    bool filterControlChange(int cc, int value) override { return false; }
    bool filterParameterChange(int id, int value) override { return false; }
};
