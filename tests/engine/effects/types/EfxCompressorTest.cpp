/*
 * Checks the compressor effect at two levels: rendered signals go through an EfxSlotRig, while the
 * static gain curve, knee width and detector settings are read directly from a bare
 * cEfxCompressor. Both helpers first bring the effect to a known starting state and then apply the
 * listed parameters in order, so a test names only what it changes. Expected levels are worked out
 * in decibels from the threshold, the ratio and the knee. Rendered tests that judge a steady level
 * skip the start of the output, because the envelope needs time to settle.
 */
#include "cEfxCompressor.h"

#include "cEfxType.h"
#include "support/EfxParameterLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;

// Defaults go in before the list, so a listed value overrides its default. If an index occurs
// twice, the later entry wins.
std::unique_ptr<EfxSlotRig> makeRig(std::initializer_list<std::pair<int, int>> parameters)
{
    auto rig = std::make_unique<EfxSlotRig>(cEfxType::kCompressor);
    rig->applyDefaults(cEfxType::kCompressor);
    for (const auto& [index, value] : parameters)
        rig->slot().setEfxParameter(index, value);
    return rig;
}

// Builds the effect without a slot, so tests can call computeGain() and the getters directly. It
// returns null when the factory yields another type, which is why callers assert on the result
// first.
std::unique_ptr<cEfxCompressor> makeCompressor(std::initializer_list<std::pair<int, int>> parameters = {})
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kCompressor);
    auto* compressor = dynamic_cast<cEfxCompressor*>(efx.get());
    if (compressor == nullptr)
        return nullptr;
    // Ownership moves only after the cast has succeeded. On the null path above, efx still owns
    // the object and deletes it.
    efx.release();
    std::unique_ptr<cEfxCompressor> result(compressor);
    // The parameters must come after init(), which sets its own starting values and would
    // overwrite them.
    result->init();
    result->reset();
    for (const auto& [index, value] : parameters)
        result->setParameter(index, value);
    return result;
}

// Used together with peak(): when both give the same value, the square wave has constant magnitude
// and the gain has no ripple. An empty vector gives INFINITY, so a comparison with a finite level
// fails.
float minimumMagnitude(const std::vector<float>& s)
{
    float m = INFINITY;
    for (float x : s)
        m = std::min(m, std::fabs(x));
    return m;
}

// Converts a linear gain to decibels: 1 gives 0 dB and 0.5 gives about -6.02 dB. The gain must be
// positive, since zero gives minus infinity.
double gainDb(float gain)
{
    return 20.0 * std::log10(gain);
}
} // namespace

TEST(EfxCompressor, IsWhatTheFactoryMakesForTypeSeventeen)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kCompressor);
    ASSERT_NE(dynamic_cast<cEfxCompressor*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "COMPRESSOR");
    EXPECT_TRUE(efx->usesInputFade());
    EXPECT_EQ(efx->getTailTime(), 0.0f);
    // Both lookups must return the same pointer, not merely equal contents. Index 6 is the last
    // parameter, so 7 gives null.
    EXPECT_EQ(cEfxCompressor::getPrm(6), cEfxType::getPrm(cEfxType::kCompressor, 6));
    EXPECT_EQ(cEfxCompressor::getPrm(7), nullptr);
}

TEST(EfxCompressor, HalfScaleSquareAtThresholdMinusTwelveAndRatioFourComesOutAtPointTwoThreeZeroOne)
{
    // Envelope 0.5 × 1.414 = -3.01 dB; 8.99 dB over the threshold, reduced by 3/4 of it.
    std::unique_ptr<EfxSlotRig> rig = makeRig({ { cEfxCompressor::kThreshold, -12 }, { cEfxCompressor::kRatio, 7 } });
    // The reduction is 8.99 × 0.75 = 6.74 dB, a gain of 0.4602, and 0.5 × 0.4602 = 0.2301. Ratio
    // value 7 selects a ratio of 4, which is where the 3/4 comes from.
    const StereoSignal out = rig->process(squareWave(100.0f, 1.0f, kRate, 0.5f));
    // The first half second holds the attack, when the gain is still falling, so only the second
    // half is measured.
    const std::size_t from = static_cast<std::size_t>(0.5f * kRate);
    for (const std::vector<float>& side : { out.left, out.right })
    {
        const std::vector<float> steady = slice(side, from, side.size());
        EXPECT_NEAR(peak(steady), 0.2301f, 1e-4f);
        EXPECT_NEAR(minimumMagnitude(steady), 0.2301f, 1e-4f);
    }
}

