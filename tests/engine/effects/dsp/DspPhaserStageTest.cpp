/*
 * Checks one phaser stage as a first-order all-pass: its sweep limits are stored as fractions of
 * half the sample rate, and the control passed with each sample picks a point between them. The
 * coefficient is recovered from the impulse response, so the stage is reset before each
 * measurement.
 */
#include "cDspPhaserStage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The stage's impulse response, n samples.
std::vector<double> impulseResponse(cDspPhaserStage& stage, float m, int n)
{
    stage.reset();
    std::vector<double> h(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        h[static_cast<std::size_t>(i)] = stage.process(i == 0 ? 1.0f : 0.0f, m);
    return h;
}
} // namespace

TEST(DspPhaserStage, LimitsAreHeldWithinZeroAndPointNineEightOfHalfTheRate)
{
    cDspPhaserStage stage;
    const float half = stage.getHalfSampleRate();
    struct Case
    {
        float lowHz;
        float highHz;
        float low;
        float high;
    };
    for (const Case& c : { Case { 0.0f, half, 0.0f, 0.98f }, Case { -100.0f, 60000.0f, 0.0f, 0.98f },
                           Case { half * 0.25f, half * 0.5f, 0.25f, 0.5f } })
    {
        stage.setRange(c.lowHz, c.highHz);
        EXPECT_FLOAT_EQ(stage.getLow(), c.low);
        EXPECT_FLOAT_EQ(stage.getHigh(), c.high);
    }
}

TEST(DspPhaserStage, IsAnAllPassWhosePoleFollowsTheSweep)
{
    cDspPhaserStage stage;
    const float half = stage.getHalfSampleRate();
    stage.setRange(half * 0.1f, half * 0.9f);
    for (float m : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE(m);
        const std::vector<double> h = impulseResponse(stage, m, 4000);
        // H(z) = (a + z^-1) / (1 + a z^-1) with a = -exp(-π·w).
        const double a = -std::exp(-kPi * (0.1 + 0.8 * m));
        // Expanding H(z) gives a as the first sample and 1 - a² as the second. For m = 0.5, w is
        // 0.5, so a is -exp(-π/2), about -0.208, and the second sample is about 0.957.
        EXPECT_NEAR(h[0], a, 1e-3);
        EXPECT_NEAR(h[1], 1.0 - a * a, 2e-3);
        // Unit gain at every frequency: the impulse response carries unit energy.
        double energy = 0.0;
        for (double v : h)
            energy += v * v;
        EXPECT_NEAR(energy, 1.0, 1e-4);
    }
}
