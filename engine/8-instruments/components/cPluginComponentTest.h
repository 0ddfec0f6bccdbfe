#pragma once

#include "cPluginComponentOneShot.h"

#include <vector>

// The load test (type 18): one key-on starts at least 160 voices of tag 1, cycling keys 21 to
// 108 from the bottom; a key-off or all-notes-off releases every one of them.
class cPluginComponentTest : public cPluginComponentOneShot
{
public:
    static constexpr int kComponentTag = 1;
    static constexpr int kVoiceCount = 160;

    cPluginComponentTest();

    void disconnect(cPluginBase* /*plugin*/) override { releaseAll(); }
    void allNotesOff() override { releaseAll(); }
    void keyOn(int key, int velocity) override;
    void keyOff(int /*key*/, int /*velocity*/) override { releaseAll(); }

    const cRtVector<cPluginVoiceRef>& getVoices() const { return m_voices; }

private:
    void releaseAll();

    cRtVector<cPluginVoiceRef> m_voices;
};