TEST(EfxCompressor, DigitalSilenceStaysExactlyZeroWithGainOne)
{
    // The strongest ratio and 24 dB of makeup would expose any residue. The exact comparison also
    // catches a NaN, which could arise from taking the logarithm of a zero envelope, because NaN
    // equals nothing.
    std::unique_ptr<EfxSlotRig> rig = makeRig({ { cEfxCompressor::kRatio, 16 }, { cEfxCompressor::kMakeup, 24 } });
    const StereoSignal out = rig->process(std::vector<float>(static_cast<std::size_t>(kRate), 0.0f));
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_EQ(out.left[i], 0.0f) << i;
        ASSERT_EQ(out.right[i], 0.0f) << i;
    }
    const auto* compressor = dynamic_cast<const cEfxCompressor*>(rig->slot().getEfx());
    ASSERT_NE(compressor, nullptr);
    EXPECT_EQ(compressor->getDetector(0).getEnvelope(), 0.0f);
    EXPECT_EQ(compressor->getDetector(1).getEnvelope(), 0.0f);
}

// Zero and negative envelopes have no finite real logarithm, so the gain computer has to answer 1
// for them without using one. The loops cover each ratio value with hard, half and full knees.
TEST(EfxCompressor, AnEnvelopeAtOrBelowZeroGivesGainOneAtEveryRatioKneeAndThreshold)
{
    for (int ratio = 0; ratio <= 16; ++ratio)
    {
        for (int knee : { 0, 5, 10 })
        {
            for (int threshold : { -40, -12, 0 })
            {
                SCOPED_TRACE(testing::Message()
                             << "ratio " << ratio << ", knee " << knee << ", threshold " << threshold);
                std::unique_ptr<cEfxCompressor> compressor =
                    makeCompressor({ { cEfxCompressor::kRatio, ratio },
                                     { cEfxCompressor::kKneeWidth, knee },
                                     { cEfxCompressor::kThreshold, threshold } });
                ASSERT_NE(compressor, nullptr);
                EXPECT_EQ(compressor->computeGain(0.0f), 1.0f);
                // Negative zero compares equal to zero, so it must take the same path.
                EXPECT_EQ(compressor->computeGain(-0.0f), 1.0f);
                EXPECT_EQ(compressor->computeGain(-1.0f), 1.0f);
                // The smallest positive envelopes are far below any threshold.
                EXPECT_EQ(compressor->computeGain(1e-40f), 1.0f);
                // This literal rounds to the smallest positive float. Here the result only has to
                // be finite; the value 1 is asserted for the slightly larger envelope above.
                EXPECT_TRUE(std::isfinite(compressor->computeGain(1e-45f)));
            }
        }
    }
}

// Ratio value 0 stands for a ratio of 1, so the slope 1 - 1/ratio is 0 and no excess is removed.
// The threshold of -40 dB puts loud noise far above it, where a nonzero slope would show. Makeup
// is then the only change, about 1.995 for 6 dB.
TEST(EfxCompressor, RatioZeroPassesTheInputTimesTheMakeupWhateverTheLevel)
{
    std::unique_ptr<EfxSlotRig> rig =
        makeRig({ { cEfxCompressor::kRatio, 0 }, { cEfxCompressor::kThreshold, -40 }, { cEfxCompressor::kMakeup, 6 } });
    const std::vector<float> in = noise(static_cast<std::size_t>(0.5f * kRate), 1.0f, 21);
    const StereoSignal out = rig->process(in);
    const float makeup = std::pow(10.0f, 6.0f / 20.0f);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out.left[i], in[i] * makeup, 1e-6f) << i;
}

