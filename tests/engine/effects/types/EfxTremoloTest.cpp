/*
 * Exercises a tremolo and its panning variant at three levels: the objects the factory makes, the
 * log lines their parameters write, and the sound they give in a slot. The gain curve is read
 * straight off the output, because a constant input of 1.0 comes out as the gain itself. The sound
 * tests that measure dips first let the rig settle, so that ramps from the start do not count as
 * part of the wobble. Where a rate is chosen, the EngineRate object is made before the rig and so
 * also outlives it.
 */
#include "cEfxLfoGain.h"

#include "EffectMeasures.h"
#include "cEfxType.h"
#include "support/EfxParameterLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

TEST(EfxTremoloFamily, FactoryMakesTypesTwelveAndThirteen)
{
    std::unique_ptr<cEfx> tremolo = cEfxType::create(cEfxType::kTremolo);
    ASSERT_NE(dynamic_cast<cEfxTremolo*>(tremolo.get()), nullptr);
    EXPECT_EQ(tremolo->getName(), "TREMOLO");
    // Compares addresses, not contents: the class and the catalogue must hand out the same
    // descriptor object.
    EXPECT_EQ(cEfxTremolo::getPrm(1), cEfxType::getPrm(cEfxType::kTremolo, 1));
    EXPECT_EQ(cEfxTremolo::getPrm(2), nullptr);

    std::unique_ptr<cEfx> pan = cEfxType::create(cEfxType::kTremoloPan);
    ASSERT_NE(dynamic_cast<cEfxTremoloPan*>(pan.get()), nullptr);
    EXPECT_EQ(pan->getName(), "TREMOLO-PAN");
    EXPECT_EQ(cEfxTremoloPan::getPrm(2), cEfxType::getPrm(cEfxType::kTremoloPan, 2));
    EXPECT_EQ(cEfxTremoloPan::getPrm(3), nullptr);
}

TEST(EfxTremoloFamily, ParametersAreClampedConvertedAndLogged)
{
    // Each line shows the clamped raw number in brackets, then the converted one. A speed of 300
    // becomes 250, and 250 × 0.05 gives 12.50 Hz; a phase of 40 becomes 18, and 18 × 10 gives 180
    // degrees. A null line means that the index has no parameter and must log nothing.
    expectParameterLogs({
        { cEfxType::kTremolo, 0, 108, "INFO EFX_PRM_SPEED: (108) 5.40 Hz" },
        { cEfxType::kTremolo, 0, 1, "INFO EFX_PRM_SPEED: (2) 0.10 Hz" },
        { cEfxType::kTremolo, 0, 300, "INFO EFX_PRM_SPEED: (250) 12.50 Hz" },
        { cEfxType::kTremolo, 1, 50, "INFO EFX_PRM_INTENSITY: (50) 50 %" },
        { cEfxType::kTremolo, 1, -5, "INFO EFX_PRM_INTENSITY: (0) 0 %" },
        { cEfxType::kTremolo, 2, 5, nullptr },
        { cEfxType::kTremoloPan, 0, 80, "INFO EFX_PRM_SPEED: (80) 4.00 Hz" },
        { cEfxType::kTremoloPan, 1, 175, "INFO EFX_PRM_INTENSITY: (100) 100 %" },
        { cEfxType::kTremoloPan, 2, 9, "INFO EFX_PRM_PHASE: (9) 90 DEGREE" },
        { cEfxType::kTremoloPan, 2, 40, "INFO EFX_PRM_PHASE: (18) 180 DEGREE" },
        { cEfxType::kTremoloPan, 2, -1, "INFO EFX_PRM_PHASE: (0) 0 DEGREE" },
        { cEfxType::kTremoloPan, 3, 1, nullptr },
    });
}

