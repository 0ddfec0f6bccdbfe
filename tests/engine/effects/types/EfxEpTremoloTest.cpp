/*
 * Feeds a constant signal to the tremolo effect, so that the output traces its gain curve
 * directly, and checks period, depth and the alternation of left and right on that curve. The
 * effect is driven without a slot: the helper makes it through the factory, then calls init and
 * reset, and a test changes parameters before it processes blocks of 64 frames. Further tests
 * cover the starting values, processing in place, and the clamping and logging of parameters.
 */
#include "cEfxEpTremolo.h"

#include "EffectMeasures.h"
#include "cEfxType.h"
#include "cXConveter.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;
constexpr int kBlock = 64;

// Returns an effect that is ready to process, or null if the factory made another type; callers
// assert on that before use.
std::unique_ptr<cEfxEpTremolo> makeTremolo()
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kEpTremolo);
    auto* tremolo = dynamic_cast<cEfxEpTremolo*>(efx.get());
    if (tremolo == nullptr)
        return nullptr;
    // Ownership moves to the typed pointer only after the cast has succeeded. On the early return
    // above, efx still owns the object and frees it.
    efx.release();
    std::unique_ptr<cEfxEpTremolo> result(tremolo);
    result->init();
    result->reset();
    return result;
}

struct Output
{
    std::vector<float> left;
    std::vector<float> right;
};

// Feeds a constant input in 64-frame blocks; the first skip seconds are dropped.
Output runOnDc(cEfx& efx, float seconds, float skipSeconds = 0.0f, float dc = 1.0f)
{
    // Both counts round down to whole blocks: 0.25 s is 12000 frames, or 187 blocks and not 187.5.
    // Skipped blocks are still processed, so the effect's state moves on through them.
    const int blocks = static_cast<int>(seconds * kRate) / kBlock;
    const int skipBlocks = static_cast<int>(skipSeconds * kRate) / kBlock;
    std::vector<float> in(kBlock, dc);
    float outL[kBlock];
    float outR[kBlock];
    Output out;
    for (int b = 0; b < blocks; ++b)
    {
        efx.process(in.data(), in.data(), outL, outR, kBlock);
        if (b < skipBlocks)
            continue;
        out.left.insert(out.left.end(), outL, outL + kBlock);
        out.right.insert(out.right.end(), outR, outR + kBlock);
    }
    return out;
}
} // namespace

TEST(EfxEpTremolo, IsWhatTheFactoryMakesForTypeOne)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kEpTremolo);
    ASSERT_NE(dynamic_cast<cEfxEpTremolo*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "EP.TREMOLO");
    EXPECT_TRUE(efx->usesInputFade());
    EXPECT_EQ(efx->getTailTime(), 0.0f);
    EXPECT_EQ(cEfxEpTremolo::getPrm(1), cEfxType::getPrm(cEfxType::kEpTremolo, 1));
    EXPECT_EQ(cEfxEpTremolo::getPrm(2), nullptr);
}

TEST(EfxEpTremolo, MeasuredPeriodAndDepthOnDcMatchSpeedAndIntensity)
{
    ASSERT_EQ(getEngineSampleRate(), kRate);
    struct Case
    {
        int speed;     // × 0.05 Hz
        int intensity; // %
    };
    // Half periods longer than the 0.18 s fall, so every dip reaches its floor.
    for (const Case& c : { Case { 41, 33 }, Case { 20, 60 }, Case { 30, 100 }, Case { 2, 50 } })
    {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", intensity " << c.intensity);
        std::unique_ptr<cEfxEpTremolo> tremolo = makeTremolo();
        ASSERT_NE(tremolo, nullptr);
        tremolo->setParameter(0, c.speed);
        tremolo->setParameter(1, c.intensity);
        const double hz = c.speed * 0.05;
        // Three and a half periods remain after the first second is dropped, enough to hold
        // several dips: about 1.7 s at 2.05 Hz, and 35 s at 0.1 Hz.
        const float seconds = static_cast<float>(3.5 / hz);
        const Output out = runOnDc(*tremolo, seconds + 1.0f, 1.0f);

        const TremoloMeasure left = measureTremolo(out.left);
        const TremoloMeasure right = measureTremolo(out.right);
        for (const TremoloMeasure& m : { left, right })
        {
            // On an input of 1 the output equals the gain, so the lowest value is 1 minus the
            // intensity: 0.67 for 33 %. The period is in samples, for example 48000 / 2.05 =
            // 23415.
            EXPECT_NEAR(1.0f - m.minimum, c.intensity * 0.01f, 1e-4f);
            EXPECT_NEAR(m.maximum, 1.0f, 1e-3f);
            EXPECT_NEAR(m.period, kRate / hz, 3.0);
        }
        // Left and right take turns.
        EXPECT_NEAR(std::abs(left.firstDip - right.firstDip), kRate / hz / 2, kRate / hz * 0.01);
    }
}

