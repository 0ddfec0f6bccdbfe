/*
 * Drives one effect slot block by block, with constant input, and checks its gains, output blocks,
 * log lines and state flags. Each test prepares a slot, feeds it through a rig that owns the input
 * and output blocks, and compares what comes out with levels or block counts worked out by hand.
 * Order matters throughout: a slot that has not rendered yet takes a new type at once, while a
 * running one first fades the old effect out and caches parameter changes meanwhile. Fades advance
 * only when a block is rendered, so time is counted in blocks of 64 frames at 48 kHz, about 1.33
 * ms each.
 */
#include "cEfxBlock.h"

#include "cEfxEpTremolo.h"
#include "EffectMeasures.h"
#include "cEfxType.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;
constexpr int kBlock = 64;

// Blocks a one-pole fade of the given time (43.8 dB per fade time) needs to fall under a level.
int fadeBlocks(float fadeSeconds, float level)
{
    // The level in dB divided by the fade's slope gives the time. For a 0.1 s fade down to 0.001,
    // 60 dB / 43.8 dB × 0.1 s is 0.137 s, or 102.7 blocks, which rounds up to 103.
    const double seconds = fadeSeconds * -20.0 * std::log10(level) / 43.8;
    return static_cast<int>(std::ceil(seconds * kRate / kBlock));
}

// A slot's two input blocks and three output blocks, fed and read like mixer lines.
struct SlotRig
{
    struct Output
    {
        std::vector<float> left;
        std::vector<float> right;
        std::vector<float> send;
        bool written = false;
    };

    cBlockBuffer inL;
    cBlockBuffer inR;
    cBlockBuffer outL;
    cBlockBuffer outR;
    cBlockBuffer send;
    // The pointers refer to this rig's own members, so a rig has to be used in place: a copy's
    // pointers would still lead to the original's blocks.
    cBlockBuffer* inputs[2] = { &inL, &inR };
    cBlockBuffer* outputs[3] = { &outL, &outR, &send };

    // One block of constant input; silent leaves the inputs unwritten.
    Output render(cEfxBlock& slot, float left, float right, bool silent = false)
    {
        if (!silent)
        {
            fillFloatBlock(inL.beginWrite(), left, kBlock);
            fillFloatBlock(inR.beginWrite(), right, kBlock);
        }
        slot.render(inputs, outputs);
        Output out;
        // Noted before the blocks are taken below, so that it tells what the slot wrote and not
        // what state the reading left.
        out.written = outL.isValid() && outR.isValid();
        out.left = take(outL);
        out.right = take(outR);
        out.send = take(send);
        return out;
    }

    Output silence(cEfxBlock& slot) { return render(slot, 0.0f, 0.0f, true); }

    static std::vector<float> take(cBlockBuffer& block)
    {
        const float* samples = block.takeRead();
        // Copies the samples, so an Output keeps its values when later blocks reuse the buffer.
        return std::vector<float>(samples, samples + kBlock);
    }
};

// An initialised, reset slot of the type, which an idle slot creates at once.
void prepare(cEfxBlock& slot, int type)
{
    slot.init();
    slot.setType(type);
    // Comes last: the first reset starts every gain at its current target, so tests can expect
    // settled output from the very first block.
    slot.reset();
}

// A slot past its first block, so that type changes fade.
void startRunning(cEfxBlock& slot, SlotRig& rig, int type)
{
    prepare(slot, type);
    rig.render(slot, 1.0f, 1.0f);
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Renders until a type change is done, for at most the fade-out and the block that makes the
// new effect (and one to spare); false when the change still goes on then.
bool finishTypeChange(cEfxBlock& slot, SlotRig& rig)
{
    const int limit = fadeBlocks(cEfxBlock::kSwitchFadeSeconds, cEfxBlock::kSilentGain) + 2;
    for (int b = 0; b < limit && slot.isChangingType(); ++b)
        rig.render(slot, 1.0f, 1.0f);
    return !slot.isChangingType();
}
} // namespace

