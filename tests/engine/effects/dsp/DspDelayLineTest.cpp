#include "cDspDelayLine.h"

#include "cDspTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;

// Index of the largest magnitude.
int peakIndex(const std::vector<float>& values)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(values.size()); ++i)
    {
        if (std::fabs(values[static_cast<std::size_t>(i)]) > std::fabs(values[static_cast<std::size_t>(best)]))
            best = i;
    }
    return best;
}

// A cross-fading line fed with the ramp x = i: the output i - y is the delay it plays.
struct RampedIntp
{
    explicit RampedIntp(float maxSeconds, bool writesFirst) : writeFirst(writesFirst) { line.setMaxDelay(maxSeconds); }

    float step()
    {
        const float x = static_cast<float>(sample++);
        line.stepCrossfade();
        if (writeFirst)
            line.write(x);
        const float y = line.read();
        if (!writeFirst)
            line.write(x);
        return x - y;
    }

    std::vector<float> run(int count)
    {
        std::vector<float> delays(static_cast<std::size_t>(count));
        for (float& d : delays)
            d = step();
        return delays;
    }

    cDspDelayLineIntp line;
    bool writeFirst;
    int sample = 0;
};

// A modulated line fed with the ramp x = i, its levels at full from the start: i - y is the delay it plays.
struct RampedMod
{
    RampedMod()
    {
        line.setMaxDelay(0.03f);
        line.setDelay(0.005f); // 240 samples
        line.setDepth(0.002f); // 96 samples
        line.setLfoShape(cDspLfo::kTri);
        line.setLfoFrequency(50.0f);
        line.setWetLevel(1.0f);
        line.setDryLevel(0.0f);
        line.reset();
        line.reset();
    }

    std::vector<float> run(int count)
    {
        std::vector<float> delays(static_cast<std::size_t>(count));
        for (float& d : delays)
        {
            const float x = static_cast<float>(sample++);
            float y = 0.0f;
            line.process(&x, &y);
            d = x - y;
        }
        return delays;
    }

    cDspModDelayLineIntp line;
    int sample = 0;
};

float largestStep(const std::vector<float>& values)
{
    float largest = 0.0f;
    for (size_t i = 1; i < values.size(); ++i)
        largest = std::max(largest, std::fabs(values[i] - values[i - 1]));
    return largest;
}
} // namespace

TEST(DspDelayLine, DelayIsStoredInWholeSamplesWithinTheBuffer)
{
    struct Case
    {
        float seconds;
        std::uint32_t samples;
    };
    const Case cases[] = {
        { 0.0f, 1 }, { -0.5f, 1 }, { 0.01f, 480 }, { 0.010019f, 480 }, { 0.1f, 4800 }, { 5.0f, 4800 }
    };
    cDspDelayLine line;
    line.setMaxDelay(0.1f);
    ASSERT_EQ(line.getLength(), 4800u);
    for (const Case& c : cases)
    {
        line.setDelay(c.seconds);
        EXPECT_EQ(line.getDelaySamples(), c.samples) << c.seconds;
        EXPECT_FLOAT_EQ(line.getDelay(), c.samples / kRate);
    }
    line.setMaxDelay(100.0f);
    EXPECT_EQ(line.getLength(), cDspDelayLine::kMaxLength);
}

TEST(DspDelayLine, ReadAtZeroIsTheSampleTwoBackAndFractionsInterpolate)
{
    cDspDelayLine line;
    line.setMaxDelay(0.01f);
    for (int i = 0; i < 100; ++i)
        line.write(static_cast<float>(i));

    // The last write was 99, so k samples back holds 100 - k.
    EXPECT_EQ(line.read(0.0f), 98.0f);
    EXPECT_EQ(line.read(5.0f), 93.0f);
    // A straight line is reproduced exactly between the points.
    EXPECT_FLOAT_EQ(line.read(3.5f), 100.0f - 5.5f);
    EXPECT_FLOAT_EQ(line.read(10.25f), 100.0f - 12.25f);
    // Just below the next whole sample still reads weight row 255.
    EXPECT_EQ(line.read(0.999f), line.read(255.0f / 256.0f));
    EXPECT_FLOAT_EQ(line.readAtTime(10.0f / kRate), 88.0f);
    // Beyond the buffer the read holds at its far end.
    EXPECT_TRUE(std::isfinite(line.read(1e9f)));
    EXPECT_EQ(line.read(-50.0f), 98.0f);
}

