/*
 * Checks an overdrive whose sound comes from an arctangent curve: the input is multiplied by a
 * drive, shaped, scaled so that full scale maps back to 1, and then brought to a compensated
 * level, with shelves and two low-pass sections per side around it. Quiet sines measure its linear
 * gain and loud ones its clipping, and the amplitude of single harmonics tells the two apart.
 * Other tests read the ramps and filters directly. Since drive and level move by ramps and filters
 * by glides, the rigs are settled before they are measured.
 */
#include "cEfxOverdrive.h"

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

// A slot with the table defaults and then the given changes.
std::unique_ptr<EfxSlotRig> makeRig(std::initializer_list<std::pair<int, int>> parameters)
{
    auto rig = std::make_unique<EfxSlotRig>(cEfxType::kOverdrive);
    rig->applyDefaults(cEfxType::kOverdrive);
    for (const auto& [index, value] : parameters)
        rig->slot().setEfxParameter(index, value);
    // Ramps and coefficient glides settle.
    rig->settle(0.2f);
    return rig;
}

// Output over input amplitude at hz, left and right, for a sine of the given amplitude.
std::pair<double, double> gainAt(EfxSlotRig& rig, float hz, float amplitude)
{
    const std::vector<float> in = sineWave(hz, 0.5f, kRate, amplitude);
    const StereoSignal out = rig.process(in);
    // The first 0.1 s is left out so that the onset of the sine does not count. The result is a
    // plain ratio, not dB, and callers convert it where needed.
    const std::size_t from = static_cast<std::size_t>(0.1f * kRate);
    const double reference = amplitudeAt(slice(in, from, in.size()), hz, kRate);
    return { amplitudeAt(slice(out.left, from, out.size()), hz, kRate) / reference,
             amplitudeAt(slice(out.right, from, out.size()), hz, kRate) / reference };
}

} // namespace

TEST(EfxOverdrive, IsWhatTheFactoryMakesForTypeFourteen)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kOverdrive);
    ASSERT_NE(dynamic_cast<cEfxOverdrive*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "OVERDRIVE");
    EXPECT_TRUE(efx->usesInputFade());
    EXPECT_EQ(efx->getTailTime(), 0.0f);
    EXPECT_EQ(cEfxOverdrive::getPrm(6), cEfxType::getPrm(cEfxType::kOverdrive, 6));
    EXPECT_EQ(cEfxOverdrive::getPrm(7), nullptr);
}

TEST(EfxOverdrive, SmallSignalGainAtKDriveOneIsOneOverArctangentOfOne)
{
    // K-Drive 1: drive 1 and compensation 1, so a small signal sees the normaliser 1/atan(1).
    std::unique_ptr<EfxSlotRig> rig = makeRig({ { cEfxOverdrive::kDrive, 1 }, { cEfxOverdrive::kTone, 100 } });
    // At amplitude 0.001 the arctangent is practically a straight line, so the gain is 1 / atan(1)
    // = 1 / 0.7854 = 1.2732. The table defaults must leave the level at 100 % and the shelves flat
    // for this to hold.
    const auto [left, right] = gainAt(*rig, 200.0f, 0.001f);
    EXPECT_NEAR(left, 1.2732, 0.0005);
    EXPECT_NEAR(right, 1.2732, 0.0005);
}

TEST(EfxOverdrive, FullScalePeaksAtTheCompensatedLevelWhateverTheDrive)
{
    struct Case
    {
        int kDrive;
        int level;
    };
    for (const Case& c : { Case { 20, 100 }, Case { 61, 100 }, Case { 100, 100 }, Case { 100, 50 } })
    {
        SCOPED_TRACE(testing::Message() << "K-Drive " << c.kDrive << ", level " << c.level);
        std::unique_ptr<EfxSlotRig> rig = makeRig(
            { { cEfxOverdrive::kDrive, c.kDrive }, { cEfxOverdrive::kLevel, c.level }, { cEfxOverdrive::kTone, 100 } });
        const std::vector<float> in = sineWave(100.0f, 0.5f, kRate, 1.0f);
        const StereoSignal out = rig->process(in);
        const std::vector<float> steady = slice(out.left, static_cast<std::size_t>(0.1f * kRate), out.size());
        // A full-scale peak gives atan(drive) / atan(drive) = 1 whatever the drive, so only
        // compensation and level remain: 0.234 for K-Drive 61 at level 100, and 0.19 * 0.5 = 0.095
        // for K-Drive 100 at level 50.
        const float expected = cEfxOverdrive::compensationOf(c.kDrive) * c.level * 0.01f;
        // The tone low-passes ring a little on the clipped edges.
        EXPECT_NEAR(peak(steady), expected, 0.08f * expected);
        EXPECT_TRUE(allFinite(out.left) && allFinite(out.right));
    }
}

