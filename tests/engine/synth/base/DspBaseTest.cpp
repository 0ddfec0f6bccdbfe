/*
 * Checks the rules an audio unit lives by: the sample rate it takes when built, the one-pole gain
 * fade, and the way from running through released and tail to done. ProbeEffect records what
 * process() hands to render(), and DspEffectTest wires one to a mixer and drives it block by
 * block. The result of process() tells the owner what to do, 0 to keep the unit and 1 to let it
 * go, and in these tests the 1 comes after a release(). Tails are counted in blocks of 64 samples,
 * so the expected numbers depend on the engine rate.
 */
#include "cDspBase.h"
#include "cDspEffect.h"

#include "EngineRateGuard.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Reads its inputs as every unit must (which clears them) and remembers what it was handed.
class ProbeEffect : public cDspEffect
{
public:
    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override
    {
        ++m_renders;
        m_firstInputSample = 0.0f;
        for (int place = 0; place < kInputBlocks; ++place)
        {
            m_inputs[place] = inputs[place];
            // An unwired place arrives as null. Every other block is read even if its samples are
            // not needed, because the read is what empties it.
            if (inputs[place] != nullptr)
            {
                const float* samples = inputs[place]->takeRead();
                if (place == 1)
                    m_firstInputSample = samples[0];
            }
        }
        for (int place = 0; place < kOutputBlocks; ++place)
            m_outputs[place] = outputs[place];
        // Lets a test see what process() answers when a unit ends itself before its release.
        if (m_finishWhileRendering)
            setFinished();
    }
    void reset() override {}
    void allocateLines(const cDspBusLine&) override {}
    void setParameter(int, int) override {}
    float getTailTime() override { return m_tailSeconds; }

    float m_tailSeconds = 0.0f;
    bool m_finishWhileRendering = false;
    int m_renders = 0;
    float m_firstInputSample = 0.0f;
    cBlockBuffer* m_inputs[kInputBlocks] = {};
    cBlockBuffer* m_outputs[kOutputBlocks] = {};
};

// A line of -1 is unwired, so bus(0, 1) has no third line.
cDspBusLine bus(int a, int b, int c = -1)
{
    cDspBusLine line;
    line.setLine(0, a);
    line.setLine(1, b);
    line.setLine(2, c);
    return line;
}

constexpr int kInputLeft = 10;
constexpr int kInputRight = 11;

// A unit wired like an effect host: output to lines 0, 1, 2, input from lines 10 and 11.
class DspEffectTest : public testing::Test
{
protected:
    DspEffectTest()
    {
        m_effect.setMixerBuffer(m_mixer.get());
        m_effect.setOutputBus(bus(0, 1, 2));
        m_effect.setInputBus(bus(kInputLeft, kInputRight));
    }

    // One block: optionally a voice writes the input, then the unit runs on thread 0.
    int block(bool signal)
    {
        // A silent block is one where the line is not written at all; no zeros are sent.
        if (signal)
            m_mixer->getThreadBlock(kInputLeft, 0, 0)->beginWrite()[0] = 0.5f;
        return m_effect.process(0);
    }

    // Blocks without input until the unit reports finished; how many it took.
    int silentBlocksUntilFinished(int limit)
    {
        // The block that returns 1 is counted too, so a result of 1501 means that 1500 blocks
        // answered 0 first.
        for (int n = 1; n <= limit; ++n)
        {
            if (block(false) == 1)
                return n;
        }
        return -1;
    }

    // Declared before the unit and so destroyed after it, which keeps the unit's raw pointer valid
    // for its whole life.
    std::unique_ptr<cDspMixerBuffer> m_mixer = std::make_unique<cDspMixerBuffer>();
    ProbeEffect m_effect;
};
} // namespace

TEST(DspBase, TakesTheEngineRateWhenBuilt)
{
    EXPECT_FLOAT_EQ(getEngineSampleRate(), 48000.0f);
    // Built before the guard changes the engine rate and checked afterwards: a unit keeps the rate
    // it was built with until setSampleRate() is called.
    cDspBase at48;
    {
        EngineRateGuard rate(44100.0f);
        cDspBase at44;
        EXPECT_FLOAT_EQ(at44.getSampleRate(), 44100.0f);
        EXPECT_FLOAT_EQ(at44.getHalfSampleRate(), 22050.0f);
    }
    EXPECT_FLOAT_EQ(at48.getSampleRate(), 48000.0f);
    at48.setSampleRate(750.0f);
    EXPECT_FLOAT_EQ(at48.getHalfSampleRate(), 375.0f);
}

