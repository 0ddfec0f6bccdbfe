/*
 * Steps a cDspTremolo one sample at a time and checks the two gain streams it hands out. Most
 * cases build their tremolo with makeTremolo, which applies the settings and then resets, and
 * record it with run, which can throw away a lead-in first. The recorded gains are checked
 * directly or reduced to minimum, maximum, period and first dip by measureTremolo. The tremolo
 * carries its state between calls, so each run goes on where the last one stopped.
 */
#include "cDspTremolo.h"

#include "EffectMeasures.h"
#include "cXConveter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
// The first test asserts that the engine runs at this rate; the others turn seconds into samples
// with it and depend on that.
constexpr float kRate = 48000.0f;

struct Gains
{
    std::vector<float> a;
    std::vector<float> b;
};

Gains run(cDspTremolo& tremolo, int samples, int skip = 0)
{
    for (int i = 0; i < skip; ++i)
    {
        float a;
        float b;
        tremolo.process(&a, &b);
    }
    Gains gains;
    gains.a.resize(static_cast<std::size_t>(samples));
    gains.b.resize(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        tremolo.process(&gains.a[static_cast<std::size_t>(i)], &gains.b[static_cast<std::size_t>(i)]);
    return gains;
}

// The reset comes after the setters, so the run starts afresh under these settings.
cDspTremolo makeTremolo(float hz, float intensity, float riseSeconds = 0.01f, float fallSeconds = 0.01f)
{
    cDspTremolo tremolo;
    tremolo.setActive(true);
    tremolo.setSpeed(hz);
    tremolo.setIntensity(intensity);
    tremolo.setRiseTime(riseSeconds);
    tremolo.setFallTime(fallSeconds);
    tremolo.reset();
    return tremolo;
}

// Samples from the start of a dip until the gain reaches its floor.
int fallLength(const std::vector<float>& gains, float floor)
{
    const TremoloMeasure m = measureTremolo(gains);
    int start = m.firstDip;
    // firstDip may lie inside a dip, so this loop walks back to where the gain was within 1e-4 of
    // 1. The next loop follows the still falling samples back to the peak itself.
    while (start > 0 && gains[static_cast<std::size_t>(start - 1)] < 1.0f - 1e-4f)
        --start;
    while (start > 0 && gains[static_cast<std::size_t>(start - 1)] > gains[static_cast<std::size_t>(start)])
        --start;
    for (int i = start; i < static_cast<int>(gains.size()); ++i)
    {
        if (gains[static_cast<std::size_t>(i)] <= floor + 1e-6f)
            return i - start;
    }
    return -1;
}
} // namespace

TEST(DspTremolo, ChannelsDipInTurnOncePerPeriodDownToOneMinusIntensity)
{
    ASSERT_EQ(getEngineSampleRate(), kRate);
    struct Case
    {
        float hz;
        float intensity;
    };
    for (const Case& c : { Case { 2.0f, 0.5f }, Case { 1.0f, 1.0f }, Case { 4.0f, 0.25f } })
    {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, intensity " << c.intensity);
        cDspTremolo tremolo = makeTremolo(c.hz, c.intensity);
        // After reset both gains start from 0; measure once the first dips are over.
        const Gains gains = run(tremolo, static_cast<int>(kRate * 4), static_cast<int>(kRate));
        const TremoloMeasure a = measureTremolo(gains.a);
        const TremoloMeasure b = measureTremolo(gains.b);
        // At 2 Hz this is 48000 / 2 = 24000 samples, so the four seconds recorded hold eight
        // periods; the 1 Hz case still holds four.
        const double period = kRate / c.hz;

        for (const TremoloMeasure& m : { a, b })
        {
            EXPECT_NEAR(m.minimum, 1.0f - c.intensity, 1e-6f);
            EXPECT_NEAR(m.maximum, 1.0f, 1e-3f);
            // Each side dips for a half period plus the sample on which the sides swap.
            EXPECT_NEAR(m.period, period, 3.0);
        }
        // The second channel dips half a period after the first.
        EXPECT_NEAR(std::abs(a.firstDip - b.firstDip), period / 2, period * 0.01);
    }
}

TEST(DspTremolo, InactiveTremoloSettlesBothGainsAtOne)
{
    cDspTremolo tremolo = makeTremolo(5.0f, 0.9f);
    // Switched off after the reset, so the run covers the climb back to 1; the first half second
    // is left out of the check.
    tremolo.setActive(false);
    EXPECT_EQ(tremolo.getMinimumGainTarget(), 1.0f);
    const Gains gains = run(tremolo, static_cast<int>(kRate));
    for (int i = static_cast<int>(kRate / 2); i < static_cast<int>(kRate); ++i)
    {
        ASSERT_NEAR(gains.a[static_cast<std::size_t>(i)], 1.0f, 1e-5f) << i;
        ASSERT_NEAR(gains.b[static_cast<std::size_t>(i)], 1.0f, 1e-5f) << i;
    }
}