TEST(EfxTremoloFamily, TremoloDipsBothChannelsByTheIntensityOncePerPeriodAtEitherRate)
{
    struct Case
    {
        int speed;     // × 0.05 Hz
        int intensity; // %
    };
    for (float sampleRate : { 48000.0f, 44100.0f })
    {
        for (const Case& c : { Case { 108, 50 }, Case { 20, 100 }, Case { 250, 25 } })
        {
            SCOPED_TRACE(testing::Message() << c.speed << ", " << c.intensity << " at " << sampleRate);
            EngineRate rate(sampleRate);
            EfxSlotRig rig(cEfxType::kTremolo, { { 0, c.speed }, { 1, c.intensity } });
            rig.settle(0.3f);
            // Three seconds hold three full periods even at the slowest case, speed 20, which is 1
            // Hz.
            const StereoSignal out = rig.process(constant(1.0f, 3.0f, sampleRate));
            EXPECT_EQ(out.left, out.right);
            const TremoloMeasure m = measureTremolo(out.left);
            EXPECT_NEAR(m.maximum, 1.0f, 1e-3f);
            // The top of the swing stays at 1 and only the bottom moves: an intensity of 25 dips
            // to 0.75, one of 100 to silence.
            EXPECT_NEAR(m.minimum, 1.0f - c.intensity * 0.01f, 1e-3f);
            const double period = sampleRate / (c.speed * 0.05);
            // The tolerance is two samples or 0.02 % of the period, whichever is larger. Speed 20
            // at 48 kHz has a period of 48000 samples and so gets 9.6; speed 108 has about 8889
            // and gets the floor of 2.
            EXPECT_NEAR(m.period, period, std::max(2.0, period * 2e-4));
        }
    }
}

TEST(EfxTremoloFamily, IntensityZeroAndAFreshTremoloPassTheInput)
{
    // A fresh tremolo's depth target is 0 until the slot passes in the intensity.
    for (int type : { cEfxType::kTremolo, cEfxType::kTremoloPan })
    {
        SCOPED_TRACE(type);
        EfxSlotRig fresh(type);
        EfxSlotRig still(type, { { 1, 0 } });
        const std::vector<float> in = noise(24000, 0.5f);
        for (EfxSlotRig* rig : { &fresh, &still })
        {
            // Neither rig is settled first, so the very first samples must already pass unchanged.
            const StereoSignal out = rig->process(in);
            for (std::size_t i = 0; i < in.size(); ++i)
                ASSERT_NEAR(out.left[i], in[i], 1e-6f) << i;
        }
    }
}

TEST(EfxTremoloFamily, TremoloPanGainsAddUpToOneAtHalfACycleApart)
{
    for (float sampleRate : { 48000.0f, 44100.0f })
    {
        SCOPED_TRACE(sampleRate);
        EngineRate rate(sampleRate);
        // Phase 18 is 180 degrees and intensity 100 the full depth, so one side's gain is one
        // minus the other's at every moment.
        EfxSlotRig rig(cEfxType::kTremoloPan, { { 0, 80 }, { 1, 100 }, { 2, 18 } });
        rig.settle(0.3f);
        const StereoSignal out = rig.process(constant(1.0f, 1.0f, sampleRate));
        float worst = 0.0f;
        for (std::size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::fabs(out.left[i] + out.right[i] - 1.0f));
        EXPECT_LT(worst, 1e-4f);
        // The sound moves all the way: each side falls silent in turn.
        EXPECT_NEAR(measureTremolo(out.left).minimum, 0.0f, 1e-3f);
        EXPECT_NEAR(measureTremolo(out.right).minimum, 0.0f, 1e-3f);
    }
}

TEST(EfxTremoloFamily, TremoloPanPhaseSetsTheDelayOfTheRightChannelsDip)
{
    struct Case
    {
        int phase;
        double fractionOfPeriod; // how far the right dip lies from the left one
    };
    for (float sampleRate : { 48000.0f, 44100.0f })
    {
        for (const Case& c : { Case { 0, 0.0 }, Case { 9, 0.25 }, Case { 18, 0.5 } })
        {
            SCOPED_TRACE(testing::Message() << "phase " << c.phase << " at " << sampleRate);
            EngineRate rate(sampleRate);
            EfxSlotRig rig(cEfxType::kTremoloPan, { { 0, 80 }, { 1, 75 }, { 2, c.phase } });
            rig.settle(0.3f);
            const StereoSignal out = rig.process(constant(1.0f, 2.0f, sampleRate));
            // Equal phases are compared exactly and skip the measurement below, where an offset of
            // minus one sample would wrap to almost a whole period.
            if (c.phase == 0)
            {
                EXPECT_EQ(out.left, out.right);
                continue;
            }
            const TremoloMeasure left = measureTremolo(out.left);
            const TremoloMeasure right = measureTremolo(out.right);
            const double period = sampleRate / 4.0;
            // fmod keeps the sign of its first argument, so two periods are added to keep that
            // positive. With a period of 12000, a left dip at 1000 and a right one at 10000 give
            // -9000 + 24000 = 15000, which leaves 3000, a quarter period.
            const double offset = std::fmod(left.firstDip - right.firstDip + 2.0 * period, period);
            EXPECT_NEAR(offset / period, c.fractionOfPeriod, 0.01);
        }
    }
}