// 8.6859 is 20 / ln 10, the decibels lost per time constant, so a loss of 43.8 dB takes about
// 5.0427 of them. For 576 samples this gives 576 / 5.0427 + 1 = 115.2 and a coefficient near
// 0.00868.
TEST(DspFade, TimeBecomesWholeSamplesAndAOnePoleCoefficient)
{
    struct Case
    {
        float rate;
        float seconds;
        double samples;
    };
    const Case cases[] = {
        { 48000.0f, 0.012f, 576.0 },
        { 44100.0f, 0.012f, 529.0 }, // 529.2 truncated
        { 48000.0f, 0.05f, 2400.0 },
        { 44100.0f, 0.3f, 13230.0 },
    };
    for (const Case& c : cases)
    {
        EngineRateGuard rate(c.rate);
        cDspFade fade;
        fade.setTime(c.seconds);
        EXPECT_FLOAT_EQ(fade.getCoefficient(), static_cast<float>(1.0 / (c.samples / (43.8 / 8.6859) + 1.0)))
            << c.seconds << " s at " << c.rate;
    }
}

TEST(DspFade, ZeroOrNegativeTimeIsImmediate)
{
    for (float seconds : { 0.0f, -0.5f, -1e9f })
    {
        cDspFade fade;
        // A real fade is set first, so the check fails if a zero or negative time just leaves the
        // old coefficient in place.
        fade.setTime(0.012f);
        fade.setTime(seconds);
        EXPECT_FLOAT_EQ(fade.getCoefficient(), 1.0f) << seconds;
        fade.setTarget(0.7f);
        EXPECT_FLOAT_EQ(fade.step(), 0.7f);
    }
}

TEST(DspFade, RampLosesItsRangeOverOneFadeTimeWithoutOvershoot)
{
    cDspFade fade;
    fade.setTime(0.012f);
    fade.setTarget(1.0f);
    // From 0 towards 1 the distance is 1, so the first step equals the coefficient itself.
    const float first = fade.step();
    EXPECT_FLOAT_EQ(first, fade.getCoefficient());

    float previous = first;
    // Together with the step above this makes 576 steps, which is 0.012 s at 48 kHz.
    for (int i = 1; i < 576; ++i)
    {
        const float gain = fade.step();
        ASSERT_GT(gain, previous);
        ASSERT_LT(gain, 1.0f);
        previous = gain;
    }
    // What is left is (1 - 0.00868)^576, about -43.6 dB, which is why the comparison needs a
    // tolerance.
    const double remainingDb = 20.0 * std::log10(1.0 - fade.getCurrent());
    EXPECT_NEAR(remainingDb, -43.8, 0.5);
}

TEST(DspFade, ResetJumpsToTheStartValueAndStartCanTakeTheTarget)
{
    cDspFade fade;
    EXPECT_FLOAT_EQ(fade.getCurrent(), 0.0f);
    fade.setStartValue(0.25f);
    fade.setTarget(0.8f);
    // reset() moves the current value but keeps the target, as setStartToTarget() shows by still
    // returning 0.8.
    fade.reset();
    EXPECT_FLOAT_EQ(fade.getCurrent(), 0.25f);
    EXPECT_FLOAT_EQ(fade.setStartToTarget(), 0.8f);
    fade.reset();
    EXPECT_FLOAT_EQ(fade.getCurrent(), 0.8f);
    EXPECT_FLOAT_EQ(fade.step(), 0.8f);
}

TEST(DspEffect, StartsAsANamedRunningUnitWithEmptyBuses)
{
    ProbeEffect effect;
    EXPECT_EQ(effect.getName(), "Effect");
    effect.setName("Thru");
    EXPECT_EQ(effect.getName(), "Thru");
    EXPECT_EQ(effect.getState(), cDspEffect::kRunning);
    EXPECT_FALSE(effect.isFinished());
    EXPECT_EQ(effect.getType(), 0);
    EXPECT_EQ(effect.start(0), 0);
    EXPECT_FLOAT_EQ(effect.getTailTime(), 0.0f);
    for (int place = 0; place < cDspBusLine::kSize; ++place)
    {
        EXPECT_EQ(effect.getOutputBus()[place], -1);
        EXPECT_EQ(effect.getInputBus()[place], -1);
        EXPECT_EQ(effect.getSendBus()[place], -1);
        EXPECT_EQ(effect.getSourceBus(0)[place], -1);
        EXPECT_EQ(effect.getSourceBus(1)[place], -1);
    }
}

