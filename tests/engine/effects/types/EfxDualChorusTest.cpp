/*
 * Builds the two effects that hold a pair of choruses and checks how each one joins them: in
 * series, or side by side on the same input. The sound tests play noise, an impulse or a sine
 * through an effect slot and measure what comes out, while the factory and log tests look at the
 * objects and their messages. The delay and balance tests set their parameters first, let the slot
 * settle and only then measure, so that no change still in progress colours the result. Both types
 * take the same parameter numbers, so several tests loop over the two.
 */
#include "cEfxDualChorus.h"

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
// Both choruses unmodulated, without feedback, at the given pre-delays (ms) and balance.
EfxSlotRig stillChoruses(int type, int preDelay1, int preDelay2, int balance)
{
    // With depth 0 the delays stand still, so the rates and phases need no values here. With
    // feedback 0 an impulse leaves a delay line once and not as a train of echoes.
    return EfxSlotRig(type,
                      { { 1, 0 }, { 2, 0 }, { 3, preDelay1 }, { 6, 0 }, { 7, 0 }, { 8, preDelay2 }, { 10, balance } });
}
} // namespace

TEST(EfxDualChorus, FactoryMakesTypesEighteenAndNineteenWithOneTable)
{
    std::unique_ptr<cEfx> serial = cEfxType::create(cEfxType::kSerialChorus);
    ASSERT_NE(dynamic_cast<cEfxSerialChorus*>(serial.get()), nullptr);
    EXPECT_EQ(serial->getName(), "SERIAL CHORUS");
    std::unique_ptr<cEfx> multi = cEfxType::create(cEfxType::kMultiChorus);
    ASSERT_NE(dynamic_cast<cEfxMultiChorus*>(multi.get()), nullptr);
    EXPECT_EQ(multi->getName(), "STEREO CHORUS");
    EXPECT_EQ(cEfxSerialChorus::getPrm(10), cEfxType::getPrm(cEfxType::kSerialChorus, 10));
    EXPECT_EQ(cEfxMultiChorus::getPrm(11), nullptr);
}

TEST(EfxDualChorus, ParametersAreClampedConvertedAndLoggedPerChorus)
{
    for (int type : { cEfxType::kSerialChorus, cEfxType::kMultiChorus })
    {
        expectParameterLogs({
            { type, 0, 12, "INFO EFX_PRM_RATE1: (12) 0.60 Hz" },
            { type, 5, 300, "INFO EFX_PRM_RATE2: (250) 12.50 Hz" },
            { type, 1, 25, "INFO EFX_PRM_DEPTH1: (25) 25 %" },
            { type, 6, 101, "INFO EFX_PRM_DEPTH2: (100) 100 %" },
            { type, 2, -48, "INFO EFX_PRM_FEEDBACK1: (-48) -96 %" },
            { type, 7, 50, "INFO EFX_PRM_FEEDBACK2: (48) 96 %" },
            { type, 3, 7, "INFO EFX_PRM_PREDELAY1: (7) 0.007 sec" },
            { type, 8, 101, "INFO EFX_PRM_PREDELAY2: (100) 0.100 sec" },
            { type, 4, 18, "INFO EFX_PRM_PHASE1: (18) 180 DEGREE" },
            { type, 9, -1, "INFO EFX_PRM_PHASE2: (0) 0 DEGREE" },
            { type, 10, 50, "INFO EFX_PRM_BALANCE: (50) 50 %" },
            { type, 11, 1, nullptr },
            { type, -1, 1, nullptr },
        });
    }
}

TEST(EfxDualChorus, BalanceZeroPassesTheInputThroughEither)
{
    for (int type : { cEfxType::kSerialChorus, cEfxType::kMultiChorus })
    {
        SCOPED_TRACE(type);
        EfxSlotRig rig(type);
        rig.applyDefaults(type);
        // Balance 0 leaves only the dry path. The settling time that follows keeps the change of
        // balance out of the compared samples.
        rig.slot().setEfxParameter(10, 0);
        rig.settle(0.5f);
        const std::vector<float> in = noise(24000, 0.5f);
        const StereoSignal out = rig.process(in);
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(out.left[i], in[i], 1e-4f) << i;
    }
}

