/*
 * Checks the reverb mostly by its impulse response in a slot rig: the input is an impulse on both
 * sides, the dry part is taken off, and what is left shows when the first echo arrives, how the
 * sides differ and how fast the tail falls. The expected numbers follow from the comb lengths,
 * which are scaled from 44.1 kHz to the engine rate. The remaining tests use a bare effect,
 * calling init() before setParameter(), and read its gains or its log.
 */
#include "cEfxReverb.h"

#include "cEfxType.h"
#include "support/CapturedLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The decay and delay figures are worked out for this rate. The rig runs at the engine rate, so
// the two have to agree.
constexpr float kRate = 48000.0f;

// Seconds the envelope of one channel's tail takes to fall by 60 dB, from the slope between
// its -20 dB and -50 dB points (peaks of 1024-sample windows after the loudest one).
double decaySeconds(const std::vector<float>& tail)
{
    // One window is 21.3 ms at 48 kHz. As the measured span is doubled at the end, the result
    // moves in steps of about 43 ms.
    constexpr size_t kWindow = 1024;
    std::vector<double> peaks;
    for (size_t start = 0; start + kWindow <= tail.size(); start += kWindow)
    {
        float peak = 0.0f;
        for (size_t i = start; i < start + kWindow; ++i)
            peak = std::max(peak, std::fabs(tail[i]));
        // The floor of 1e-30 turns a silent window into -600 dB instead of minus infinity.
        peaks.push_back(20.0 * std::log10(std::max(peak, 1e-30f)));
    }
    // The tail must hold at least one whole window, or there is no loudest one to read.
    const auto topAt = std::max_element(peaks.begin(), peaks.end());
    const double top = *topAt;
    long at20 = -1;
    long at50 = -1;
    // The search starts at the loudest window, so the quiet build-up before it is not taken for
    // decay.
    for (auto w = static_cast<size_t>(topAt - peaks.begin()); w < peaks.size(); ++w)
    {
        if (at20 < 0 && peaks[w] < top - 20.0)
            at20 = static_cast<long>(w);
        if (at50 < 0 && peaks[w] < top - 50.0)
            at50 = static_cast<long>(w);
    }
    // -1 reports that there is no usable slope: the tail ended before reaching a mark, or both
    // marks fell into the same window.
    if (at20 < 0 || at50 <= at20)
        return -1.0;
    // The marks are 30 dB apart, hence the factor 2 for 60 dB. Marks 20 windows apart give 2 · 20
    // · 1024 / 48000 = 0.85 s.
    return 2.0 * static_cast<double>((static_cast<std::size_t>(at50 - at20)) * kWindow) / kRate;
}

// The wet part of a slot running the reverb on a mono impulse: output minus the dry input.
StereoSignal impulseResponse(EfxSlotRig& run, size_t frames)
{
    const std::vector<float> in = impulse(frames);
    StereoSignal out = run.process(StereoSignal { in, in });
    // The dry input passes at unity gain and the impulse sits in frame 0 alone, so nothing else
    // needs correcting.
    out.left[0] -= 1.0f;
    out.right[0] -= 1.0f;
    return out;
}
} // namespace

TEST(EfxReverb, IsWhatTheFactoryMakesForTypeSeven)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kReverb);
    ASSERT_NE(dynamic_cast<cEfxReverb*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "REVERB");
    EXPECT_EQ(efx->getTailTime(), 0.0f);
    EXPECT_EQ(cEfxReverb::getPrm(4), cEfxType::getPrm(cEfxType::kReverb, 4));
    EXPECT_EQ(cEfxReverb::getPrm(5), nullptr);
}

