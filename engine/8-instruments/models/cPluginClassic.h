#pragma once

#include "cPluginBase.h"

// Type 7 "Classic Organ": the classic organ's registers, into the classic organ host.
class cPluginClassic : public cPluginBase
{
public:
    void createComponents() override;
};
