#pragma once

#include "cPluginBase.h"

// Type 5 "Hammond": the standard main tone, the key click and the percussion, into the three-block effect host.
class cPluginHammond : public cPluginBase
{
public:
    void createComponents() override;
};