TEST(EfxOverdrive, MoreDriveAddsHarmonics)
{
    double thirdOverFirst[2] = {};
    int i = 0;
    for (int kDrive : { 1, 100 })
    {
        std::unique_ptr<EfxSlotRig> rig = makeRig({ { cEfxOverdrive::kDrive, kDrive }, { cEfxOverdrive::kTone, 100 } });
        const StereoSignal out = rig->process(sineWave(200.0f, 0.5f, kRate, 0.5f));
        const std::vector<float> steady = slice(out.left, static_cast<std::size_t>(0.1f * kRate), out.size());
        // The curve is symmetric and so adds odd harmonics, of which the third, at 600 Hz, is the
        // strongest. Dividing by the fundamental takes the differing compensation of the two
        // drives out of the comparison.
        thirdOverFirst[i++] = amplitudeAt(steady, 600.0f, kRate) / amplitudeAt(steady, 200.0f, kRate);
    }
    // At drive 1 a sine of 0.5 is bent only slightly, and the third harmonic lies near -33 dB. At
    // drive 100 the wave is almost square, whose third harmonic is a third of the fundamental,
    // about -9.5 dB.
    EXPECT_LT(decibels(thirdOverFirst[0]), -30.0);
    EXPECT_GT(decibels(thirdOverFirst[1]), -15.0);
}

TEST(EfxOverdrive, LevelZeroSilencesTheOutputAfterTheRamp)
{
    std::unique_ptr<EfxSlotRig> rig = makeRig({});
    const StereoSignal loud = rig->process(sineWave(300.0f, 0.2f, kRate, 0.8f));
    // Makes sure there was sound to silence; otherwise the checks below would pass on an effect
    // that is always mute.
    ASSERT_GT(peak(loud.left), 0.1f);
    rig->slot().setEfxParameter(cEfxOverdrive::kLevel, 0);
    const StereoSignal out = rig->process(sineWave(300.0f, 1.0f, kRate, 0.8f));
    // 43.8 dB per ramp time: far below -120 dB after half a second.
    EXPECT_LT(peak(slice(out.left, static_cast<std::size_t>(0.5f * kRate), out.size())), 1e-6f);
    EXPECT_LT(peak(slice(out.right, static_cast<std::size_t>(0.5f * kRate), out.size())), 1e-6f);
}

// Tone is held to 1 to 100 and multiplied by 100 Hz, so 0 gives the same corner as 1, and 150 the
// same as 100.
TEST(EfxOverdrive, ToneSetsBothLowPassSectionsFromOneHundredToTenThousandHertz)
{
    for (const auto& [tone, hz] :
         { std::pair<int, float> { 1, 100.0f }, { 100, 10000.0f }, { 0, 100.0f }, { 150, 10000.0f } })
    {
        SCOPED_TRACE(tone);
        std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kOverdrive);
        auto& drive = dynamic_cast<cEfxOverdrive&>(*efx);
        drive.init();
        drive.setParameter(cEfxOverdrive::kTone, tone);
        cDspBiquadFilter reference;
        reference.setFilter(cDspBiquadFilter::kLowPass, hz, 0.707f, 0.0f);
        for (int side = 0; side < 2; ++side)
        {
            for (int stage = 0; stage < 2; ++stage)
            {
                // Both sections of a side share one design, so a single reference filter serves
                // for all four. They are compared by target, because the effect has processed
                // nothing since init.
                EXPECT_EQ(drive.getToneFilter(side, stage).getTarget().b0, reference.getTarget().b0);
                EXPECT_EQ(drive.getToneFilter(side, stage).getTarget().a1, reference.getTarget().a1);
            }
        }
    }
    // Heard: at Tone 1 a 4 kHz tone is far down, at Tone 100 it passes.
    std::unique_ptr<EfxSlotRig> dark = makeRig({ { cEfxOverdrive::kDrive, 1 }, { cEfxOverdrive::kTone, 1 } });
    std::unique_ptr<EfxSlotRig> bright = makeRig({ { cEfxOverdrive::kDrive, 1 }, { cEfxOverdrive::kTone, 100 } });
    // Two second-order sections fall by 24 dB per octave together. From 100 Hz to 4 kHz is 5.3
    // octaves, roughly 128 dB, which leaves room below the -100 dB limit.
    EXPECT_LT(decibels(gainAt(*dark, 4000.0f, 0.01f).first), -100.0);
    EXPECT_NEAR(decibels(gainAt(*bright, 4000.0f, 0.01f).first), decibels(1.2732), 0.2);
}