TEST(DspDelayLine, CubicReadFollowsASineBetweenSamples)
{
    cDspDelayLine line;
    line.setMaxDelay(0.01f);
    const double w = 2.0 * kDspPi * 1000.0 / kRate;
    const int written = 200;
    for (int i = 0; i < written; ++i)
        line.write(static_cast<float>(std::sin(w * i)));
    for (float d : { 0.25f, 7.5f, 33.75f })
    {
        const double position = written - (d + 2.0); // k back holds sample written - k
        EXPECT_NEAR(line.read(d), std::sin(w * position), 2e-3) << d;
    }
}

TEST(DspDelayLine, ClearZeroesAndReallocationStartsSilent)
{
    cDspDelayLine line;
    line.setMaxDelay(0.001f);
    for (int i = 0; i < 30; ++i)
        line.write(1.0f);
    line.clear();
    EXPECT_EQ(line.read(3.0f), 0.0f);
    for (int i = 0; i < 30; ++i)
        line.write(1.0f);
    line.setDelay(0.001f);
    line.setMaxDelay(0.0005f);
    EXPECT_EQ(line.getLength(), 24u);
    EXPECT_EQ(line.getDelaySamples(), 48u); // not re-clamped; taps clamp on use
    EXPECT_EQ(line.tap(48), 0.0f);
}

TEST(DspDelayLineIntp, TapDelayDependsOnWhetherTheOwnerWritesFirst)
{
    for (bool writeFirst : { false, true })
    {
        for (float seconds : { 0.0f, 0.001f, 0.05f })
        {
            cDspDelayLineIntp line;
            line.setMaxDelay(0.101f);
            line.setDelay(seconds);
            line.clear();
            std::vector<float> out(3000);
            for (int i = 0; i < 3000; ++i)
            {
                const float x = i == 0 ? 1.0f : 0.0f;
                line.stepCrossfade();
                if (writeFirst)
                    line.write(x);
                out[static_cast<std::size_t>(i)] = line.read();
                if (!writeFirst)
                    line.write(x);
            }
            const int samples = std::max(1, static_cast<int>(seconds * kRate));
            // Written first, the shortest delay passes the current sample straight through.
            EXPECT_EQ(peakIndex(out), writeFirst ? samples - 1 : samples) << seconds << " " << writeFirst;
            EXPECT_EQ(out[static_cast<std::size_t>(peakIndex(out))], 1.0f);
        }
    }
}

TEST(DspDelayLineIntp, DelayChangeCrossFadesFromTheOldTapToTheNew)
{
    RampedIntp ramp(1.0f, false);
    ramp.line.setDelay(0.01f); // 480 samples
    ramp.line.clear();
    ramp.run(1000);
    ramp.line.setDelay(0.02f); // 960 samples
    const std::vector<float> delays = ramp.run(20000);

    EXPECT_NEAR(delays[0], 480.0f, 0.01f);
    EXPECT_NEAR(delays.back(), 960.0f, 0.01f);
    // About a fifth of a second, never a jump.
    EXPECT_LT(largestStep(delays), 5.0f);
    const auto halfway = std::find_if(delays.begin(), delays.end(), [](float d) { return d > 720.0f; });
    EXPECT_GT(halfway - delays.begin(), 500);
    EXPECT_LT(halfway - delays.begin(), 0.2f * kRate);
    EXPECT_EQ(ramp.line.getCrossfade().getState(), cDspTapCrossfade::kTapB);
    EXPECT_FLOAT_EQ(ramp.line.getDelay(), 0.02f);
}