TEST(DspEffect, SourceBusesOutsideZeroAndOneAreTheSharedEmptyBus)
{
    ProbeEffect effect;
    effect.setSourceBuses(bus(20, 21));
    effect.setSourceBus(bus(30, 31), 1);
    // Index 2 is out of range, so this call must leave both buses as they were.
    effect.setSourceBus(bus(40, 41), 2);
    EXPECT_EQ(effect.getSourceBus(0)[0], 20);
    EXPECT_EQ(effect.getSourceBus(1)[1], 31);
    for (int index : { -1, 2, 7 })
    {
        for (int place = 0; place < cDspBusLine::kSize; ++place)
            EXPECT_EQ(effect.getSourceBus(index)[place], -1);
    }
    // Two units and two indexes give the same address, so the empty bus is one shared object and
    // not a member of the temporary unit.
    EXPECT_EQ(&effect.getSourceBus(2), &ProbeEffect().getSourceBus(5));
}

// A unit whose lines are missing renders nothing, yet stays until its owner releases it,
// so the owner's later messages never reach a deleted unit.
TEST(DspEffect, UnwiredUnitRendersNothingAndIsLetGoOnlyAfterItsRelease)
{
    struct Case
    {
        const char* what;
        bool mixer;
        cDspBusLine output;
        cDspBusLine input;
    };
    // Each case takes away one requirement and keeps the others.
    const Case cases[] = {
        { "no mixer", false, bus(0, 1, 2), bus(10, 11) },
        { "no send line", true, bus(0, 1), bus(10, 11) },
        { "no left output", true, bus(-1, 1, 2), bus(10, 11) },
        { "no right input", true, bus(0, 1, 2), bus(10, -1) },
    };
    auto mixer = std::make_unique<cDspMixerBuffer>();
    for (const Case& c : cases)
    {
        ProbeEffect effect;
        effect.setMixerBuffer(c.mixer ? mixer.get() : nullptr);
        effect.setOutputBus(c.output);
        effect.setInputBus(c.input);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(effect.process(0), 0) << c.what;
        effect.release();
        EXPECT_EQ(effect.process(0), 1) << c.what;
        EXPECT_EQ(effect.m_renders, 0) << c.what;
    }
}

// Inputs and outputs come from different blocks. render() gets the gathered block of each input
// line, which holds what thread 2 wrote, but the output blocks of the thread that runs it, here 3.
TEST_F(DspEffectTest, HandsRenderTheGatheredInputsAndTheThreadsOutputPartials)
{
    // A voice on thread 2 wrote the right input; the unit runs on thread 3.
    m_mixer->getThreadBlock(kInputRight, 2, 0)->beginWrite()[0] = 0.75f;
    EXPECT_EQ(m_effect.process(3), 0);

    EXPECT_EQ(m_effect.m_inputs[0], m_mixer->getBlock(kInputLeft, 0));
    EXPECT_EQ(m_effect.m_inputs[1], m_mixer->getBlock(kInputRight, 0));
    for (int place = 2; place < cDspEffect::kInputBlocks; ++place)
        EXPECT_EQ(m_effect.m_inputs[place], nullptr);
    EXPECT_FLOAT_EQ(m_effect.m_firstInputSample, 0.75f);
    // Signal on the right line alone is enough for the block not to count as silent.
    EXPECT_EQ(m_effect.getSilentBlocks(), 0u);

    for (int place = 0; place < 3; ++place)
        EXPECT_EQ(m_effect.m_outputs[place], m_mixer->getThreadBlock(place, 3, 0));
    EXPECT_EQ(m_effect.m_outputs[3], nullptr);
}

