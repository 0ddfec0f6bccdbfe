/*
 * Sends single clicks through a delay with left, right and centre lines and checks the output
 * sample by sample, so each echo's position and gain can be worked out by hand from the
 * parameters. The helpers set the parameters, let the ramps settle, send the click at frame 0 and
 * compare the whole output with a short list of echoes. Tail time is checked against the decay
 * formula. The last two tests use the effect without a slot, to see its own log lines and start
 * values.
 */
#include "cEfxTripleTapDelay.h"

#include "cEfxType.h"
#include "support/CapturedLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Delays (ms), feedback, levels L, R, C, wet, dry: the parameters in index order.
void setAll(EfxSlotRig& run, const std::vector<int>& values)
{
    // A shorter list leaves the later parameters as they are; the tail time test passes only the
    // three delays and the feedback.
    for (size_t i = 0; i < values.size(); ++i)
        run.slot().setEfxParameter(static_cast<int>(i), values[i]);
}

// A click after the ramps of a fresh slot have settled (0.1 s of silence).
StereoSignal click(EfxSlotRig& run, size_t frames, float left, float right)
{
    run.settle(0.1f);
    return run.process(StereoSignal { impulse(frames, 0, left), impulse(frames, 0, right) });
}

// Every sample is zero but the listed ones, which have their values.
void expectOnly(const std::vector<float>& out, const std::vector<std::pair<size_t, float>>& echoes)
{
    std::vector<float> expected(out.size(), 0.0f);
    // Gains are added, so two echoes that land on the same frame may be listed separately.
    for (const auto& [at, gain] : echoes)
        expected[at] += gain;
    // The tolerance is relative to the expected value, so where no echo is listed it is zero and
    // the output must be exactly silent.
    for (size_t i = 0; i < out.size(); ++i)
    {
        // The one-pole ramps settle within a few dozen float steps of their targets.
        ASSERT_NEAR(out[i], expected[i], std::fabs(expected[i]) * 5e-5f) << "sample " << i;
    }
}
} // namespace

TEST(EfxTripleTapDelay, IsWhatTheFactoryMakesForTypeTen)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kTripleTapDelay);
    ASSERT_NE(dynamic_cast<cEfxTripleTapDelay*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "TRIPLE TAP DELAY");
    EXPECT_EQ(cEfxTripleTapDelay::getPrm(8), cEfxType::getPrm(cEfxType::kTripleTapDelay, 8));
    EXPECT_EQ(cEfxTripleTapDelay::getPrm(9), nullptr);
}

TEST(EfxTripleTapDelay, CentreEchoesSoundOnBothSidesBesideEachSidesOwn)
{
    EfxSlotRig run(cEfxType::kTripleTapDelay);
    // L 0.5 s, R 0.125 s, C 0.3 s; feedback 0.2; levels 0.5, 0.5, 1.0; wet 0.75.
    setAll(run, { 500, 125, 300, 10, 50, 50, 100, 75, 100 });
    // The length reaches just past frame 48000, so that the first repeat of the left line is still
    // inside.
    const StereoSignal out = click(run, 48000 + 64, 1.0f, 0.0f);
    const float c = 0.75f;
    // At 48 kHz the 0.3 s centre line sounds at 14400 with 1.0 × 0.75 and repeats every 14400
    // frames, times 0.2 for each pass. The left line sounds at 24000 with 0.5 × 0.75 = 0.375 and
    // repeats at 48000 with 0.075. The entry at 0 is the dry click.
    expectOnly(
        out.left,
        { { 0, 1.0f }, { 14400, c }, { 24000, 0.375f }, { 28800, c * 0.2f }, { 43200, c * 0.04f }, { 48000, 0.075f } });
    // The right input is silent, so only the centre echoes appear here, with no dry click.
    expectOnly(out.right, { { 14400, c }, { 28800, c * 0.2f }, { 43200, c * 0.04f } });
}

TEST(EfxTripleTapDelay, AMonoInputDrivesTheCentreLineAtTwiceItsLevel)
{
    EfxSlotRig run(cEfxType::kTripleTapDelay);
    setAll(run, { 500, 500, 300, 0, 0, 0, 100, 100, 0 });
    const StereoSignal out = click(run, 24000, 0.5f, 0.5f);
    // The centre line takes the sum of both inputs, 0.5 + 0.5 = 1.0. Dry, feedback and side levels
    // are 0, which leaves this one echo.
    expectOnly(out.left, { { 14400, 1.0f } });
    expectOnly(out.right, { { 14400, 1.0f } });
}

