/*
 * Checks the shared lookup tables for sine, cosine, exponential and cubic weights, and the helpers
 * that turn frequencies and times into table positions or sample counts. Table ends are compared
 * exactly, points between them mostly within a small tolerance. The tables hold one entry more
 * than their step count, so an argument of 1 has an entry of its own.
 */
#include "cDspTables.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DspTables, SineAndCosineCoverZeroToPiWithExactEnds)
{
    const float* sine = getDspSineTable();
    const float* cosine = getDspCosineTable();
    EXPECT_EQ(sine[0], 0.0f);
    EXPECT_EQ(cosine[0], 1.0f);
    EXPECT_FLOAT_EQ(sine[kDspTrigTableSteps / 2], 1.0f);
    EXPECT_NEAR(cosine[kDspTrigTableSteps / 2], 0.0f, 1e-6f);
    EXPECT_EQ(sine[kDspTrigTableSteps], 0.0f);
    EXPECT_EQ(cosine[kDspTrigTableSteps], -1.0f);
    for (int i = 0; i < kDspTrigTableSteps; i += 97)
    {
        EXPECT_NEAR(sine[i], std::sin(kDspPi * i / kDspTrigTableSteps), 1e-6) << i;
        EXPECT_NEAR(cosine[i], std::cos(kDspPi * i / kDspTrigTableSteps), 1e-6) << i;
    }
}

TEST(DspTables, ExponentialFallsFromOneToExpMinusPi)
{
    const float* table = getDspExpTable();
    EXPECT_EQ(table[0], 1.0f);
    EXPECT_NEAR(table[kDspExpTableSteps], std::exp(-kDspPi), 1e-7);
    for (int i = 1; i <= kDspExpTableSteps; ++i)
        ASSERT_LT(table[i], table[i - 1]) << i;
    EXPECT_FLOAT_EQ(dspExp(0.5f), table[kDspExpTableSteps / 2]);
}

TEST(DspTables, CubicWeightsSumToOneAndInterpolateTheMiddlePoints)
{
    // The returned pointer leads to four weights for the points at -1, 0, 1 and 2. At t = 0 the
    // whole weight lies on the second point, at t = 1 on the third.
    const float* atZero = getDspCubicWeights(0.0f);
    EXPECT_EQ(atZero[0], 0.0f);
    EXPECT_EQ(atZero[1], 1.0f);
    EXPECT_EQ(atZero[2], 0.0f);
    EXPECT_EQ(atZero[3], 0.0f);
    const float* atOne = getDspCubicWeights(1.0f);
    EXPECT_EQ(atOne[1], 0.0f);
    EXPECT_EQ(atOne[2], 1.0f);
    // Just below 1 still reads row 255, never the end row.
    EXPECT_EQ(getDspCubicWeights(0.9999f), getDspCubicWeights(255.0f / 256.0f));
    for (int row = 0; row <= kDspCubicTableSteps; row += 16)
    {
        const float* w = getDspCubicWeights(static_cast<float>(row) / kDspCubicTableSteps);
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f) << row;
    }
    // A straight line is reproduced exactly: points -1, 0, 1, 2 at t = 0.25 give 0.25.
    const float* w = getDspCubicWeights(0.25f);
    EXPECT_NEAR(-1.0f * w[0] + 0.0f * w[1] + 1.0f * w[2] + 2.0f * w[3], 0.25f, 1e-6f);
}

TEST(DspTables, FrequencyMappingClampsToHalfTheRate)
{
    EXPECT_FLOAT_EQ(dspNormalisedFrequency(12000.0f, 24000.0f), 0.5f);
    EXPECT_EQ(dspNormalisedFrequency(30000.0f, 24000.0f), 1.0f);
    EXPECT_EQ(dspNormalisedFrequency(-5.0f, 24000.0f), 0.0f);

    float s = 0.0f;
    float c = 0.0f;
    // The argument is a fraction of π, so 1 lands on the exact table ends and 0.5 on the sine's
    // peak.
    dspSinCos(1.0f, s, c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, -1.0f);
    dspSinCos(0.5f, s, c);
    EXPECT_FLOAT_EQ(s, 1.0f);
}

TEST(DspTables, SecondsToSamplesTruncatesAndClamps)
{
    struct Case
    {
        float seconds;
        std::uint32_t expected;
    };
    // 0.0010208 s is 48.998 samples and truncates to 48. Twenty seconds would be 960000 and is
    // held at the maximum, as is 1e30, whose product would not fit the integer type. NaN gives the
    // minimum.
    const Case cases[] = {
        { 0.0f, 1 },     { -1.0f, 1 },      { 0.001f, 48 },    { 0.0010208f, 48 },
        { 1.0f, 48000 }, { 20.0f, 480000 }, { 1e30f, 480000 }, { std::nanf(""), 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(dspSecondsToSamples(c.seconds, 48000.0f, 1, 480000), c.expected) << c.seconds;
}
