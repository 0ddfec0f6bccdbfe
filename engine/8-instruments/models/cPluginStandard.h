#pragma once

#include "cPluginBase.h"

// Type 0 "Standard": the standard main tone into the three-block effect host.
class cPluginStandard : public cPluginBase
{
public:
    cPluginStandard() = default;

    void createComponents() override;
};
