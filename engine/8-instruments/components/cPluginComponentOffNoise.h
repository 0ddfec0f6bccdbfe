#pragma once

#include "cPluginComponentOneShot.h"

// The harpsichord's release noise (tag 15): at every key-off, at the key-off velocity,
// whatever the pedals.
class cPluginComponentOffNoise : public cPluginComponentOneShot
{
public:
    static constexpr int kComponentTag = 15;

    void keyOff(int key, int velocity) override;
};
