#pragma once

#include "cPluginComponentOneShot.h"

// The metronome's click (tag 16): one one-shot voice per key-on; key-offs are ignored. The
// key and velocity choose the zone, so a bank gives the beat and its accent their own samples.
class cPluginComponentMetronome : public cPluginComponentOneShot
{
public:
    static constexpr int kComponentTag = 16;

    void keyOn(int key, int velocity) override;
};