TEST(EfxBlock, NameIsNullUntilInitCreatesTheFirstEffect)
{
    cEfxBlock slot;
    EXPECT_EQ(slot.getName(), "NULL");
    EXPECT_EQ(slot.getTailTime(), 0.0f);

    // Without an effect nothing is read or written.
    SlotRig rig;
    const SlotRig::Output out = rig.render(slot, 1.0f, 1.0f);
    EXPECT_FALSE(out.written);
    EXPECT_TRUE(rig.inL.isValid());

    // Set before init, because init already logs the type with the block number in front.
    slot.setBlockIndex(2);
    CapturedLog log;
    slot.init();
    EXPECT_EQ(log.lines(), std::vector<std::string> { "INFO (BLOCK2)EFX_TYPE[0]-->\"THRU\"" });
    EXPECT_EQ(slot.getName(), "THRU");
}

TEST(EfxBlock, ResetBeforeTheFirstBlockStartsEveryGainAtItsTargetALaterOneFromItsStart)
{
    cEfxBlock slot;
    prepare(slot, cEfxType::kThru);
    SlotRig rig;
    SlotRig::Output out = rig.render(slot, 0.5f, 0.25f);
    EXPECT_EQ(maxDistance(out.left, 0.5f), 0.0f);
    EXPECT_EQ(maxDistance(out.right, 0.25f), 0.0f);

    slot.setLevel(0.5f);
    for (int b = 0; b < 50; ++b)
        out = rig.render(slot, 0.5f, 0.25f);
    // The level acts squared: 0.5 becomes a gain of 0.25, and 0.25 × the left input of 0.5 is
    // 0.125. The 50 blocks, about 67 ms, let the level fade settle there.
    EXPECT_NEAR(out.left.back(), 0.125f, 1e-4f);

    // The first reset took the targets of that time as start values.
    slot.reset();
    // The level's target is no longer 1, yet the fade goes back to 1, the start value stored by
    // the reset in prepare. A later reset therefore does not jump to the newest target.
    EXPECT_EQ(slot.getLevelFade().getCurrent(), 1.0f);
    EXPECT_EQ(slot.getWetFade().getCurrent(), 1.0f);
    EXPECT_EQ(slot.getOutputEnvelope(), 1.0f);
}

TEST(EfxBlock, SwitchingOffCrossFadesToTheDryInputOverTheSwitchFade)
{
    cEfxBlock slot;
    prepare(slot, cEfxType::kEpTremolo);
    slot.setEfxParameter(1, 100);
    SlotRig rig;
    SlotRig::Output out;
    for (int b = 0; b < 100; ++b)
        out = rig.render(slot, 1.0f, 1.0f);
    // Makes sure the effect clearly alters the signal first; otherwise the later match with the
    // dry input would prove nothing.
    ASSERT_GT(maxDistance(out.left, 1.0f) + maxDistance(out.right, 1.0f), 0.5f);

    {
        CapturedLog log;
        slot.setSwitch(false);
        // The repeated call changes nothing, so a single log line is expected for both.
        slot.setSwitch(false);
        EXPECT_EQ(log.lines(), std::vector<std::string> { "INFO (BLOCK0)EFX_SWITCH-->OFF" });
    }

    const int expected = fadeBlocks(cEfxBlock::kSwitchFadeSeconds, cEfxBlock::kSilentGain);
    int silentAt = -1;
    // Counts from 1 so that silentAt is the number of blocks rendered and compares directly with
    // fadeBlocks. If the wet gain never gets low enough, it stays -1 and the check fails.
    for (int b = 1; b <= 60 && silentAt < 0; ++b)
    {
        out = rig.render(slot, 1.0f, 1.0f);
        if (slot.getWetFade().getCurrent() < cEfxBlock::kSilentGain)
            silentAt = b;
    }
    EXPECT_EQ(silentAt, expected);
    EXPECT_GT(slot.getDryFade().getCurrent(), 1.0f - cEfxBlock::kSilentGain);
    // The effect keeps running, on a faded input.
    EXPECT_LT(slot.getInputFade().getCurrent(), cEfxBlock::kSilentGain);
    // The bound leaves one silent gain for the part of the dry signal still missing and one for
    // what remains of the wet signal.
    EXPECT_LT(maxDistance(out.left, 1.0f), 2 * cEfxBlock::kSilentGain);

    for (int b = 0; b < 40; ++b)
        out = rig.render(slot, 1.0f, 1.0f);
    EXPECT_LT(maxDistance(out.left, 1.0f), 1e-5f);
    EXPECT_LT(maxDistance(out.right, 1.0f), 1e-5f);

    CapturedLog log;
    slot.setSwitch(true);
    EXPECT_EQ(log.lines(), std::vector<std::string> { "INFO (BLOCK0)EFX_SWITCH-->ON" });
    // No block is rendered after the switch, so only the targets are checked: the call turns the
    // cross-fade round and later blocks carry it out.
    EXPECT_EQ(slot.getWetFade().getTarget(), 1.0f);
    EXPECT_EQ(slot.getDryFade().getTarget(), 0.0f);
}

