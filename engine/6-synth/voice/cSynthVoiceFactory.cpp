#include "cSynthVoiceFactory.h"

#include "cLog.h"

#include <cmath>

namespace
{
// Above any level a voice reaches in practice (it needs extreme resonance or gain).
constexpr float kNoVictimLevel = 10.0f;
} // namespace

cSynthVoiceFactory::cSynthVoiceFactory()
{
    for (int i = 0; i < kVoiceCount; ++i)
    {
        m_active[i] = &m_storeA[i];
        m_spare[i] = &m_storeB[i];
    }
}

cSynthVoiceFactory::~cSynthVoiceFactory() = default;

cSynthVoice* cSynthVoiceFactory::getActiveVoice(int slot) const
{
    return isValidSlot(slot) ? m_active[slot] : nullptr;
}

cSynthVoice* cSynthVoiceFactory::getSpareVoice(int slot) const
{
    return isValidSlot(slot) ? m_spare[slot] : nullptr;
}

cSynthVoice* cSynthVoiceFactory::allocateVoice()
{
    cVictim victim;
    if (cSynthVoice* voice = scan(kNoVictimLevel, kMinimumStealAge, victim))
        return voice;
    if (victim.voice == nullptr)
    {
        cLog::getInstance()->print(cLog::kInfo, "KILL(F): RETRY!");
        if (cSynthVoice* voice = scan(kNoVictimLevel, 0, victim))
            return voice;
    }
    if (victim.voice == nullptr)
    {
        // Every voice rates at 10.0 or more: the first of the scan, which has come round
        // to where this call began.
        victim.slot = m_scanIndex;
        victim.voice = m_active[victim.slot];
        victim.level = victim.voice->getStealLevel();
        victim.age = victim.voice->getStealAge();
    }

    cLog::getInstance()->print(cLog::kInfo, "KILL(F):%f Age:%d", 20.0 * std::log10(static_cast<double>(victim.level)),
                               static_cast<int>(victim.age));
    victim.voice->kill();
    return swapInSpare(victim);
}

cSynthVoice* cSynthVoiceFactory::scan(float best, std::uint32_t minimumAge, cVictim& victim)
{
    for (int n = 0; n < kVoiceCount; ++n)
    {
        const int slot = m_scanIndex;
        m_scanIndex = (m_scanIndex + 1) % kVoiceCount;
        cSynthVoice* voice = m_active[slot];
        if (voice->isFinished())
            return voice;

        const float level = voice->getStealLevel();
        const std::uint32_t age = voice->getStealAge();
        if (level < best && age >= minimumAge)
        {
            best = level;
            victim.voice = voice;
            victim.slot = slot;
            victim.level = level;
            victim.age = age;
        }
    }
    return nullptr;
}

cSynthVoice* cSynthVoiceFactory::swapInSpare(const cVictim& victim)
{
    // The spare due was stolen kVoiceCount steals ago and has normally faded out by now;
    // after that many steals within one block it may not have, and a finished one is
    // taken instead. Only when none has finished (every voice busy) is it handed out
    // anyway: note-on then restarts it in the renderer.
    int slot = m_spareIndex;
    for (int n = 0; n < kVoiceCount; ++n)
    {
        const int candidate = (m_spareIndex + n) % kVoiceCount;
        if (m_spare[candidate]->isFinished())
        {
            slot = candidate;
            break;
        }
    }
    cSynthVoice* spare = m_spare[slot];
    m_spare[slot] = victim.voice;
    m_active[victim.slot] = spare;
    m_spareIndex = (slot + 1) % kVoiceCount;
    return spare;
}