// The tail is 0 s here, so what keeps the unit in kReleased is the input written before each
// block.
TEST_F(DspEffectTest, ReleasedUnitWhoseInputIsStillWrittenNeverFinishes)
{
    m_effect.release();
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(block(true), 0);
    EXPECT_EQ(m_effect.getState(), cDspEffect::kReleased);
    EXPECT_EQ(m_effect.m_renders, 20000);
}

TEST_F(DspEffectTest, TailCountsFromTheFirstSilentBlock)
{
    m_effect.m_tailSeconds = 2.0f; // 1500 blocks at 48 kHz
    block(true);
    m_effect.release();
    block(true);
    EXPECT_EQ(m_effect.getState(), cDspEffect::kReleased);

    // 1500 tail blocks after the first silent one, then the unit finishes.
    EXPECT_EQ(silentBlocksUntilFinished(5000), 1501);
    EXPECT_EQ(m_effect.getState(), cDspEffect::kDone);
    EXPECT_TRUE(m_effect.isFinished());
}

TEST_F(DspEffectTest, SilenceBeforeTheReleaseCountsTowardsTheTail)
{
    m_effect.m_tailSeconds = 2.0f;
    // 2000 silent blocks are more than the 1500 of the tail. The first block after the release
    // therefore enters kTail with the countdown already at 0, and the next one finishes.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(block(false), 0);
    m_effect.release();
    EXPECT_EQ(block(false), 0);
    EXPECT_EQ(m_effect.getState(), cDspEffect::kTail);
    EXPECT_EQ(m_effect.getTailCountdown(), 0u);
    EXPECT_EQ(block(false), 1);
}

TEST_F(DspEffectTest, TailTimeIsClampedToZeroAndOneHundredTwentySeconds)
{
    struct Case
    {
        float seconds;
        std::uint32_t countdown;
    };
    // 1000 s is cut to 120 s, or 120 * 750 = 90000 blocks, and 0.5 s is 375. The silent block just
    // processed is taken off, except at 0, where the unsigned count must not wrap.
    for (const Case c : { Case { -3.0f, 0u }, Case { 1000.0f, 90000u - 1u }, Case { 0.5f, 375u - 1u } })
    {
        ProbeEffect effect;
        effect.setMixerBuffer(m_mixer.get());
        effect.setOutputBus(bus(0, 1, 2));
        effect.setInputBus(bus(kInputLeft, kInputRight));
        effect.m_tailSeconds = c.seconds;
        effect.release();
        effect.process(0);
        EXPECT_EQ(effect.getState(), cDspEffect::kTail) << c.seconds;
        EXPECT_EQ(effect.getTailCountdown(), c.countdown) << c.seconds;
    }
}

TEST_F(DspEffectTest, TailLengthFollowsTheEngineRate)
{
    // The fixture built the unit before this guard, so 1379 blocks instead of 1501 show that the
    // tail uses the current engine rate and not the one from construction.
    EngineRateGuard rate(44100.0f);
    m_effect.m_tailSeconds = 2.0f; // trunc(44100 / 64 * 2) = 1378 blocks
    m_effect.release();
    EXPECT_EQ(silentBlocksUntilFinished(5000), 1379);
}

TEST_F(DspEffectTest, ReleaseActsOnceAndOnlyOnARunningUnit)
{
    m_effect.m_tailSeconds = 0.01f; // 7 blocks
    m_effect.release();
    m_effect.release();
    EXPECT_EQ(m_effect.getState(), cDspEffect::kReleased);
    block(false);
    ASSERT_EQ(m_effect.getState(), cDspEffect::kTail);
    // The first silent block has left 6 of the 7. Another release() must not start the count
    // again.
    const std::uint32_t countdown = m_effect.getTailCountdown();
    m_effect.release();
    EXPECT_EQ(m_effect.getState(), cDspEffect::kTail);
    EXPECT_EQ(m_effect.getTailCountdown(), countdown);

    ASSERT_GT(silentBlocksUntilFinished(100), 0);
    m_effect.release();
    EXPECT_EQ(m_effect.getState(), cDspEffect::kDone);
}

TEST_F(DspEffectTest, UnitFinishedBeforeItsReleaseWaitsForTheRelease)
{
    // The unit ends itself while rendering, yet process() answers 0 until the owner has released
    // it.
    m_effect.m_finishWhileRendering = true;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(block(false), 0);
    m_effect.release();
    EXPECT_EQ(block(false), 1);
}