TEST(EfxBlock, TypeChangeFadesTheOldEffectOutBeforeTheNewOneIsMade)
{
    cEfxBlock slot;
    prepare(slot, cEfxType::kEpTremolo);
    EXPECT_EQ(slot.getName(), "EP.TREMOLO"); // an idle slot changes at once
    SlotRig rig;
    for (int b = 0; b < 10; ++b)
        rig.render(slot, 1.0f, 1.0f);

    {
        CapturedLog log;
        // Asking for the type already in place starts no fade and logs nothing.
        slot.setType(cEfxType::kEpTremolo);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_FALSE(slot.isChangingType());
    }

    slot.setType(cEfxType::kThru);
    EXPECT_TRUE(slot.isChangingType());
    EXPECT_EQ(slot.getDryFade().getTarget(), 1.0f);

    // The first block whose wet gain has fallen under the silent gain makes the new effect.
    const int fadeOut = fadeBlocks(cEfxBlock::kSwitchFadeSeconds, cEfxBlock::kSilentGain);
    SlotRig::Output out;
    // Even the block that brings the wet gain under the silent gain keeps the old effect. The slot
    // acts on that gain in the next block, so the change takes fadeOut + 1 blocks, which is why
    // finishTypeChange allows two more than the fade.
    for (int b = 1; b <= fadeOut; ++b)
    {
        out = rig.render(slot, 1.0f, 1.0f);
        ASSERT_EQ(slot.getName(), "EP.TREMOLO") << b;
    }
    // By then the slot passes the dry input.
    EXPECT_LT(maxDistance(out.left, 1.0f), 2 * cEfxBlock::kSilentGain);

    CapturedLog log;
    out = rig.render(slot, 1.0f, 1.0f);
    EXPECT_EQ(log.lines(), std::vector<std::string> { "INFO (BLOCK0)EFX_TYPE[0]-->\"THRU\"" });
    EXPECT_EQ(slot.getName(), "THRU");
    EXPECT_FALSE(slot.isChangingType());
    EXPECT_EQ(slot.getWetFade().getTarget(), 1.0f);
    EXPECT_EQ(slot.getDryFade().getTarget(), 0.0f);
    for (int b = 0; b < 40; ++b)
        out = rig.render(slot, 1.0f, 1.0f);
    EXPECT_GT(slot.getWetFade().getCurrent(), 1.0f - cEfxBlock::kSilentGain);
    EXPECT_LT(maxDistance(out.left, 1.0f), 1e-5f);
}

