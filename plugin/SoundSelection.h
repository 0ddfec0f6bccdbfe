#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class cSoundInfo;
class cXPreset;
class cXfont;

// Connects the soundId parameter with the sound list's tones and the loaded sound banks.
class SoundSelection
{
public:
    static constexpr int kControlCount = 6;

    virtual ~SoundSelection() = default;

    // The position of the first tone with this id; 0 when there is none (or no tone at all).
    static int findToneIndex(const cSoundInfo& sounds, int toneId);

    // The first preset, bank by bank in list order, at the tone's program address; null when
    // the tone or the preset does not exist.
    static const cXPreset* findTonePreset(const cSoundInfo& sounds, int toneId, const std::vector<cXfont*>& fonts);

    // The names of the six assignable controls of the tone's preset; six times "None" without
    // engine (fonts null), without tones or without a matching preset.
    static juce::StringArray getControlNames(const cSoundInfo& sounds, int toneId, const std::vector<cXfont*>* fonts);

    // "None" for kinds outside 0..29.
    static const char* getControlKindName(int kind);
};
