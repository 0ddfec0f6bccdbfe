/*
 * Times the envelope follower against the engine rate, then checks its exact edge cases. The time
 * setters fix the coefficients, process takes one level per call, and the envelope carries over
 * between calls, so the release phase starts from what the attack phase left.
 */
#include "cDspEnvelopeDetector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kRate = 48000.0f;

double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}
} // namespace

TEST(DspEnvelopeDetector, AttackAndReleaseCover43Point8DecibelsInTheirTimes)
{
    ASSERT_EQ(getEngineSampleRate(), kRate);
    cDspEnvelopeDetector detector;
    detector.setAttackTime(0.01f);
    detector.setReleaseTime(0.1f);
    detector.reset();

    for (int i = 0; i < static_cast<int>(0.01f * kRate); ++i)
        detector.process(1.0f);
    EXPECT_NEAR(decibels(1.0 - detector.getEnvelope()), -43.8, 0.5);

    // A full second settles the envelope near 1, and dividing by the held value measures the fall
    // from there.
    for (int i = 0; i < static_cast<int>(kRate); ++i)
        detector.process(1.0f);
    const float held = detector.getEnvelope();
    for (int i = 0; i < static_cast<int>(0.1f * kRate); ++i)
        detector.process(0.0f);
    EXPECT_NEAR(decibels(detector.getEnvelope() / held), -43.8, 0.5);
}

TEST(DspEnvelopeDetector, LevelEqualToTheEnvelopeKeepsItAndResetClearsIt)
{
    cDspEnvelopeDetector detector;
    detector.setAttackTime(0.0f);
    detector.setReleaseTime(0.05f);
    EXPECT_EQ(detector.getAttackCoefficient(), 1.0f);
    EXPECT_EQ(detector.process(0.7f), 0.7f);
    EXPECT_EQ(detector.process(0.7f), 0.7f);
    EXPECT_LT(detector.process(0.2f), 0.7f);
    detector.reset();
    EXPECT_EQ(detector.getEnvelope(), 0.0f);
}