TEST(EfxBlock, CacheKeepsThirtyTwoChangesDuringATypeChangeAndDropsTheRest)
{
    cEfxBlock slot;
    SlotRig rig;
    startRunning(slot, rig, cEfxType::kThru);

    slot.setType(cEfxType::kEpTremolo);
    std::vector<std::string> lines;
    {
        CapturedLog log;
        // The values run from 2 to 41. The cache takes the first 32, which are 2 to 33, and each
        // of the last 8 logs an error and is lost.
        for (int i = 0; i < 40; ++i)
            slot.setEfxParameter(0, 2 + i);
        lines = log.lines();
    }
    EXPECT_EQ(slot.getCacheCount(), cEfxBlock::PRM_CACHE_SIZE);
    ASSERT_EQ(lines.size(), 8u);
    for (const std::string& line : lines)
        EXPECT_EQ(line, "ERROR Efx cache parameter is full. Change PRM_CACHE_SIZE");

    {
        CapturedLog log;
        ASSERT_TRUE(finishTypeChange(slot, rig));
        lines = log.lines();
    }
    // The new effect is made, then the cached changes follow in arrival order.
    std::vector<std::string> expected { "INFO (BLOCK0)EFX_TYPE[1]-->\"EP.TREMOLO\"" };
    for (int v = 2; v < 2 + cEfxBlock::PRM_CACHE_SIZE; ++v)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "INFO EFX_PRM_SPEED: (%d) %.02f Hz", v, v * 0.05);
        expected.push_back(text);
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(slot.getCacheCount(), 0);
    const auto* tremolo = dynamic_cast<const cEfxEpTremolo*>(slot.getEfx());
    ASSERT_NE(tremolo, nullptr);
    // The last value that fitted, 33, wins, giving 1.65 Hz; 41 would have given 2.05 Hz.
    EXPECT_FLOAT_EQ(tremolo->getTremolo().getSpeed(), 33 * 0.05f);
}

TEST(EfxBlock, SecondTypeChangeDropsTheChangesCachedForTheFirst)
{
    cEfxBlock slot;
    SlotRig rig;
    startRunning(slot, rig, cEfxType::kThru);

    slot.setType(cEfxType::kEpTremolo);
    slot.setEfxParameter(1, 10);
    slot.setEfxParameter(1, 20);
    EXPECT_EQ(slot.getCacheCount(), 2);
    slot.setType(cEfxType::kEqualizer);
    EXPECT_EQ(slot.getCacheCount(), 0);
    // Going back to the tremolo matters: an intensity change left over from the first request
    // would fit this effect and show up in the log, so its absence proves that the cache was
    // emptied.
    slot.setType(cEfxType::kEpTremolo);
    slot.setEfxParameter(0, 100);

    CapturedLog log;
    ASSERT_TRUE(finishTypeChange(slot, rig));
    const std::vector<std::string> lines = log.lines();
    EXPECT_FALSE(contains(lines, "INFO EFX_PRM_INTENSITY: (10) 10 %"));
    EXPECT_TRUE(contains(lines, "INFO EFX_PRM_SPEED: (100) 5.00 Hz"));
}

TEST(EfxBlock, SendIsTheMonoMixTimesTheSendGainWhateverTheLevel)
{
    struct Case
    {
        float level;
        float sendLevel;
    };
    // Both levels act squared. In the last case left is 0.5 × 0.25 = 0.125 and the send is 0.75 ×
    // 0.5 × 0.64 = 0.24. The second case has silent outputs but still a full send of 0.375, since
    // the send does not pass through the level.
    for (const Case& c : { Case { 1.0f, 1.0f }, Case { 0.0f, 1.0f }, Case { 1.0f, 0.0f }, Case { 0.5f, 0.8f } })
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", send " << c.sendLevel);
        cEfxBlock slot;
        slot.init();
        slot.setLevel(c.level);
        slot.setSendLevel(c.sendLevel);
        // Follows the level setters, so the gains start at these values and one block is enough to
        // measure them.
        slot.reset();
        SlotRig rig;
        const SlotRig::Output out = rig.render(slot, 0.5f, 0.25f);
        EXPECT_NEAR(maxDistance(out.left, 0.5f * c.level * c.level), 0.0f, 1e-6f);
        EXPECT_NEAR(maxDistance(out.right, 0.25f * c.level * c.level), 0.0f, 1e-6f);
        // Full send level is a gain of 0.5 on left + right.
        EXPECT_NEAR(maxDistance(out.send, 0.75f * 0.5f * c.sendLevel * c.sendLevel), 0.0f, 1e-6f);
    }
}

