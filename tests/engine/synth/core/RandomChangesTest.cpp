// Many random sound and effect-type changes while notes play: under the sanitizer build this
// shows no leak, no use after free and no undefined behaviour; in every build every object made
// while playing goes back to the real-time arena.

#include "SynthTestSupport.h"
#include "cEfxType.h"
#include "cRtMemory.h"
#include "cSystemSysex.h"
#include "support/TestBank.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace
{
// Programs 0 and 1 have presets of different instrument types, and program 2 is left out on
// purpose.
TestBank changesBank()
{
    TestBank bank("Changes");
    const int tone = bank.addSine("Tone", 100);
    const int noise = bank.addSine("Noise", 37);
    bank.addPreset("Keys", 0).pluginType(0).addZone(tone);
    TestBank::Preset& piano = bank.addPreset("EP", 1).pluginType(2);
    piano.addZone(tone).tag(0);
    piano.addZone(noise).tag(10).oneShot();
    piano.addZone(noise).tag(14);
    return bank;
}

void render(synthtest::SynthRig& rig, int blocks)
{
    float left[kDspBlockSize];
    float right[kDspBlockSize];
    float* outputs[] = { left, right };
    for (int b = 0; b < blocks; ++b)
        rig.m_renderer.process(outputs, kDspBlockSize);
}
} // namespace

TEST(RandomChanges, AThousandProgramAndEffectTypeChangesWhileNotesPlayReturnEveryObject)
{
    constexpr int kChanges = 1000;
    // Taken before the font is loaded. The font is still alive at the final comparison, so it must
    // not hold any arena bytes either.
    const std::size_t arenaBefore = cRtMemory::getInstance().getBytesInUse();
    std::unique_ptr<cXfont> font = changesBank().load();
    ASSERT_NE(font, nullptr);
    int programChanges = 0;
    int typeChanges = 0;
    {
        synthtest::SynthRig rig;
        rig.addFont(font.get());
        // The fixed seed makes a failing run repeatable. The lowest 8 bits are dropped because
        // they repeat soonest in this kind of generator.
        std::uint32_t random = 2026u;
        auto next = [&random](std::uint32_t range) {
            random = random * 1664525u + 1013904223u;
            return static_cast<int>((random >> 8) % range);
        };
        // Each round starts a note and then changes either the program or an effect type. A block
        // is rendered after rounds 2, 5, 8 and so on, so three rounds fall between two blocks.
        for (int change = 0; change < kChanges; ++change)
        {
            const int channel = next(2);
            const int key = 48 + next(24);
            rig.noteOn(key, 40 + next(80), channel);
            // Controller 64 is the sustain pedal, sent here as fully up (0) or fully down (127).
            if (next(3) == 0)
                rig.control(64, next(2) * 127, channel);
            if (next(3) == 0)
            {
                rig.program(next(3), channel); // 2 has no preset: the mute model
                ++programChanges;
            }
            else
            {
                cSysexData data;
                // The ids 0, 200 and 400 select the effect type of the three slots.
                cEfxSysex().build(data, channel, next(3) * 200, next(cEfxType::kCompressor + 1));
                rig.m_synth.onSysex(cMidiEventSysex(data.getBytes(), data.getCount()));
                ++typeChanges;
            }
            // Several changes often arrive within one block.
            render(rig, change % 3 == 2 ? 1 : 0);
            // About one key in four stays down, so held notes pile up across the changes.
            if (next(4) != 0)
                rig.noteOff(key, 64, channel);
        }
        render(rig, 50);
        // Four blocks are too few for the tails to end, so the rig is destroyed while released
        // units are still running, and those must go back to the arena too.
        rig.m_synth.detachChannels();
        render(rig, 4);
        EXPECT_GT(rig.m_renderer.getEffectsJobCount(), 1) << "released units were still running their tails";
    }
    // About 333 program and 667 type changes are expected. The bounds make sure that both branches
    // were really taken.
    EXPECT_GT(programChanges, kChanges / 4);
    EXPECT_GT(typeChanges, kChanges / 2);
    EXPECT_EQ(cRtMemory::getInstance().getBytesInUse(), arenaBefore);
}
