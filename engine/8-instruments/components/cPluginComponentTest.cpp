#include "cPluginComponentTest.h"

#include "cPluginBase.h"
#include "cLog.h"
#include "cSynthVoice.h"

#include <algorithm>

namespace
{
constexpr int kLowestKey = 21;
constexpr int kKeys = 88;
constexpr int kVelocity = 64;
// Every voice of the engine and one more round beyond it.
constexpr int kReservedVoices = 320 + 2 * cPluginComponentTest::kVoiceCount;
} // namespace

cPluginComponentTest::cPluginComponentTest()
{
    m_voices.reserve(kReservedVoices);
}

void cPluginComponentTest::keyOn(int, int)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    // Entries whose voices have ended or been reused make room again, so the list does not grow.
    m_voices.erase(std::remove_if(m_voices.begin(), m_voices.end(),
                                  [](const cPluginVoiceRef& ref) { return !ref.isOwn() || ref.m_voice->isFinished(); }),
                   m_voices.end());
    cLog* log = cLog::getInstance();
    int started = 0;
    for (int i = 0; started < kVoiceCount; ++i)
    {
        // A sound without a tag-1 zone on these keys would cycle for ever: one round is enough to know.
        if (i == kKeys && started == 0)
            break;
        const int key = kLowestKey + i % kKeys;
        started += startZones(key, kVelocity, kComponentTag, false,
                              m_voices.size() < static_cast<std::size_t>(kReservedVoices) ? &m_voices : nullptr);
        log->print(cLog::kInfo, "Plugin Component Test Voice ON: %d(%d)", key, kVelocity);
    }
}

void cPluginComponentTest::releaseAll()
{
    for (const cPluginVoiceRef& ref : m_voices)
    {
        if (ref.isOwn())
            ref.m_voice->noteOff();
    }
}