// Covers the hard-knee curve, since init() leaves the knee at 0. The ratio field holds the
// parameter value, not the ratio: 16 means 40, 7 means 4 and 5 means 2. In the last row the
// envelope 0.1 is -20 dB, 20 dB over the threshold, and a ratio of 2 removes half of that.
TEST(EfxCompressor, GainComputerAboveAndBelowTheThreshold)
{
    struct Case
    {
        int threshold;
        int ratio;
        float envelope;
        double expectedDb;
    };
    const Case cases[] = {
        // Ratio 40 is almost a limiter: G = -(X - T) × 0.975.
        { -20, 16, 1.0f, -19.5 },
        { -20, 16, 0.5f, -(20.0 * std::log10(0.5) + 20.0) * 0.975 },
        { -20, 7, 1.0f, -15.0 },
        // Below the threshold nothing changes.
        { -20, 16, 0.09f, 0.0 },
        // Threshold 0 dB: only envelopes above 1 are reduced.
        { 0, 7, 0.999f, 0.0 },
        { 0, 7, 2.0f, -20.0 * std::log10(2.0) * 0.75 },
        { -40, 5, 0.1f, -10.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << ", ratio " << c.ratio << ", envelope "
                                        << c.envelope);
        std::unique_ptr<cEfxCompressor> compressor =
            makeCompressor({ { cEfxCompressor::kThreshold, c.threshold }, { cEfxCompressor::kRatio, c.ratio } });
        ASSERT_NE(compressor, nullptr);
        EXPECT_NEAR(gainDb(compressor->computeGain(c.envelope)), c.expectedDb, 1e-3);
    }
}

// The width depends on two parameters, so a change to either must refresh it. Knee value 5 is an
// amount of 0.5, giving 0.5 × 20 = 10 dB, then 0.5 × 30 = 15 dB once the threshold moves. At a
// threshold of 0 dB the width is zero even with a full knee.
TEST(EfxCompressor, KneeWidthIsTheKneeAmountTimesTheThresholdDistanceFromFullScale)
{
    std::unique_ptr<cEfxCompressor> compressor = makeCompressor();
    ASSERT_NE(compressor, nullptr);
    EXPECT_EQ(compressor->getKneeWidth(), 0.0f);
    compressor->setParameter(cEfxCompressor::kKneeWidth, 5);
    EXPECT_FLOAT_EQ(compressor->getKneeWidth(), 10.0f); // T = -20 from init
    compressor->setParameter(cEfxCompressor::kThreshold, -30);
    EXPECT_FLOAT_EQ(compressor->getKneeWidth(), 15.0f);
    compressor->setParameter(cEfxCompressor::kKneeWidth, 10);
    EXPECT_FLOAT_EQ(compressor->getKneeWidth(), 30.0f);
    compressor->setParameter(cEfxCompressor::kThreshold, 0);
    EXPECT_EQ(compressor->getKneeWidth(), 0.0f);
}

TEST(EfxCompressor, SoftKneeBendsSmoothlyFromNoReductionIntoTheRatio)
{
    // T = -20, k = 1: W = 20, the knee runs from -30 to -10 dB.
    std::unique_ptr<cEfxCompressor> compressor = makeCompressor(
        { { cEfxCompressor::kThreshold, -20 }, { cEfxCompressor::kRatio, 7 }, { cEfxCompressor::kKneeWidth, 10 } });
    ASSERT_NE(compressor, nullptr);
    // Takes the envelope level in decibels and returns the gain in decibels, so the checks below
    // read as points on the curve.
    auto atDb = [&](double db) {
        return gainDb(compressor->computeGain(static_cast<float>(std::pow(10.0, db / 20.0))));
    };
    // At the threshold: -S·(W/2)²/(2W) = -0.75 × 2.5 dB.
    EXPECT_NEAR(atDb(-20.0), -1.875, 1e-3);
    EXPECT_NEAR(atDb(-30.5), 0.0, 1e-4);
    EXPECT_NEAR(atDb(-29.9), 0.0, 1e-3);
    // The two sides of the upper knee edge must meet. The knee formula gives 0.75 × 20² / 40 = 7.5
    // dB at -10 dB, and the straight line gives 0.75 × 10 = 7.5 dB.
    EXPECT_NEAR(atDb(-10.01), -7.5, 0.02);
    EXPECT_NEAR(atDb(-9.99), -7.5, 0.02);
    EXPECT_NEAR(atDb(-5.0), -11.25, 1e-3);
    // Monotonic through the knee.
    double previous = 1.0;
    // A step of 0.25 is exact in binary, so the loop really reaches -5.0. The small allowance in
    // the comparison absorbs float rounding.
    for (double db = -35.0; db <= -5.0; db += 0.25)
    {
        const double g = atDb(db);
        ASSERT_LE(g, previous + 1e-4) << db;
        previous = g;
    }
}