TEST(EfxOverdrive, ShelvesBoostAndCutTheirEndsAndAreFlatAtZeroGain)
{
    struct Case
    {
        std::vector<std::pair<int, int>> parameters;
        float hz;
        double relativeDb;
        double tolerance;
    };
    // Unlike in the equalizer, frequency parameters here are the table entries themselves, without
    // an offset. The last case moves both corners but leaves the gains at their default of zero,
    // so the tolerance is tight.
    const Case cases[] = {
        // Low shelf at 400 Hz (entry 7), high shelf at 800 Hz (entry 0).
        { { { cEfxOverdrive::kLowFrequency, 7 }, { cEfxOverdrive::kLowGain, 12 } }, 30.0f, 12.0, 0.3 },
        { { { cEfxOverdrive::kLowFrequency, 7 }, { cEfxOverdrive::kLowGain, 12 } }, 8000.0f, 0.0, 0.1 },
        { { { cEfxOverdrive::kHighFrequency, 0 }, { cEfxOverdrive::kHighGain, -12 } }, 8000.0f, -12.0, 0.3 },
        { { { cEfxOverdrive::kHighFrequency, 0 }, { cEfxOverdrive::kHighGain, -12 } }, 50.0f, 0.0, 0.1 },
        { { { cEfxOverdrive::kLowFrequency, 0 }, { cEfxOverdrive::kHighFrequency, 7 } }, 1000.0f, 0.0, 0.001 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "at " << c.hz << " Hz");
        // The flat rig serves as the reference at the same frequency, so the gain of the curve and
        // the loss in the low-passes cancel and only the shelf is left. Drive 1 and an amplitude
        // of 0.001 keep both rigs in the linear range.
        std::unique_ptr<EfxSlotRig> flat = makeRig({ { cEfxOverdrive::kDrive, 1 }, { cEfxOverdrive::kTone, 100 } });
        std::unique_ptr<EfxSlotRig> shaped = makeRig({ { cEfxOverdrive::kDrive, 1 }, { cEfxOverdrive::kTone, 100 } });
        for (const auto& [index, value] : c.parameters)
            shaped->slot().setEfxParameter(index, value);
        // The shelf changes come after the helper's own settling time, so their glides need time
        // of their own before the measurement.
        shaped->settle(0.05f);
        const double reference = gainAt(*flat, c.hz, 0.001f).first;
        const auto [left, right] = gainAt(*shaped, c.hz, 0.001f);
        EXPECT_NEAR(decibels(left / reference), c.relativeDb, c.tolerance);
        EXPECT_NEAR(right, left, 1e-9);
    }
}

TEST(EfxOverdrive, InitStartsAtDriveTwentyFiveAndQuarterLevel)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kOverdrive);
    auto& drive = dynamic_cast<cEfxOverdrive&>(*efx);
    drive.init();
    // These starting values do not come from the K-Drive table, where a drive of 25 goes with a
    // compensation of 0.234 and not 0.25.
    EXPECT_EQ(drive.getDrive(), 25.0f);
    EXPECT_EQ(drive.getLevel(), 1.0f);
    EXPECT_EQ(drive.getCompensation(), 0.25f);
    // After init the level ramp waits at 0 while the drive ramp already stands at its value. A
    // caller that leaves out reset would hear the level rise from silence. The target is level
    // times compensation, 1 * 0.25.
    EXPECT_EQ(drive.getLevelRamp().getCurrent(), 0.0f);
    EXPECT_EQ(drive.getLevelRamp().getTarget(), 0.25f);
    EXPECT_EQ(drive.getDriveRamp().getCurrent(), 25.0f);
    EXPECT_FLOAT_EQ(drive.getNormaliserRamp().getTarget(), 1.0f / std::atan(25.0f));
    // Reset jumps every ramp to its target.
    drive.reset();
    EXPECT_EQ(drive.getLevelRamp().getCurrent(), 0.25f);
}