TEST(EfxEpTremolo, FreshlyInitialisedRunsAtThreePointSevenHertzWithDepthPointNineFive)
{
    std::unique_ptr<cEfxEpTremolo> tremolo = makeTremolo();
    ASSERT_NE(tremolo, nullptr);
    const cDspTremolo& dsp = tremolo->getTremolo();
    EXPECT_TRUE(dsp.isActive());
    EXPECT_FLOAT_EQ(dsp.getSpeed(), 3.7f);
    EXPECT_FLOAT_EQ(dsp.getIntensity(), 0.95f);
    EXPECT_FLOAT_EQ(dsp.getRiseTime(), 0.05f);
    EXPECT_FLOAT_EQ(dsp.getFallTime(), 0.18f);

    // The first second is dropped so that the start from gain 0 is not taken for a dip.
    const Output out = runOnDc(*tremolo, 4.0f, 1.0f);
    EXPECT_NEAR(measureTremolo(out.left).period, kRate / 3.7, 3.0);
}

TEST(EfxEpTremolo, IntensityZeroPassesTheInputOnceTheGainsHaveRisen)
{
    std::unique_ptr<cEfxEpTremolo> tremolo = makeTremolo();
    ASSERT_NE(tremolo, nullptr);
    tremolo->setParameter(1, 0);
    // Both gains start from 0 after reset and rise within the 0.05 s rise time.
    const Output out = runOnDc(*tremolo, 2.0f, 0.25f, 0.5f);
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_NEAR(out.left[i], 0.5f, 1e-6f) << i;
        ASSERT_NEAR(out.right[i], 0.5f, 1e-6f) << i;
    }
}

TEST(EfxEpTremolo, ProcessesInPlaceLikeIntoSeparateArrays)
{
    // The same seed goes in before each effect is made, so anything random drawn while setting up
    // comes out alike for both. Without it the exact comparison below could fail for reasons
    // unrelated to the buffers.
    cXConveter::setRandomSeed(7);
    std::unique_ptr<cEfxEpTremolo> inPlace = makeTremolo();
    cXConveter::setRandomSeed(7);
    std::unique_ptr<cEfxEpTremolo> separate = makeTremolo();
    ASSERT_NE(inPlace, nullptr);
    ASSERT_NE(separate, nullptr);
    for (int b = 0; b < 200; ++b)
    {
        float left[kBlock];
        float right[kBlock];
        float inL[kBlock];
        float inR[kBlock];
        for (int i = 0; i < kBlock; ++i)
        {
            // A ramp that repeats after 97 frames, so blocks of 64 start at different points of
            // it. The right side is the negative of the left, which would expose swapped channels.
            // The input is kept twice because the in-place call overwrites its own copy.
            inL[i] = left[i] = static_cast<float>((b * kBlock + i) % 97) / 97.0f;
            inR[i] = right[i] = -inL[i];
        }
        float outL[kBlock];
        float outR[kBlock];
        inPlace->process(left, right, left, right, kBlock);
        separate->process(inL, inR, outL, outR, kBlock);
        for (int i = 0; i < kBlock; ++i)
        {
            ASSERT_EQ(left[i], outL[i]);
            ASSERT_EQ(right[i], outR[i]);
        }
    }
}

TEST(EfxEpTremolo, ParametersAreClampedConvertedAndLogged)
{
    struct Case
    {
        int index;
        int value;
        const char* line; // null: ignored
        float speed;
        float intensity;
    };
    // The effect is new for each case, so the value that is not set must still be the one from
    // init: 3.7 Hz or 0.95. A speed of 1 is raised to 2 and gives 2 * 0.05 = 0.10 Hz.
    const Case cases[] = {
        { 0, 41, "INFO EFX_PRM_SPEED: (41) 2.05 Hz", 2.05f, 0.95f },
        { 0, 1, "INFO EFX_PRM_SPEED: (2) 0.10 Hz", 0.1f, 0.95f },
        { 0, 300, "INFO EFX_PRM_SPEED: (250) 12.50 Hz", 12.5f, 0.95f },
        { 1, 33, "INFO EFX_PRM_INTENSITY: (33) 33 %", 3.7f, 0.33f },
        { 1, -5, "INFO EFX_PRM_INTENSITY: (0) 0 %", 3.7f, 0.0f },
        { 1, 150, "INFO EFX_PRM_INTENSITY: (100) 100 %", 3.7f, 1.0f },
        { 2, 50, nullptr, 3.7f, 0.95f },
        { -1, 50, nullptr, 3.7f, 0.95f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        std::unique_ptr<cEfxEpTremolo> tremolo = makeTremolo();
        ASSERT_NE(tremolo, nullptr);
        // Capture begins after the effect is set up, so that the comparison covers what
        // setParameter logs.
        CapturedLog log;
        tremolo->setParameter(c.index, c.value);
        const std::vector<std::string> lines = log.lines();
        if (c.line == nullptr)
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string> { c.line });
        EXPECT_FLOAT_EQ(tremolo->getTremolo().getSpeed(), c.speed);
        EXPECT_FLOAT_EQ(tremolo->getTremolo().getIntensity(), c.intensity);
    }
}