// The loud side lies about 21 dB over the threshold and loses roughly 20.5 dB at a ratio of 40,
// while the quiet side stays below the threshold. Unlinked, the quiet side therefore keeps gain 1;
// linked, it must take the reduction of the loud one.
TEST(EfxCompressor, UnlinkedChannelsFollowTheirOwnEnvelopesLinkedOnesTheLouder)
{
    const std::vector<float> loud = squareWave(100.0f, 0.6f, kRate, 0.8f);
    const std::vector<float> quiet = squareWave(100.0f, 0.6f, kRate, 0.01f);
    const std::size_t from = static_cast<std::size_t>(0.4f * kRate);
    for (int link : { 0, 1 })
    {
        SCOPED_TRACE(link);
        std::unique_ptr<EfxSlotRig> rig = makeRig({ { cEfxCompressor::kThreshold, -20 },
                                                    { cEfxCompressor::kRatio, 16 },
                                                    { cEfxCompressor::kStereoLink, link } });
        const StereoSignal out = rig->process(StereoSignal { loud, quiet });
        // Dividing by the input amplitude turns each output peak into a gain, which makes the two
        // sides comparable despite their different levels.
        const float leftGain = peak(slice(out.left, from, out.size())) / 0.8f;
        const float rightGain = peak(slice(out.right, from, out.size())) / 0.01f;
        EXPECT_LT(gainDb(leftGain), -15.0);
        if (link == 0)
        {
            EXPECT_NEAR(rightGain, 1.0f, 1e-6f);
        }
        else
        {
            EXPECT_NEAR(rightGain, leftGain, 1e-5f);
        }
    }
}

// Parameter values are milliseconds and the detector takes seconds, so 25 becomes 0.025. Comparing
// coefficients with a separately configured detector checks the conversion without repeating the
// coefficient formula here.
TEST(EfxCompressor, AttackAndReleaseTimesReachBothDetectors)
{
    std::unique_ptr<cEfxCompressor> compressor =
        makeCompressor({ { cEfxCompressor::kAttackTime, 25 }, { cEfxCompressor::kReleaseTime, 400 } });
    ASSERT_NE(compressor, nullptr);
    cDspEnvelopeDetector reference;
    reference.setAttackTime(0.025f);
    reference.setReleaseTime(0.4f);
    for (int side = 0; side < 2; ++side)
    {
        EXPECT_EQ(compressor->getDetector(side).getAttackCoefficient(), reference.getAttackCoefficient());
        EXPECT_EQ(compressor->getDetector(side).getReleaseCoefficient(), reference.getReleaseCoefficient());
    }
    // Heard: a longer attack lets more of a sudden onset through.
    float onset[2] = {};
    int i = 0;
    for (int attack : { 1, 100 })
    {
        std::unique_ptr<EfxSlotRig> rig = makeRig({ { cEfxCompressor::kThreshold, -30 },
                                                    { cEfxCompressor::kRatio, 16 },
                                                    { cEfxCompressor::kAttackTime, attack } });
        const StereoSignal out = rig->process(squareWave(200.0f, 0.1f, kRate, 0.8f));
        // The window starts at sample 240, 5 ms in. That is well past a 1 ms attack but only a
        // small part of a 100 ms one, so the slow attack still lets a much higher peak through.
        onset[i++] = peak(slice(out.left, 240, 480));
    }
    EXPECT_GT(onset[1], 2.0f * onset[0]);
}

