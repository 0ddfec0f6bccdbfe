#pragma once

#include "cSynthVoice.h"

#include <cstdint>

// Owns every voice of the engine and hands one out per new note. When all active voices
// are busy it steals the quietest one that has sounded long enough, lets it fade out from
// the spare table and hands out a spare in its place, so the new note never waits.
// Runs on the audio thread only.
class cSynthVoiceFactory
{
public:
    static constexpr int kVoiceCount = 320;
    // Frames a voice must have sounded before the first scan may steal it (0.5 s at 48 kHz).
    static constexpr std::uint32_t kMinimumStealAge = 24000;

    cSynthVoiceFactory();
    virtual ~cSynthVoiceFactory();

    cSynthVoiceFactory(const cSynthVoiceFactory&) = delete;
    cSynthVoiceFactory& operator=(const cSynthVoiceFactory&) = delete;

    // A free voice, or a spare after stealing; never null.
    cSynthVoice* allocateVoice();

    // The tables by slot 0..kVoiceCount-1 (null outside). The synth walks the active table
    // to kill and retune; spare voices are left alone.
    cSynthVoice* getActiveVoice(int slot) const;
    cSynthVoice* getSpareVoice(int slot) const;

private:
    struct cVictim
    {
        cSynthVoice* voice = nullptr;
        int slot = -1;
        float level = 0.0f;
        std::uint32_t age = 0;
    };

    // One round of the active table from the scan index: a free voice at once, else the
    // quietest busy voice below best and at least minimumAge old becomes the victim.
    cSynthVoice* scan(float best, std::uint32_t minimumAge, cVictim& victim);
    // The spare that takes the victim's slot; the victim goes into the spare table.
    cSynthVoice* swapInSpare(const cVictim& victim);
    static bool isValidSlot(int slot) { return slot >= 0 && slot < kVoiceCount; }

    int m_scanIndex = 0;
    int m_spareIndex = 0;
    cSynthVoice* m_active[kVoiceCount];
    cSynthVoice* m_spare[kVoiceCount];
    cSynthVoice m_storeA[kVoiceCount];
    cSynthVoice m_storeB[kVoiceCount];
};