TEST(EfxTripleTapDelay, WithoutTheCentreItIsAStraightStereoDelay)
{
    EfxSlotRig run(cEfxType::kTripleTapDelay);
    setAll(run, { 100, 200, 50, 25, 100, 100, 0, 100, 100 });
    const StereoSignal out = click(run, 2 * 9600 + 64, 1.0f, -1.0f);
    // A feedback of 25 is a gain of 0.5, so each repeat is half the one before. The left line
    // repeats every 4800 frames and the right one every 9600, and the opposite signs would show
    // any mixing of the sides.
    expectOnly(out.left, { { 0, 1.0f }, { 4800, 1.0f }, { 9600, 0.5f }, { 14400, 0.25f }, { 19200, 0.125f } });
    expectOnly(out.right, { { 0, -1.0f }, { 9600, -1.0f }, { 19200, -0.5f } });
}

TEST(EfxTripleTapDelay, TailTimeFollowsTheLongestLine)
{
    struct Case
    {
        std::vector<int> delays;
        int feedback;
        double longest; // seconds
    };
    const Case cases[] = {
        { { 500, 125, 250 }, 10, 0.5 }, // the defaults: the left line
        { { 100, 125, 1000 }, 10, 1.0 },
        { { 100, 700, 250 }, -48, 0.7 },
        { { 100, 700, 250 }, 0, 0.7 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "feedback " << c.feedback << ", longest " << c.longest);
        EfxSlotRig run(cEfxType::kTripleTapDelay);
        setAll(run, { c.delays[0], c.delays[1], c.delays[2], c.feedback });
        // The floor of 0.02 keeps the logarithm finite when the feedback is 0. The absolute value
        // is taken because a negative feedback decays just as fast as a positive one.
        const double g = std::max(std::abs(c.feedback) * 0.02, 0.02);
        // Counts the passes needed to lose 72 dB and multiplies them by the longest delay.
        // Feedback 10 gives a gain of 0.2, or 13.98 dB a pass, so about 5.15 passes of 0.5 s, 2.58
        // s in all. Feedback -48 gives 0.96 and about 142 s with a 0.7 s line.
        const double expected = c.longest * 72.0 / (-20.0 * std::log10(g));
        EXPECT_NEAR(run.slot().getTailTime(), expected, expected * 1e-5);
    }
}

TEST(EfxTripleTapDelay, ParametersAreClampedConvertedAndLogged)
{
    struct Case
    {
        int index;
        int value;
        const char* line; // null: ignored
    };
    const Case cases[] = {
        { 0, 500, "INFO EFX_PRM_DELAYL: (500) 0.500 sec" },
        { 1, 2000, "INFO EFX_PRM_DELAYR: (1000) 1.000 sec" },
        { 2, 250, "INFO EFX_PRM_DELAYC: (250) 0.250 sec" },
        { 3, 49, "INFO EFX_PRM_FEEDBACK: (48) 96 %" },
        { 4, 50, "INFO EFX_PRM_LEVELL: (50) 50" },
        { 5, -1, "INFO EFX_PRM_LEVELR: (0) 0" },
        { 6, 100, "INFO EFX_PRM_LEVELC: (100) 100" },
        { 7, 75, "INFO EFX_PRM_WET: (75) 75 %" },
        { 8, 100, "INFO EFX_PRM_DRY: (100) 100 %" },
        { 9, 1, nullptr },
        { -1, 1, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        cEfxTripleTapDelay delay;
        delay.init();
        // The capture begins after init(), so that only lines written by the one parameter change
        // are counted.
        CapturedLog log;
        delay.setParameter(c.index, c.value);
        const std::vector<std::string> lines = log.lines();
        if (c.line == nullptr)
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string> { c.line });
    }
}

TEST(EfxTripleTapDelay, StartValues)
{
    // These are the values after init() alone, and they differ from the descriptor defaults in
    // places: the right line starts at 0.5 s where the descriptor says 125 ms, and wet at 0.9
    // where it says 75 %. Ramped values are read by their targets, which need no processing to be
    // reached.
    cEfxTripleTapDelay delay;
    delay.init();
    EXPECT_FLOAT_EQ(delay.getLine(cEfxTripleTapDelay::kLeft).getDelay(), 0.5f);
    EXPECT_FLOAT_EQ(delay.getLine(cEfxTripleTapDelay::kRight).getDelay(), 0.5f);
    EXPECT_FLOAT_EQ(delay.getLine(cEfxTripleTapDelay::kCentre).getDelay(), 0.25f);
    EXPECT_FLOAT_EQ(delay.getFeedback().getTarget(), 0.33f);
    EXPECT_FLOAT_EQ(delay.getLevel(cEfxTripleTapDelay::kCentre).getTarget(), 1.0f);
    EXPECT_FLOAT_EQ(delay.getWet().getTarget(), 0.9f);
}
