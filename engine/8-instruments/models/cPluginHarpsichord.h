#pragma once

#include "cPluginBase.h"

// Type 4 "Harpsichord": the standard main tone and the release noise, into the three-block effect host.
class cPluginHarpsichord : public cPluginBase
{
public:
    void createComponents() override;
};
