#pragma once

#include "cPluginBase.h"

// Type 15 "Accordion": the reeds and the sound-off noise, into the three-block effect host.
class cPluginAccordion : public cPluginBase
{
public:
    void createComponents() override;
};
