/*
 * Checks the plain and the cross delay by sending a single click through a slot and comparing the
 * output sample by sample with a list of expected echoes. The usual path is to build a rig, set
 * the five shared parameters, let the ramps settle, and then render the click. Echo positions are
 * written for 48 kHz, and gains follow from wet level and feedback. Further tests cover the tail
 * time, the logged parameter values and the state after init().
 */
#include "cEfxDelay.h"

#include "cEfxType.h"
#include "support/CapturedLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;

struct Echo
{
    int channel; // 0 left, 1 right
    size_t at;   // sample
    float gain;
};

// Every sample of both outputs is zero except the listed echoes, which have their gains.
void expectEchoes(const StereoSignal& out, const std::vector<Echo>& echoes)
{
    std::vector<float> expected[2] = { std::vector<float>(out.left.size(), 0.0f),
                                       std::vector<float>(out.right.size(), 0.0f) };
    for (const Echo& e : echoes)
        expected[e.channel][e.at] = e.gain;
    const std::vector<float>* actual[2] = { &out.left, &out.right };
    for (int c = 0; c < 2; ++c)
    {
        for (size_t i = 0; i < expected[c].size(); ++i)
        {
            // The one-pole ramps settle within a few dozen float steps of their targets.
            const float tolerance = expected[c][i] == 0.0f ? 0.0f : std::fabs(expected[c][i]) * 5e-5f;
            ASSERT_NEAR((*actual[c])[i], expected[c][i], tolerance) << "channel " << c << " sample " << i;
        }
    }
}

// A left-only click after the ramps of a fresh slot have settled (0.1 s of silence).
StereoSignal clickResponse(EfxSlotRig& run, size_t frames)
{
    // Without this wait the click would meet gains that are still ramping, and the echo levels
    // would be off.
    run.settle(0.1f);
    return run.process(StereoSignal { impulse(frames), std::vector<float>(frames, 0.0f) });
}

// Delays are in milliseconds and wet and dry in percent. Feedback counts in steps of 2 %, so 12
// means 0.24. Both delay types take the same parameter indices.
void setDelays(EfxSlotRig& run, int left, int right, int feedback, int wet, int dry)
{
    cEfxBlock& slot = run.slot();
    slot.setEfxParameter(cEfxStereoDelay::kDelayL, left);
    slot.setEfxParameter(cEfxStereoDelay::kDelayR, right);
    slot.setEfxParameter(cEfxStereoDelay::kFeedback, feedback);
    slot.setEfxParameter(cEfxStereoDelay::kWet, wet);
    slot.setEfxParameter(cEfxStereoDelay::kDry, dry);
}
} // namespace

TEST(EfxDelay, TheFactoryMakesBothDelayTypes)
{
    std::unique_ptr<cEfx> delay = cEfxType::create(cEfxType::kDelay);
    ASSERT_NE(dynamic_cast<cEfxDelay*>(delay.get()), nullptr);
    EXPECT_EQ(delay->getName(), "DELAY");
    std::unique_ptr<cEfx> cross = cEfxType::create(cEfxType::kCrossDelay);
    ASSERT_NE(dynamic_cast<cEfxCrossDelay*>(cross.get()), nullptr);
    EXPECT_EQ(cross->getName(), "CROSS DELAY");
    EXPECT_EQ(cEfxDelay::getPrm(1)->getDefault(), 500);
    EXPECT_EQ(cEfxCrossDelay::getPrm(1)->getDefault(), 250);
    EXPECT_EQ(cEfxCrossDelay::getPrm(5), nullptr);
}

TEST(EfxDelay, EchoesLandOnTheirSamplesWithTheFeedbackGains)
{
    // The sample positions in the echo lists hold only at this rate.
    ASSERT_EQ(getEngineSampleRate(), kRate);
    EfxSlotRig run(cEfxType::kDelay);
    // 0.5 s and 0.25 s, feedback 0.24, wet 0.5.
    setDelays(run, 500, 250, 12, 50, 100);
    // The extra 64 frames keep the last echo, at sample 96000, inside the output.
    const StereoSignal out = clickResponse(run, 4 * 24000 + 64);
    // The first echo carries only the wet level; each later one has passed through the feedback
    // once more. The right side gets no input and must stay silent.
    expectEchoes(out, { { 0, 0, 1.0f },
                        { 0, 24000, 0.5f },
                        { 0, 48000, 0.5f * 0.24f },
                        { 0, 72000, 0.5f * 0.24f * 0.24f },
                        { 0, 96000, 0.5f * 0.24f * 0.24f * 0.24f } });
}

