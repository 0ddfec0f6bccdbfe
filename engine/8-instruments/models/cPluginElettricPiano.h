#pragma once

#include "cPluginBase.h"

// Type 2 "Elettric Piano": the main tone, its release, damper and key-off noises and the
// undersound, called in that order, into the three-block effect host.
class cPluginElettricPiano : public cPluginBase
{
public:
    cPluginElettricPiano() = default;

    void createComponents() override;
};