TEST(EfxOverdrive, DriveAndCompensationTablesByKDrive)
{
    struct Row
    {
        int kDrive;
        float drive;
        float compensation;
    };
    // The rows sit around places where the tables change their step: drive grows by 0.2 from
    // K-Drive 1 to 2, by 0.5 from 21 to 22, by 1 from 61 to 62, by 2 from 80 to 81 and by 3 from
    // 89 to 90. Compensation stays level over stretches, such as 0.2 from 81 to 91.
    const Row rows[] = {
        { 1, 1.0f, 1.0f },     { 2, 1.2f, 0.97f },   { 21, 5.0f, 0.4f },   { 22, 5.5f, 0.39f },  { 61, 25.0f, 0.234f },
        { 62, 26.0f, 0.234f }, { 66, 30.0f, 0.22f }, { 67, 31.0f, 0.21f }, { 80, 48.0f, 0.21f }, { 81, 50.0f, 0.2f },
        { 89, 66.0f, 0.2f },   { 90, 69.0f, 0.2f },  { 91, 72.0f, 0.2f },  { 92, 75.0f, 0.19f }, { 100, 100.0f, 0.19f },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kDrive);
        EXPECT_EQ(cEfxOverdrive::driveOf(row.kDrive), row.drive);
        EXPECT_EQ(cEfxOverdrive::compensationOf(row.kDrive), row.compensation);
        std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kOverdrive);
        auto& drive = dynamic_cast<cEfxOverdrive&>(*efx);
        drive.init();
        // Level is set before the drive on purpose of order: the drive change has to work out the
        // level target again from the stored level. For K-Drive 61 that is 0.234 * 0.5 = 0.117.
        drive.setParameter(cEfxOverdrive::kLevel, 50);
        drive.setParameter(cEfxOverdrive::kDrive, row.kDrive);
        EXPECT_EQ(drive.getDriveRamp().getTarget(), row.drive);
        EXPECT_EQ(drive.getNormaliserRamp().getTarget(), 1.0f / std::atan(row.drive));
        EXPECT_FLOAT_EQ(drive.getLevelRamp().getTarget(), row.compensation * 0.5f);
    }
}

TEST(EfxOverdrive, ParametersAreClampedBeforeUseAndLogged)
{
    // The logged value follows from the clamped number in brackets, so K-Drive 0 is reported as 1
    // with drive 1.00. Shelf frequencies stop at entry 7. Indices outside 0 to 6 change nothing in
    // the log.
    expectParameterLogs({
        { cEfxType::kOverdrive, 0, 61, "INFO EFX_PRM_DRIVE: (61) 25.00" },
        { cEfxType::kOverdrive, 0, 0, "INFO EFX_PRM_DRIVE: (1) 1.00" },
        { cEfxType::kOverdrive, 0, 101, "INFO EFX_PRM_DRIVE: (100) 100.00" },
        { cEfxType::kOverdrive, 1, 60, "INFO EFX_PRM_TONE: (60) 6000.00 Hz" },
        { cEfxType::kOverdrive, 1, 0, "INFO EFX_PRM_TONE: (1) 100.00 Hz" },
        { cEfxType::kOverdrive, 1, 200, "INFO EFX_PRM_TONE: (100) 10000.00 Hz" },
        { cEfxType::kOverdrive, 2, 150, "INFO EFX_PRM_LEVEL: (100) 100 %" },
        { cEfxType::kOverdrive, 2, -1, "INFO EFX_PRM_LEVEL: (0) 0 %" },
        { cEfxType::kOverdrive, 3, 3, "INFO EFX_PRM_LOWFREQ: (3) 150.00 Hz" },
        { cEfxType::kOverdrive, 3, 8, "INFO EFX_PRM_LOWFREQ: (7) 400.00 Hz" },
        { cEfxType::kOverdrive, 4, -13, "INFO EFX_PRM_LOWGAIN: (-12) -12 dB" },
        { cEfxType::kOverdrive, 5, 3, "INFO EFX_PRM_HIGHFREQ: (3) 2000.00 Hz" },
        { cEfxType::kOverdrive, 5, -1, "INFO EFX_PRM_HIGHFREQ: (0) 800.00 Hz" },
        { cEfxType::kOverdrive, 6, 12, "INFO EFX_PRM_HIGHGAIN: (12) 12 dB" },
        { cEfxType::kOverdrive, 7, 1, nullptr },
        { cEfxType::kOverdrive, -1, 1, nullptr },
    });
}