TEST(DspDelayLineIntp, ChangesDuringAFadeWaitAndTheLatestWins)
{
    RampedIntp ramp(1.0f, false);
    ramp.line.setDelay(0.002f); // 96
    ramp.line.clear();
    ramp.run(10);
    ramp.line.setDelay(0.004f); // 192: starts the fade
    ramp.run(100);
    ramp.line.setDelay(0.02f);  // 960: superseded before it is used
    ramp.line.setDelay(0.006f); // 288
    const std::vector<float> delays = ramp.run(40000);

    const float highest = *std::max_element(delays.begin(), delays.end());
    EXPECT_LT(highest, 288.01f);
    EXPECT_NEAR(delays.back(), 288.0f, 0.01f);
    // The first fade arrives at 192 before the second one starts.
    const auto at192 = std::find_if(delays.begin(), delays.end(), [](float d) { return std::fabs(d - 192.0f) < 1.0f; });
    ASSERT_NE(at192, delays.end());
    EXPECT_TRUE(std::all_of(delays.begin(), at192, [](float d) { return d <= 192.5f; }));
}

TEST(DspDelayLineIntp, ClearJumpsToTheLatestDelayAndTheNextChangeFadesAgain)
{
    RampedIntp ramp(1.0f, false);
    ramp.line.setDelay(0.002f);
    ramp.line.clear();
    ramp.run(10);
    ramp.line.setDelay(0.004f);
    ramp.run(30000); // fade to tap B completed
    ASSERT_EQ(ramp.line.getCrossfade().getState(), cDspTapCrossfade::kTapB);

    ramp.line.setDelay(0.008f); // 384
    ramp.line.clear();
    ramp.sample = 0;
    std::vector<float> delays = ramp.run(1000);
    EXPECT_NEAR(delays[500], 384.0f, 0.01f); // no fade after clear

    // The first change after the clear still cross-fades instead of jumping.
    ramp.line.setDelay(0.004f); // 192
    delays = ramp.run(30000);
    EXPECT_NEAR(delays[0], 384.0f, 0.5f);
    EXPECT_LT(largestStep(delays), 5.0f);
    EXPECT_NEAR(delays.back(), 192.0f, 0.01f);
}

TEST(DspModDelayLineIntp, WithoutModulationItPlaysTheCentreDelay)
{
    RampedMod ramp;
    ramp.line.setModulationOn(false);
    ramp.line.reset();
    ramp.line.reset();
    const std::vector<float> delays = ramp.run(2000);
    // Read before the write: the audible delay is the centre plus two samples.
    EXPECT_TRUE(std::all_of(delays.begin() + 242, delays.end(), [](float d) { return d == 242.0f; }));
}

TEST(DspModDelayLineIntp, ModulationSweepsFromTheCentreUpByTheDepth)
{
    RampedMod ramp;
    ramp.run(1000);
    const std::vector<float> delays = ramp.run(960); // one LFO period
    const auto [low, high] = std::minmax_element(delays.begin(), delays.end());
    EXPECT_NEAR(*low, 242.0f, 0.5f);
    EXPECT_NEAR(*high, 242.0f + 96.0f, 0.5f);
}

TEST(DspModDelayLineIntp, SwitchingModulationOrDepthCrossFades)
{
    RampedMod ramp;
    ramp.run(1000);
    ramp.line.setModulationOn(false);
    std::vector<float> delays = ramp.run(20000);
    EXPECT_LT(largestStep(delays), 3.0f);
    EXPECT_NEAR(delays.back(), 242.0f, 0.01f);

    ramp.line.setModulationOn(true);
    ramp.line.setDepth(0.004f);
    delays = ramp.run(20000);
    EXPECT_LT(largestStep(delays), 3.0f);
    const std::vector<float> settled = ramp.run(960);
    EXPECT_NEAR(*std::max_element(settled.begin(), settled.end()), 242.0f + 192.0f, 0.5f);

    // A reset after a completed fade leaves the next change a full cross-fade too.
    ramp.line.setModulationOn(false);
    ramp.run(20000);
    ramp.line.reset();
    ramp.run(1000);
    ramp.line.setDelay(0.006f);
    delays = ramp.run(20000);
    EXPECT_NEAR(delays[0], 242.0f, 0.5f);
    EXPECT_LT(largestStep(delays), 3.0f);
    EXPECT_NEAR(delays.back(), 290.0f, 0.01f);
}

