#pragma once

#include "cPluginComponentOneShot.h"

#include <cstdint>

// The monophonic synth bass (tag 33): every key-on cuts the sounding note, whose looping
// sample otherwise runs on into its release without waiting for a key-off; a key-on noise
// (tag 34) at most every 50 ms. Key-offs and pedals change nothing.
class cPluginComponentSynthBass : public cPluginComponentOneShot
{
public:
    static constexpr int kKeyTag = 33;
    static constexpr int kNoiseTag = 34;

    void connect(cPluginBase* plugin) override;
    void disconnect(cPluginBase* /*plugin*/) override { cut(); }
    void allNotesOff() override { cut(); }
    void keyOn(int key, int velocity) override;

    // The current note: 1 while it sounds, 0 after it was cut.
    const cPluginAllocatedVoice& getNote() const { return m_note; }

private:
    void cut();

    cPluginAllocatedVoice m_note;
    std::uint32_t m_noiseTime = 0; // ms
};