TEST(EfxOverdrive, FiltersAtOrAboveHalfALowRateStayStable)
{
    for (float rate : { 16000.0f, 22050.0f, 24000.0f })
    {
        SCOPED_TRACE(rate);
        // Has to precede the rig, whose filters are designed for the engine rate in force. Half of
        // the three rates is 8000, 11025 and 12000 Hz, so the 12 kHz low-pass reaches or passes it
        // each time, and the 10 kHz tone only at the lowest.
        EngineRate engineRate(rate);
        // The 12 kHz input low-pass and a 10 kHz tone reach or pass half the rate.
        EfxSlotRig rig(
            cEfxType::kOverdrive,
            { { cEfxOverdrive::kTone, 100 }, { cEfxOverdrive::kHighFrequency, 7 }, { cEfxOverdrive::kHighGain, 12 } });
        const StereoSignal out = rig.process(noise(static_cast<std::size_t>(2.0f * rate), 1.0f, 32));
        ASSERT_TRUE(allFinite(out.left) && allFinite(out.right));
        // The lower limit rules out an effect that is stable merely because it has gone silent.
        // The upper one is about 12 dB above full scale, the boost of the high shelf.
        EXPECT_GT(peak(out.left), 0.01f);
        EXPECT_LT(peak(out.left), 4.0f);
        rig.settle(1.0f);
        const StereoSignal after = rig.process(std::vector<float>(kDspBlockSize * 16, 0.0f));
        // After a second of settling the output must lie below -96 dB, which is 1.5849e-5, so no
        // filter may go on ringing by itself.
        EXPECT_LT(peak(after.left), 1.5849e-5f);
        EXPECT_LT(peak(after.right), 1.5849e-5f);
    }
}

TEST(EfxOverdrive, EachChannelIsDrivenByItsOwnSignalAlone)
{
    // Hard drive on a loud low note on the left, a quiet higher one (no harmonic of the low one) on the right: each side
    // sounds as it would with its own signal on both channels, and nothing of one reaches
    // the other.
    const std::vector<float> loud = sineWave(200.0f, 0.5f, kRate, 0.8f);
    const std::vector<float> quiet = sineWave(1300.0f, 0.5f, kRate, 0.001f);
    // A new rig is made for each call, so the three runs start from the same state and can be
    // compared sample by sample.
    auto drive = [](const StereoSignal& in) {
        std::unique_ptr<EfxSlotRig> rig = makeRig({ { cEfxOverdrive::kDrive, 100 }, { cEfxOverdrive::kTone, 100 } });
        return rig->process(in);
    };
    const StereoSignal both = drive({ loud, quiet });
    const StereoSignal loudOnly = drive({ loud, loud });
    const StereoSignal quietOnly = drive({ quiet, quiet });
    // Exact equality means that the signal on the other side has no effect at all, not even in the
    // last bit.
    EXPECT_EQ(both.left, loudOnly.left);
    EXPECT_EQ(both.right, quietOnly.right);

    const std::size_t from = static_cast<std::size_t>(0.1f * kRate);
    // The onset is cut off before the harmonics are measured, since a sudden start spreads energy
    // over other frequencies and could pass for crosstalk.
    const std::vector<float> left = slice(both.left, from, both.size());
    const std::vector<float> right = slice(both.right, from, both.size());
    // The loud side is clipped hard, the quiet one stays clean.
    EXPECT_GT(decibels(amplitudeAt(left, 600.0f, kRate) / amplitudeAt(left, 200.0f, kRate)), -15.0);
    // At drive 100 the quiet sine reaches the curve at only 0.1, where the third harmonic is near
    // 0.1 * 0.1 / 12, about -62 dB. The loud one arrives at 80 and is almost squared off.
    EXPECT_LT(decibels(amplitudeAt(right, 3900.0f, kRate) / amplitudeAt(right, 1300.0f, kRate)), -45.0);
    // No crosstalk: the right side holds nothing of the left's note or its harmonics.
    for (float hz : { 200.0f, 600.0f })
        EXPECT_LT(amplitudeAt(right, hz, kRate), 1e-5) << hz << " Hz";
    // 1300 Hz is 6.5 times 200 Hz, so no harmonic of the loud note falls on it, and anything found
    // there would have come from the right side.
    EXPECT_LT(amplitudeAt(left, 1300.0f, kRate), 1e-5);
}
