#pragma once

#include "cPluginComponentKeyed.h"

// The key-contact click of the Hammond type: a one-shot at key-on (tag 18) and at the key's
// release (tag 17) at a randomly drawn level, silent for about half of them. Key releases
// follow the key and pedal rules; its records hold no voice.
class cPluginComponentOrganClick : public cPluginComponentKeyed
{
public:
    static constexpr int kKeyOnTag = 18;
    static constexpr int kKeyOffTag = 17;

    cPluginComponentOrganClick() : cPluginComponentKeyed(nullptr) {}

    void disconnect(cPluginBase* /*plugin*/) override { dropAll(); }
    void allNotesOff() override { dropAll(); }
    void keyOn(int key, int velocity) override;
    void keyOff(int key, int velocity) override { keyOffFirst(key, velocity); }

    // The click level of a random number: 0 plays nothing.
    static int keyOnClickLevel(std::uint32_t random);
    static int keyOffClickLevel(std::uint32_t random);

protected:
    void onRelease(const cPluginAllocatedVoice& record) override { playClick(record.m_key, false); }

private:
    void playClick(int key, bool keyOn);
};