TEST(DspModDelayLineIntp, DepthIsKeptInsideTheBuffer)
{
    RampedMod ramp;
    ramp.line.setMaxDelay(0.01f); // 480 samples
    ramp.line.setDelay(0.008f);   // 384
    ramp.line.setDepth(0.01f);    // would reach 864
    ramp.line.reset();
    ramp.run(2000);
    const std::vector<float> delays = ramp.run(960);
    const float high = *std::max_element(delays.begin(), delays.end());
    EXPECT_NEAR(high, 478.0f, 0.5f); // the farthest reach that still interpolates inside 480
    // Still a triangle: the top is a point, not a plateau of clipped reads.
    const auto nearTop = std::count_if(delays.begin(), delays.end(), [&](float d) { return d > high - 1.0f; });
    EXPECT_LE(nearTop, 12);
}

TEST(DspModDelayLineIntp, FeedbackRepeatsAndLevelsFadeInAfterTheFirstReset)
{
    cDspModDelayLineIntp line;
    line.setMaxDelay(0.03f);
    line.setDelay(0.001f); // 48 samples, audible 50
    line.setModulationOn(false);
    line.setWetLevel(1.0f);
    line.setDryLevel(1.0f);
    line.setFeedback(0.5f);
    line.reset();

    // Fresh: the levels start at 0 and glide up over about 0.05 s.
    std::vector<float> ramp(4800);
    for (float& y : ramp)
    {
        const float x = 1.0f;
        line.process(&x, &y);
    }
    EXPECT_LT(ramp[0], 0.01f);
    EXPECT_GT(ramp[4799], 1.9f);

    line.reset();
    std::vector<float> out(200);
    for (int i = 0; i < 200; ++i)
    {
        const float x = i == 0 ? 1.0f : 0.0f;
        line.process(&x, &out[static_cast<std::size_t>(i)]);
    }
    EXPECT_FLOAT_EQ(out[0], 1.0f);   // dry
    EXPECT_FLOAT_EQ(out[50], 1.0f);  // first echo
    EXPECT_FLOAT_EQ(out[100], 0.5f); // fed back once
    EXPECT_FLOAT_EQ(out[150], 0.25f);
}

TEST(DspModDelayLineSimple, ModulationScalesTheDelayFromZeroToTheDepth)
{
    struct Case
    {
        float modulation;
        float delay; // samples
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 1.0f, 96.0f }, { 0.5f, 48.0f }, { 0.25f, 24.0f }, { 0.1f, 9.6f } };
    for (const Case& c : cases)
    {
        cDspModDelayLineSimple line;
        line.setDepth(0.002f);
        float y = 0.0f;
        for (int i = 0; i < 600; ++i)
            y = line.process(static_cast<float>(i), c.modulation);
        EXPECT_NEAR(599.0f - y, c.delay, 1e-3f) << c.modulation;
    }

    // Far beyond the buffer the read holds at its end; reset silences it.
    cDspModDelayLineSimple line;
    line.setDepth(1.0f);
    float y = 0.0f;
    for (int i = 0; i < 1000; ++i)
        y = line.process(static_cast<float>(i), 1.0f);
    EXPECT_FLOAT_EQ(999.0f - y, 509.0f);
    line.reset();
    EXPECT_EQ(line.process(0.0f, 0.5f), 0.0f);
}
