#pragma once

#include "cPluginBase.h"

// Type 18 "Test": the load test, into the thru host.
class cPluginTest : public cPluginBase
{
public:
    void createComponents() override;
};