TEST(DspTremolo, FallTakesTheFallTimeAndSmallDepthsFallAsFastAsDepthPointTwo)
{
    constexpr float kFall = 0.05f;
    struct Case
    {
        float intensity;
        double fallSeconds;
    };
    // A depth d falls at d/2 per fall time; below 0.2 at 0.1 per fall time.
    for (const Case& c : { Case { 0.5f, kFall }, Case { 0.2f, kFall }, Case { 0.1f, kFall * 0.5 } })
    {
        SCOPED_TRACE(testing::Message() << "intensity " << c.intensity);
        // At 1 Hz a half period is 24000 samples, ten times the 2400 of the fall time, so the
        // floor is reached well before the sides swap.
        cDspTremolo tremolo = makeTremolo(1.0f, c.intensity, 0.01f, kFall);
        const Gains gains = run(tremolo, static_cast<int>(kRate * 2), static_cast<int>(kRate));
        // For intensity 0.1 this is 0.05 × 0.5 × 48000 = 1200 samples, give or take 24. The -1 for
        // a floor never reached fails here too.
        EXPECT_NEAR(fallLength(gains.a, 1.0f - c.intensity), c.fallSeconds * kRate, 0.02 * c.fallSeconds * kRate);
    }
}

TEST(DspTremolo, VerySlowSpeedGivesAHalfPeriodOfRateTimesTenThousandOverTwo)
{
    cDspTremolo tremolo;
    tremolo.setSpeed(0.0f); // held at 0.0001 Hz
    EXPECT_EQ(tremolo.getSpeed(), 0.0001f);
    // 48000 × 10000 = 480,000,000 fits in 32 bits, and so does the 1,920,000,000 that 192000 Hz
    // gives below.
    EXPECT_EQ(tremolo.getHalfPeriod(), static_cast<std::uint32_t>(kRate * 10000) / 2);
    // Held at the slowest speed too, and still a whole number of samples.
    tremolo.setSampleRate(192000.0f);
    tremolo.setSpeed(-1.0f);
    EXPECT_GT(tremolo.getHalfPeriod(), 0u);
}

TEST(DspTremolo, NewIntensityGlidesToItsMinimumGainOver512Samples)
{
    cDspTremolo tremolo = makeTremolo(2.0f, 0.2f);
    // Longer than the ramp, so no earlier glide is under way when the intensity changes.
    run(tremolo, 1000);
    tremolo.setIntensity(0.6f);
    // The target moves at once to 1 - 0.6, while the gain in use stays at 0.8 until samples are
    // processed.
    EXPECT_FLOAT_EQ(tremolo.getMinimumGainTarget(), 0.4f);
    float previous = tremolo.getMinimumGain();
    EXPECT_NEAR(previous, 0.8f, 1e-6f);
    for (std::uint32_t i = 1; i < cDspTremolo::kMinimumRampSamples; ++i)
    {
        run(tremolo, 1);
        ASSERT_LT(tremolo.getMinimumGain(), previous) << i;
        ASSERT_GT(tremolo.getMinimumGain(), tremolo.getMinimumGainTarget()) << i;
        previous = tremolo.getMinimumGain();
    }
    // The last sample of the ramp must land on the target exactly, hence the plain equality.
    run(tremolo, 1);
    EXPECT_EQ(tremolo.getMinimumGain(), tremolo.getMinimumGainTarget());
}

TEST(DspTremolo, ResetRestartsFromSilenceOnARandomSide)
{
    std::set<std::uint32_t> firstFalling;
    for (std::uint64_t seed = 1; seed <= 16; ++seed)
    {
        // Seeded before makeTremolo, so that the side its reset draws depends on this seed.
        cXConveter::setRandomSeed(seed);
        cDspTremolo tremolo = makeTremolo(2.0f, 0.5f);
        // No gain is negative, so an output left unwritten fails the checks below.
        float a = -1.0f;
        float b = -1.0f;
        tremolo.process(&a, &b);
        // The falling side sits at its floor, the other starts recovering from 0.
        if (tremolo.getSide() == 1)
        {
            EXPECT_EQ(b, 0.5f);
            EXPECT_GT(a, 0.0f);
            EXPECT_LT(a, 0.5f);
        }
        else
        {
            EXPECT_EQ(a, 0.5f);
            EXPECT_GT(b, 0.0f);
            EXPECT_LT(b, 0.5f);
        }
        firstFalling.insert(tremolo.getSide());
    }
    // Both sides must turn up among the 16 seeds; a fixed starting side would leave one entry.
    EXPECT_EQ(firstFalling.size(), 2u);
}