TEST(EfxReverb, FirstWetSampleComesAfterTheShortestCombOfEachSide)
{
    // The sample counts below hold at 48 kHz only, so another engine rate stops the test here.
    ASSERT_EQ(getEngineSampleRate(), kRate);
    EfxSlotRig run(cEfxType::kReverb);
    const auto* reverb = dynamic_cast<const cEfxReverb*>(run.slot().getEfx());
    ASSERT_NE(reverb, nullptr);
    EXPECT_EQ(reverb->getNetwork().getComb(0, 0).getDelaySamples(), 1214u);
    EXPECT_EQ(reverb->getNetwork().getComb(0, 0).getSize(), 1224u);

    // Full width: no crossed signal, so each side starts with its own comb.
    const StereoSignal wet = impulseResponse(run, 4096);
    EXPECT_EQ(firstAbove(wet.left, 0.0f), 1214);
    EXPECT_EQ(firstAbove(wet.right, 0.0f), 1239);
}

TEST(EfxReverb, PreDelayMovesTheFirstWetSample)
{
    EfxSlotRig run(cEfxType::kReverb);
    // 100 is the top of the range. The first echoes then fall at 6013 and 6038, well inside the
    // 8192 frames.
    run.slot().setEfxParameter(cEfxReverb::kPreDelay, 100);
    // 0.1 s: the line written before it is read delays by one sample less than its tap.
    const StereoSignal wet = impulseResponse(run, 8192);
    EXPECT_EQ(firstAbove(wet.left, 0.0f), 4799 + 1214);
    EXPECT_EQ(firstAbove(wet.right, 0.0f), 4799 + 1239);
}

TEST(EfxReverb, LevelZeroPassesTheInputUnchanged)
{
    EfxSlotRig run(cEfxType::kReverb);
    run.slot().setEfxParameter(cEfxReverb::kLevel, 0);
    // One second of a 382 Hz sine, far longer than the combs, so the tank is sounding while the
    // wet gain must be exactly 0.
    std::vector<float> in(48000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(static_cast<float>(i) * 0.05f) * 0.8f;
    const StereoSignal out = run.process(StereoSignal { in, in });
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ(out.left[i], in[i]) << i;
        ASSERT_EQ(out.right[i], in[i]) << i;
    }
}

TEST(EfxReverb, WidthZeroGivesBothSidesTheSameReverbFullWidthKeepsThemApart)
{
    struct Case
    {
        int width;
        bool same;
    };
    for (const Case& c : { Case { 0, true }, Case { 127, false } })
    {
        SCOPED_TRACE(testing::Message() << "width " << c.width);
        EfxSlotRig run(cEfxType::kReverb);
        run.slot().setEfxParameter(cEfxReverb::kWidth, c.width);
        const StereoSignal wet = impulseResponse(run, 16384);
        float difference = 0.0f;
        // At width 0 both wet gains are equal, so each side is the same sum of the two tanks and
        // the difference is exactly 0. At full width the crossed gain is 0 and each side hears
        // only its own combs.
        for (size_t i = 0; i < wet.left.size(); ++i)
            difference = std::max(difference, std::fabs(wet.left[i] - wet.right[i]));
        if (c.same)
            EXPECT_EQ(difference, 0.0f);
        else
            EXPECT_GT(difference, 1e-3f);
    }
}

TEST(EfxReverb, RoomSizeSetsTheDecayOfTheLongestComb)
{
    struct Case
    {
        int room;
        float feedback;
    };
    // The feedback is 0.7 + room / 127 · 0.28, so 64 gives 0.7 + 0.1411 = 0.8411.
    for (const Case& c : { Case { 0, 0.7f }, Case { 64, 0.84110236f }, Case { 127, 0.98f } })
    {
        SCOPED_TRACE(testing::Message() << "room size " << c.room);
        EfxSlotRig run(cEfxType::kReverb);
        // Damping would make the high frequencies die faster than the feedback alone, and the
        // decay formula below leaves it out.
        run.slot().setEfxParameter(cEfxReverb::kDamp, 0);
        run.slot().setEfxParameter(cEfxReverb::kRoomSize, c.room);
        const auto* reverb = dynamic_cast<const cEfxReverb*>(run.slot().getEfx());
        ASSERT_NE(reverb, nullptr);
        EXPECT_FLOAT_EQ(reverb->getRoomSize(), c.feedback);

        // The longest comb (1617 samples at 44.1 kHz) loses 20·log10 (feedback) dB per pass.
        const double combSeconds = std::trunc(1617.0 * kRate / 44100.0) / kRate;
        // For feedback 0.7 a pass loses 3.10 dB and takes 1760 / 48000 = 36.7 ms, so 60 dB need
        // 19.4 passes or 0.71 s. At 0.98 it is about 12.5 s. The longest comb makes the fewest
        // passes per second and so outlasts the others.
        const double expected = 60.0 / (-20.0 * std::log10(c.feedback)) * combSeconds;
        // The -50 dB mark comes after about five sixths of the expected time; 1.6 times leaves
        // room for the build-up and for a slower tail.
        const size_t frames = static_cast<size_t>(expected * 1.6 * kRate);
        const StereoSignal wet = impulseResponse(run, frames);
        EXPECT_NEAR(decaySeconds(wet.left), expected, expected * 0.15);
    }
}