// These values come from init() alone, as no parameter is set. Makeup is held as a linear factor,
// so 0 dB reads as 1.
TEST(EfxCompressor, InitStartsAtMinusTwentyDecibelsRatioFourHardKneeLinked)
{
    std::unique_ptr<cEfxCompressor> compressor = makeCompressor();
    ASSERT_NE(compressor, nullptr);
    EXPECT_EQ(compressor->getThreshold(), -20.0f);
    EXPECT_EQ(compressor->getRatio(), 4.0f);
    EXPECT_EQ(compressor->getKnee(), 0.0f);
    EXPECT_EQ(compressor->getKneeWidth(), 0.0f);
    EXPECT_EQ(compressor->getMakeup(), 1.0f);
    EXPECT_TRUE(compressor->isLinked());
    cDspEnvelopeDetector reference;
    reference.setAttackTime(0.01f);
    reference.setReleaseTime(0.07f);
    EXPECT_EQ(compressor->getDetector(0).getAttackCoefficient(), reference.getAttackCoefficient());
    EXPECT_EQ(compressor->getDetector(1).getReleaseCoefficient(), reference.getReleaseCoefficient());
}

// The number in brackets is the value after clamping, so -41 logs as -40. The ratio line repeats
// the parameter value and not the ratio it selects. Indices 7 and -1 lie just outside the valid
// range.
TEST(EfxCompressor, ParametersAreClampedConvertedAndLogged)
{
    expectParameterLogs({
        { cEfxType::kCompressor, 0, -12, "INFO EFX_PRM_THRESHOLD: (-12) -12 dB" },
        { cEfxType::kCompressor, 0, -41, "INFO EFX_PRM_THRESHOLD: (-40) -40 dB" },
        { cEfxType::kCompressor, 0, 3, "INFO EFX_PRM_THRESHOLD: (0) 0 dB" },
        { cEfxType::kCompressor, 1, 6, "INFO EFX_PRM_RATIO: (6) 6" },
        { cEfxType::kCompressor, 1, -3, "INFO EFX_PRM_RATIO: (0) 0" },
        { cEfxType::kCompressor, 1, 20, "INFO EFX_PRM_RATIO: (16) 16" },
        { cEfxType::kCompressor, 2, 3, "INFO EFX_PRM_KNEE_WIDTH: (3) 0.300000" },
        { cEfxType::kCompressor, 2, 11, "INFO EFX_PRM_KNEE_WIDTH: (10) 1.000000" },
        { cEfxType::kCompressor, 3, 10, "INFO EFX_PRM_ATTACK_TIME: (10) 0.010 sec" },
        { cEfxType::kCompressor, 3, 300, "INFO EFX_PRM_ATTACK_TIME: (250) 0.250 sec" },
        { cEfxType::kCompressor, 4, 70, "INFO EFX_PRM_RELEASE_TIME: (70) 0.070 sec" },
        { cEfxType::kCompressor, 4, -5, "INFO EFX_PRM_RELEASE_TIME: (0) 0.000 sec" },
        { cEfxType::kCompressor, 5, 25, "INFO EFX_PRM_MAKEUP_GAIN: (24) 24 dB" },
        { cEfxType::kCompressor, 5, -6, "INFO EFX_PRM_MAKEUP_GAIN: (-6) -6 dB" },
        { cEfxType::kCompressor, 6, 2, "INFO EFX_PRM_STEREOLINK: (1) 1" },
        { cEfxType::kCompressor, 6, 0, "INFO EFX_PRM_STEREOLINK: (0) 0" },
        { cEfxType::kCompressor, 7, 1, nullptr },
        { cEfxType::kCompressor, -1, 1, nullptr },
    });
    // Shows what the clamped values turn into: ratio value 16 gives 40, and -6 dB gives a factor
    // of about 0.501. Later, -1 clamps to 0 and gives a ratio of 1.
    std::unique_ptr<cEfxCompressor> compressor = makeCompressor({ { 1, 16 }, { 5, -6 }, { 6, 0 } });
    ASSERT_NE(compressor, nullptr);
    EXPECT_EQ(compressor->getRatio(), 40.0f);
    EXPECT_FLOAT_EQ(compressor->getMakeup(), std::pow(10.0f, -0.3f));
    EXPECT_FALSE(compressor->isLinked());
    compressor->setParameter(1, -1);
    EXPECT_EQ(compressor->getRatio(), 1.0f);
}
