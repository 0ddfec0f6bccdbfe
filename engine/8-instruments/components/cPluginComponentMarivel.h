#pragma once

#include "cPluginComponentOneShot.h"

// The piano's Marivel layer: at every key-on the one-shot zones of tag 7 for the key and
// velocity. Its voices play their samples out; nothing ends them early.
class cPluginComponentMarivel : public cPluginComponentOneShot
{
public:
    static constexpr int kComponentTag = 7;

    void keyOn(int key, int velocity) override;
};
