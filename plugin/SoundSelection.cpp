/*
 * Resolves a tone id to a position in the sound list, then to a program address, then to a bank's
 * preset, and names the controls that preset holds. Gaps lead to fallbacks instead of errors: an
 * unknown id means the first tone, and a missing preset gives "None" for each control. Nothing is
 * stored here; callers pass the sound list and the fonts each time.
 */
#include "SoundSelection.h"

#include "cSoundInfo.h"
#include "cXfont.h"

#include <iterator>

namespace
{
// Indexed by the control kind a preset stores for each assignable control.
constexpr const char* kControlKindNames[] = {
    "None",  "Hammer Noise", "Key Off Noise", "Damper Noise", "String Resonance", "Off Noise",   "Bell",
    "Growl", "Cabinet Reso", "Click On",      "Click Off",    "Percussion",       "Ride",        "Attack",
    "Hold",  "Decay",        "Sustain",       "Release",      "On Noise",         "Damper Reso", "Polyphonic",
    "Pluck", "String Noise", "Amp Noise",     "Blow",         "Key Noise",        "Cutoff",      "Resonance",
    "Line",  "Mic",
};
constexpr int kControlKindCount = static_cast<int>(std::size(kControlKindNames));
} // namespace

int SoundSelection::findToneIndex(const cSoundInfo& sounds, int toneId)
{
    const auto& tones = sounds.m_tones;
    for (std::size_t i = 0; i < tones.size(); ++i)
        if (tones[i].m_id == toneId)
            return static_cast<int>(i);
    return 0;
}

const cXPreset* SoundSelection::findTonePreset(const cSoundInfo& sounds, int toneId, const std::vector<cXfont*>& fonts)
{
    // Must come first: findToneIndex gives 0 for an empty list too, and that index would read past
    // the end.
    if (sounds.m_tones.empty())
        return nullptr;
    const cSoundInfo::cToneInfo& tone = sounds.m_tones[static_cast<std::size_t>(findToneIndex(sounds, toneId))];
    const cXProgram program(tone.m_pc, tone.m_cc00, tone.m_cc32);
    for (const cXfont* font : fonts)
        if (const cXPreset* preset = font->findPreset(program))
            return preset;
    return nullptr;
}

juce::StringArray SoundSelection::getControlNames(const cSoundInfo& sounds, int toneId,
                                                  const std::vector<cXfont*>* fonts)
{
    const cXPreset* preset = fonts != nullptr ? findTonePreset(sounds, toneId, *fonts) : nullptr;
    juce::StringArray names;
    for (int control = 0; control < kControlCount; ++control)
        names.add(getControlKindName(preset != nullptr ? preset->m_controlList.get(control) : 0));
    return names;
}

const char* SoundSelection::getControlKindName(int kind)
{
    // Kind 29 gives "Mic"; 30 or -1 falls back to entry 0, "None".
    return kind >= 0 && kind < kControlKindCount ? kControlKindNames[kind] : kControlKindNames[0];
}