// The serial chorus delays by both lines in turn, the multi chorus by each line alone.
TEST(EfxDualChorus, SerialAddsTheTwoDelaysMultiHearsEachOnceAtEitherRate)
{
    for (float sampleRate : { 48000.0f, 44100.0f })
    {
        SCOPED_TRACE(sampleRate);
        EngineRate rate(sampleRate);
        // Each line delays by its pre-delay plus two samples: at 48 kHz 0.007 * 48000 + 2 = 338
        // and 0.003 * 48000 + 2 = 146, together 484 in series. At 44.1 kHz the delays are
        // fractions of a sample (310.7 and 134.3), which a centroid can match and a peak index
        // cannot.
        const double d1 = 0.007 * sampleRate + 2.0;
        const double d2 = 0.003 * sampleRate + 2.0;
        const std::size_t length = static_cast<std::size_t>(0.05f * sampleRate);

        EfxSlotRig serial = stillChoruses(cEfxType::kSerialChorus, 7, 3, 100);
        serial.settle(0.5f);
        const StereoSignal s = serial.process(impulse(length));
        EXPECT_NEAR(centroid(s.left), d1 + d2, 0.02);
        EXPECT_NEAR(centroid(s.right), d1 + d2, 0.02);

        EfxSlotRig multi = stillChoruses(cEfxType::kMultiChorus, 7, 3, 100);
        multi.settle(0.5f);
        const StereoSignal m = multi.process(impulse(length));
        // Halfway between the two echoes, at sample 242 for 48 kHz, so that each slice holds one
        // of them. The second centroid counts from the start of its slice, so split is added back.
        const auto split = static_cast<std::size_t>((d1 + d2) / 2);
        EXPECT_NEAR(centroid(slice(m.left, 0, split)), d2, 0.02);
        EXPECT_NEAR(centroid(slice(m.left, split, length)) + split, d1, 0.02);
    }
}

TEST(EfxDualChorus, MultiChorusAddsTheDrySignalOnceSerialPassesItThroughBoth)
{
    EfxSlotRig serial = stillChoruses(cEfxType::kSerialChorus, 7, 3, 50);
    EfxSlotRig multi = stillChoruses(cEfxType::kMultiChorus, 7, 3, 50);
    for (EfxSlotRig* rig : { &serial, &multi })
        rig->settle(0.5f);
    // The dry gain at balance 50 is the square root of one half. In series the dry impulse is
    // scaled by it twice, giving 0.5, and in parallel once. Frame 0 holds the dry part alone,
    // because even the shorter delay is 3 ms.
    const float g = 0.70710677f;
    EXPECT_NEAR(serial.process(impulse(64)).left[0], g * g, 1e-4f);
    EXPECT_NEAR(multi.process(impulse(64)).left[0], g, 1e-4f);
}

TEST(EfxDualChorus, PhaseZeroMakesTheTwoChannelsOfEachChorusAlike)
{
    for (int type : { cEfxType::kSerialChorus, cEfxType::kMultiChorus })
    {
        SCOPED_TRACE(type);
        EfxSlotRig inStep(type);
        inStep.applyDefaults(type);
        inStep.slot().setEfxParameter(4, 0);
        inStep.slot().setEfxParameter(9, 0);
        EfxSlotRig apart(type);
        apart.applyDefaults(type);
        const std::vector<float> in = sineWave(500.0f, 1.0f, 48000.0f);
        const StereoSignal same = inStep.process(in);
        // Equality is exact here: with no phase offset both sides must do the same arithmetic. The
        // second rig keeps the default phases and shows that the channels do differ otherwise.
        EXPECT_EQ(same.left, same.right);
        const StereoSignal different = apart.process(in);
        EXPECT_NE(different.left, different.right);
        EXPECT_TRUE(allFinite(different.left));
    }
}
