#pragma once

#include "cPluginComponentKeyed.h"

// The noise of a key's sound ending (tag 11): when the key is released with the pedals up, or
// when the pedal that held it goes up, at the key's note-on velocity. Its records hold no voice.
class cPluginComponentSoundOffNoise : public cPluginComponentKeyed
{
public:
    static constexpr int kComponentTag = 11;

    cPluginComponentSoundOffNoise() : cPluginComponentKeyed(nullptr) {}

    // Both only empty the key list.
    void disconnect(cPluginBase* /*plugin*/) override { dropAll(); }
    void allNotesOff() override { dropAll(); }
    void keyOn(int key, int velocity) override;
    void keyOff(int key, int velocity) override { keyOffFirst(key, velocity); }

protected:
    void onRelease(const cPluginAllocatedVoice& record) override;
};