TEST(EfxReverb, ParametersAreClampedConvertedAndLogged)
{
    struct Case
    {
        int index;
        int value;
        const char* line; // null: ignored
    };
    // Pre-delay counts in milliseconds here and stops at 100, so 101 is logged as 0.100 sec. The
    // other four settings clamp to 0..127, and an index outside 0..4 leaves no line.
    const Case cases[] = {
        { 0, 25, "INFO EFX_PRM_LEVEL: (25) 25" },
        { 0, 200, "INFO EFX_PRM_LEVEL: (127) 127" },
        { 1, -4, "INFO EFX_PRM_DAMP: (0) 0" },
        { 1, 51, "INFO EFX_PRM_DAMP: (51) 51" },
        { 2, 64, "INFO EFX_PRM_ROOMSIZE: (64) 64" },
        { 3, 127, "INFO EFX_PRM_WIDTH: (127) 127" },
        { 4, 50, "INFO EFX_PRM_PREDELAY: (50) 0.050 sec" },
        { 4, 101, "INFO EFX_PRM_PREDELAY: (100) 0.100 sec" },
        { 5, 10, nullptr },
        { -1, 10, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        cEfxReverb reverb;
        reverb.init();
        // Opened after init(), so that only the line from setParameter() is caught.
        CapturedLog log;
        reverb.setParameter(c.index, c.value);
        const std::vector<std::string> lines = log.lines();
        if (c.line == nullptr)
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string> { c.line });
    }
}

TEST(EfxReverb, StartsAtLevelPointFourFullWidthAndGainsFollowLevelAndWidth)
{
    cEfxReverb reverb;
    reverb.init();
    EXPECT_FLOAT_EQ(reverb.getLevel(), 0.4f);
    EXPECT_FLOAT_EQ(reverb.getWidth(), 1.0f);
    EXPECT_FLOAT_EQ(reverb.getDamping(), 0.2f);
    EXPECT_FLOAT_EQ(reverb.getRoomSize(), 0.84f);
    EXPECT_FLOAT_EQ(reverb.getInputGain(), 0.031496f);
    // Wet1 is the gain of a side's own tank and wet2 that of the crossed one. At full width wet1
    // equals the level and wet2 is 0.
    EXPECT_FLOAT_EQ(reverb.getWet1(), 0.4f);
    EXPECT_FLOAT_EQ(reverb.getWet2(), 0.0f);

    reverb.setParameter(cEfxReverb::kLevel, 127);
    reverb.setParameter(cEfxReverb::kWidth, 0);
    // Narrowing to 0 raises wet2 to the level and leaves wet1 there too; the pair is not halved to
    // make up for the sum.
    EXPECT_FLOAT_EQ(reverb.getWet1(), 1.0f);
    EXPECT_FLOAT_EQ(reverb.getWet2(), 1.0f);
    // The fades get their new targets at once, though no audio has run yet.
    EXPECT_FLOAT_EQ(reverb.getWet1Fade().getTarget(), 1.0f);
    EXPECT_FLOAT_EQ(reverb.getWet2Fade().getTarget(), 1.0f);
    // Checks that the room size reached the last comb of the second side, and that changing level
    // and width left it alone.
    EXPECT_FLOAT_EQ(reverb.getNetwork().getComb(1, 7).getFeedback(), 0.84f);
}
