#include "cDspInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DspInterpolator, SteppedAtBlockRateCovers43Point8DecibelsInItsTime)
{
    cDspInterpolator smoother;
    const float blockRate = getEngineSampleRate() / kDspBlockSize;
    smoother.setSampleRate(blockRate);
    smoother.setTarget(1.0f);
    smoother.setTime(0.1f);
    smoother.reset();
    EXPECT_EQ(smoother.getCurrent(), 1.0f);

    const int steps = static_cast<int>(0.1f * blockRate);
    for (int i = 0; i < steps; ++i)
        smoother.step(0.0f);
    // 75 discrete steps fall a little short of the continuous 43.8 dB.
    EXPECT_NEAR(20.0 * std::log10(smoother.getCurrent()), -43.8, 1.5);

    // Stepping towards other values leaves the stored target for reset.
    EXPECT_EQ(smoother.getTarget(), 1.0f);
    smoother.reset();
    EXPECT_EQ(smoother.getCurrent(), 1.0f);
}

TEST(DspInterpolator, TimeShorterThanOneStepIsImmediate)
{
    cDspInterpolator smoother;
    smoother.setTime(0.0f);
    EXPECT_EQ(smoother.step(0.25f), 0.25f);
    EXPECT_EQ(dspSmoothingCoefficient(1e-9f, 48000.0f), 1.0f);
    // Huge times give a tiny coefficient instead of an overflowed count.
    const float slow = dspSmoothingCoefficient(1e9f, 48000.0f);
    EXPECT_GT(slow, 0.0f);
    EXPECT_LT(slow, 1e-8f);
}
