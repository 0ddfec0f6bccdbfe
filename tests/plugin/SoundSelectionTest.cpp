/*
 * Tests the lookups that lead from a tone id to the names of its six controls. The id selects a
 * tone in cSoundInfo, the tone's program numbers select a preset in the list of banks, and the
 * preset's control kinds are turned into names. The tests build small tone lists and banks in
 * memory, and include the fallbacks: tone 0 for an unknown id, and "None" for each control when no
 * preset is found.
 */
#include "plugin/SoundSelection.h"
#include "cSoundInfo.h"
#include "cXfont.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
cSoundInfo::cToneInfo tone(std::uint16_t id, std::uint16_t program, std::uint16_t msb, std::uint16_t lsb)
{
    cSoundInfo::cToneInfo info;
    info.m_id = id;
    info.m_pc = program;
    info.m_cc00 = msb;
    info.m_cc32 = lsb;
    return info;
}

// A bank with one preset per program address, each with the six given control kinds.
std::unique_ptr<cXfont> bankWith(const cXProgram& program, std::initializer_list<int> kinds)
{
    // Fills the controls from index 0 in the order of the list. The preset is reachable only
    // through the address given here, which a tone matches with its m_pc, m_cc00 and m_cc32.
    auto font = std::make_unique<cXfont>();
    auto* preset = new cXPreset();
    preset->m_program = program;
    int control = 0;
    for (int kind : kinds)
        preset->m_controlList.set(control++, kind);
    font->m_presetList.add(preset);
    return font;
}

juce::StringArray names(std::initializer_list<const char*> list)
{
    juce::StringArray array;
    for (const char* name : list)
        array.add(name);
    return array;
}

// What getControlNames gives when there is nothing to look up: still six entries, not an empty
// list.
const juce::StringArray kSixNone = names({ "None", "None", "None", "None", "None", "None" });
} // namespace

TEST(SoundSelection, ToneIndexIsTheFirstToneWithTheIdOrZero)
{
    cSoundInfo sounds;
    EXPECT_EQ(SoundSelection::findToneIndex(sounds, 5), 0);
    // Id 20 occurs twice, at 1 and 2, and the first one wins. The result 0 for id 99 looks the
    // same as a real hit on tone 0.
    sounds.m_tones = { tone(10, 0, 0, 0), tone(20, 1, 0, 0), tone(20, 2, 0, 0) };
    EXPECT_EQ(SoundSelection::findToneIndex(sounds, 10), 0);
    EXPECT_EQ(SoundSelection::findToneIndex(sounds, 20), 1);
    EXPECT_EQ(SoundSelection::findToneIndex(sounds, 99), 0);
}

TEST(SoundSelection, ControlNamesComeFromTheFirstBankHoldingTheTonesProgram)
{
    cSoundInfo sounds;
    sounds.m_tones = { tone(1, 4, 0, 2), tone(7, 5, 1, 3) };
    // Tone 7 has the address (5, 1, 3). The bank before the match must be passed over, and the one
    // after it holds the same address with other kinds, so a search that took the last match would
    // return different names.
    auto other = bankWith(cXProgram(9, 0, 0), { 1, 1, 1, 1, 1, 1 });
    auto first = bankWith(cXProgram(5, 1, 3), { 1, 2, 4, 29, 30, -1 });
    auto second = bankWith(cXProgram(5, 1, 3), { 6, 6, 6, 6, 6, 6 });
    const std::vector<cXfont*> fonts = { other.get(), first.get(), second.get() };

    EXPECT_EQ(SoundSelection::getControlNames(sounds, 7, &fonts),
              names({ "Hammer Noise", "Key Off Noise", "String Resonance", "Mic", "None", "None" }));
    EXPECT_EQ(SoundSelection::findTonePreset(sounds, 7, fonts), first->m_presetList.get(0));

    // An unknown id falls back to tone 0, whose program no bank holds.
    EXPECT_EQ(SoundSelection::getControlNames(sounds, 99, &fonts), kSixNone);
    // No engine yet, or no tones.
    EXPECT_EQ(SoundSelection::getControlNames(sounds, 7, nullptr), kSixNone);
    EXPECT_EQ(SoundSelection::getControlNames(cSoundInfo(), 7, &fonts), kSixNone);
}

TEST(SoundSelection, ControlKindNames)
{
    struct Case
    {
        int kind;
        const char* name;
    };
    // 29 is the highest kind tested that has a name; 30 and -1 lie outside and give "None" instead
    // of failing.
    constexpr Case kCases[] = { { 0, "None" },         { 4, "String Resonance" },
                                { 8, "Cabinet Reso" }, { 19, "Damper Reso" },
                                { 29, "Mic" },         { 30, "None" },
                                { -1, "None" } };
    for (const Case& c : kCases)
        EXPECT_STREQ(SoundSelection::getControlKindName(c.kind), c.name) << c.kind;
}