// Feedback -25 is a factor of -0.5, so the echo gains run 1, -0.5, 0.25. Dry is 0, which removes
// the click itself from the output.
TEST(EfxDelay, NegativeFeedbackInvertsEverySecondEcho)
{
    EfxSlotRig run(cEfxType::kDelay);
    setDelays(run, 100, 100, -25, 100, 0);
    const StereoSignal out = clickResponse(run, 3 * 4800 + 64);
    expectEchoes(out, { { 0, 4800, 1.0f }, { 0, 9600, -0.5f }, { 0, 14400, 0.25f } });
}

// The left click leaves on the right after the left delay of 24000 samples, then returns on the
// left after the right delay of 12000 more. A round trip is thus 36000 samples, with one feedback
// factor for each crossing after the first.
TEST(EfxDelay, CrossDelayEchoesAlternateBetweenTheSides)
{
    EfxSlotRig run(cEfxType::kCrossDelay);
    setDelays(run, 500, 250, 12, 50, 100);
    const StereoSignal out = clickResponse(run, 2 * 36000 + 64);
    expectEchoes(out, { { 0, 0, 1.0f },
                        { 1, 24000, 0.5f },
                        { 0, 36000, 0.5f * 0.24f },
                        { 1, 60000, 0.5f * 0.24f * 0.24f },
                        { 0, 72000, 0.5f * 0.24f * 0.24f * 0.24f } });
}

// A delay of 0 ms still takes one sample, so the round trip is 4800 + 1 = 4801 samples and the
// pairs land at 4800 and 4801, then 9601 and 9602.
TEST(EfxDelay, CrossDelayWithTheShortestRightLineEchoesOnTheLeftOneSampleLater)
{
    EfxSlotRig run(cEfxType::kCrossDelay);
    setDelays(run, 100, 0, 24, 100, 0);
    const StereoSignal out = clickResponse(run, 2 * 4801 + 64);
    expectEchoes(
        out, { { 1, 4800, 1.0f }, { 0, 4801, 0.48f }, { 1, 9601, 0.48f * 0.48f }, { 0, 9602, 0.48f * 0.48f * 0.48f } });
}

// At 0 ms the echo comes at sample 1, not on the click itself. At 1000 ms it must arrive whole at
// sample 48000.
TEST(EfxDelay, ShortestAndLongestDelays)
{
    struct Case
    {
        int ms;
        size_t at;
    };
    for (const Case& c : { Case { 0, 1 }, Case { 1000, 48000 } })
    {
        SCOPED_TRACE(testing::Message() << c.ms << " ms");
        EfxSlotRig run(cEfxType::kDelay);
        setDelays(run, c.ms, c.ms, 0, 100, 0);
        const StereoSignal out = clickResponse(run, 48000 + 64);
        expectEchoes(out, { { 0, c.at, 1.0f } });
    }
}