TEST(EfxBlock, UnchainedSlotAddsIntoItsOutputsAChainedOneOverwritesThem)
{
    for (bool chained : { false, true })
    {
        SCOPED_TRACE(chained ? "chained" : "unchained");
        cEfxBlock slot;
        slot.init();
        slot.setChained(chained);
        slot.reset();
        SlotRig rig;
        // The outputs already hold 2.0, which tells the two modes apart: adding gives 2.5 and
        // 2.25, overwriting gives 0.5 and 0.25. In both modes the slot uses up its inputs.
        fillFloatBlock(rig.outL.beginWrite(), 2.0f, kBlock);
        fillFloatBlock(rig.outR.beginWrite(), 2.0f, kBlock);
        fillFloatBlock(rig.inL.beginWrite(), 0.5f, kBlock);
        fillFloatBlock(rig.inR.beginWrite(), 0.25f, kBlock);
        slot.render(rig.inputs, rig.outputs);
        EXPECT_FALSE(rig.inL.isValid());
        EXPECT_FALSE(rig.inR.isValid());
        ASSERT_TRUE(rig.outL.isValid());
        EXPECT_EQ(maxDistance(SlotRig::take(rig.outL), chained ? 0.5f : 2.5f), 0.0f);
        EXPECT_EQ(maxDistance(SlotRig::take(rig.outR), chained ? 0.25f : 2.25f), 0.0f);
    }
}

TEST(EfxBlock, FinishedSlotFallsUnderTheFloorThenFadesOutOverThreeTenthsOfASecond)
{
    cEfxBlock slot;
    prepare(slot, cEfxType::kThru);
    SlotRig rig;
    // Long enough for the output envelope to settle from its start value of 1 to the input's 0.5,
    // the -6 dB from which the decay below is reckoned.
    for (int b = 0; b < 1000; ++b)
        rig.render(slot, 0.5f, -0.5f);

    // While the input sounds, a finishing slot keeps running.
    slot.finish();
    // These 1000 blocks last about 1.33 s, far longer than the 0.21 s the envelope needs to reach
    // the floor in silence, so only the sounding input can be holding the slot.
    for (int b = 0; b < 1000; ++b)
        rig.render(slot, 0.5f, -0.5f);
    EXPECT_FALSE(slot.isUnderfloor());

    CapturedLog log;
    int underfloorAt = -1;
    int terminateAt = -1;
    for (int b = 1; b <= 2000 && terminateAt < 0; ++b)
    {
        rig.silence(slot);
        if (underfloorAt < 0 && slot.isUnderfloor())
            underfloorAt = b;
        if (slot.isTerminated())
            terminateAt = b;
    }
    // The envelope falls from -6 dB to -96 dB at 43.8 dB per 0.1 s (a little slower in block steps).
    const double blockSeconds = kBlock / kRate;
    // 90 dB at this slope take 0.205 s, about 154 blocks; the tolerance of 0.02 s is 15 blocks.
    EXPECT_NEAR(underfloorAt * blockSeconds, 0.1 * 90.0 / 43.8, 0.02);
    EXPECT_NEAR((terminateAt - underfloorAt) * blockSeconds,
                cEfxBlock::kFinishFadeSeconds * -20.0 * std::log10(cEfxBlock::kSilentGain) / 43.8, 0.01);
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "INFO xxxxxxxxxxxxxxxxxxxxxxxx m_underfloor = true",
                                                       "INFO xxxxxxxxxxxxxxxxxxxxxxxx m_terminate = true" }));

    // Done for good.
    for (int b = 0; b < 10; ++b)
        rig.render(slot, 0.5f, 0.5f);
    EXPECT_TRUE(slot.isTerminated());
}

// Reset leaves the envelope at 1, so a slot that never got input still has the full 96 dB to fall:
// 0.219 s, about 164 blocks, against 154 from a level of 0.5. Finishing right after a reset thus
// does not end the slot at once.
TEST(EfxBlock, FinishRightAfterResetWaitsForTheEnvelopeToDecayFromOne)
{
    cEfxBlock slot;
    prepare(slot, cEfxType::kThru);
    slot.finish();
    SlotRig rig;
    int underfloorAt = -1;
    for (int b = 1; b <= 1000 && underfloorAt < 0; ++b)
    {
        rig.silence(slot);
        if (slot.isUnderfloor())
            underfloorAt = b;
    }
    EXPECT_NEAR(underfloorAt * kBlock / kRate, 0.1 * 96.0 / 43.8, 0.02);
}
