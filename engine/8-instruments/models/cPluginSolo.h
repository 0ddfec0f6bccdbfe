#pragma once

#include "cPluginBase.h"

// Type 9 "Solo": the monophonic solo instrument, into the three-block effect host.
class cPluginSolo : public cPluginBase
{
public:
    void createComponents() override;
};