TEST(EfxDelay, WetZeroAndDryFullPassTheInputOnceTheRampsHaveSettled)
{
    EfxSlotRig run(cEfxType::kDelay);
    setDelays(run, 10, 20, 30, 0, 100);
    std::vector<float> in(24000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(static_cast<float>(i) * 0.01f);
    const StereoSignal out = run.process(StereoSignal { in, in });
    // The wet ramp starts at 0 and stays there; the dry ramp rises in 0.012 s.
    for (size_t i = 4800; i < in.size(); ++i)
    {
        ASSERT_NEAR(out.left[i], in[i], 1e-5f) << i;
        ASSERT_NEAR(out.right[i], in[i], 1e-5f) << i;
    }
}

// With feedback g, each pass loses -20·log10(g) dB, and the tail is 72 dB divided by that loss,
// times the delay. For g = 0.24 the loss is 12.4 dB, giving 5.81 delays. The plain delay uses its
// longer line, the cross delay the mean of both.
TEST(EfxDelay, TailTimeIsTheTimeTheEchoesNeedToFallBy72Decibels)
{
    struct Case
    {
        int type;
        int left;
        int right;
        int feedback;
        double delays; // the tail in units of the governing delay
        double delay;  // seconds
    };
    const Case cases[] = {
        { cEfxType::kDelay, 500, 250, 0, 2.12, 0.5 },        // one echo: the 0.02 floor
        { cEfxType::kDelay, 250, 500, 48, 203.0, 0.5 },      // 0.96
        { cEfxType::kDelay, 500, 500, -48, 203.0, 0.5 },     // its magnitude
        { cEfxType::kDelay, 500, 500, 1, 2.12, 0.5 },        // 0.02 itself
        { cEfxType::kCrossDelay, 500, 250, 0, 2.12, 0.375 }, // the mean delay
        { cEfxType::kCrossDelay, 500, 250, 48, 203.0, 0.375 }, { cEfxType::kDelay, 500, 500, 12, 5.81, 0.5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", feedback " << c.feedback);
        EfxSlotRig run(c.type);
        setDelays(run, c.left, c.right, c.feedback, 50, 100);
        // The floor keeps the logarithm finite when feedback is 0, and the magnitude makes
        // negative feedback count like positive.
        const double g = std::max(std::abs(c.feedback) * 0.02, 0.02);
        const double exact = c.delay * 72.0 / (-20.0 * std::log10(g));
        EXPECT_NEAR(run.slot().getTailTime(), exact, exact * 1e-5);
        // Compares with the precomputed figure as well, so the test does not rest on the formula
        // alone. The tolerance is wider because the table is rounded.
        EXPECT_NEAR(run.slot().getTailTime() / c.delay, c.delays, c.delays * 2e-3);
        // A slot that is switched off has no tail.
        run.slot().setSwitch(false);
        EXPECT_EQ(run.slot().getTailTime(), 0.0f);
    }
}

TEST(EfxDelay, ParametersAreClampedConvertedAndLogged)
{
    struct Case
    {
        int index;
        int value;
        const char* line; // null: ignored
    };
    const Case cases[] = {
        { 0, 500, "INFO EFX_PRM_DELAYL: (500) 0.500 sec" },
        { 0, -3, "INFO EFX_PRM_DELAYL: (0) 0.000 sec" },
        { 1, 1200, "INFO EFX_PRM_DELAYR: (1000) 1.000 sec" },
        { 2, 12, "INFO EFX_PRM_FEEDBACK: (12) 24 %" },
        { 2, -60, "INFO EFX_PRM_FEEDBACK: (-48) -96 %" },
        { 3, 50, "INFO EFX_PRM_WET: (50) 50 %" },
        { 4, 101, "INFO EFX_PRM_DRY: (100) 100 %" },
        { 5, 1, nullptr },
        { -1, 1, nullptr },
    };
    // Both types must clamp and log alike. Feedback is logged in percent after clamping, so -60
    // becomes -48 and reads as -96 %.
    for (int type : { cEfxType::kDelay, cEfxType::kCrossDelay })
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "type " << type << ": " << c.index << " = " << c.value);
            std::unique_ptr<cEfx> delay = cEfxType::create(type);
            // Runs before the capture starts, so its own log output, if any, cannot mix with the
            // line under test.
            delay->init();
            CapturedLog log;
            delay->setParameter(c.index, c.value);
            const std::vector<std::string> lines = log.lines();
            if (c.line == nullptr)
                EXPECT_TRUE(lines.empty());
            else
                EXPECT_EQ(lines, std::vector<std::string> { c.line });
        }
    }
}

// Targets are read instead of current values, since no audio has been processed and the ramps have
// not moved towards them.
TEST(EfxDelay, StartsWithHalfSecondLinesAndItsOwnLevels)
{
    cEfxDelay delay;
    delay.init();
    EXPECT_FLOAT_EQ(delay.getLine(0).getDelay(), 0.5f);
    EXPECT_FLOAT_EQ(delay.getLine(1).getDelay(), 0.5f);
    EXPECT_FLOAT_EQ(delay.getFeedback().getTarget(), 0.2f);
    EXPECT_FLOAT_EQ(delay.getWet().getTarget(), 0.9f);
    EXPECT_FLOAT_EQ(delay.getDry().getTarget(), 1.0f);
    delay.setParameter(cEfxStereoDelay::kFeedback, 48);
    EXPECT_FLOAT_EQ(delay.getFeedback().getTarget(), 0.96f);
}
