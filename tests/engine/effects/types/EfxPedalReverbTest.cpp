/*
 * Checks the pedal reverb in two ways. Settings are tested on a bare effect: init() runs first,
 * then setParameter(), and the getters and captured log lines show what was stored. Sound is
 * tested through a slot rig, whose output is compared with the dry input. Two ramps link the pedal
 * to the sound: a gate that lets the input into the tank and a pedal ramp that scales what comes
 * out. Both start closed, so a sound test has to raise the pedal before it can hear any reverb.
 */
#include "cEfxPedalReverb.h"

#include "cEfxType.h"
#include "support/CapturedLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The rig must have been built with kPedalReverb: the cast result is dereferenced at once, and
// another effect type would give a null pointer.
const cEfxPedalReverb& reverbOf(EfxSlotRig& rig)
{
    return *dynamic_cast<const cEfxPedalReverb*>(rig.slot().getEfx());
}

// The wet part of the response to a mono impulse: the output minus the dry input.
StereoSignal wetImpulseResponse(EfxSlotRig& rig, size_t frames)
{
    StereoSignal out = rig.process(impulse(frames));
    // The impulse is 1.0 in frame 0 and silent afterwards, so one subtraction per side removes the
    // dry part. This holds only while the dry gain is 1, its value after init().
    out.left[0] -= 1.0f;
    out.right[0] -= 1.0f;
    return out;
}
} // namespace

TEST(EfxPedalReverb, IsWhatTheFactoryMakesForTypeTwentyOne)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kPedalReverb);
    ASSERT_NE(dynamic_cast<cEfxPedalReverb*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "PEDAL REVERB");
    EXPECT_EQ(efx->getTailTime(), 0.0f);
    // Index 9 is the last entry of the parameter table and 10 the first one past it, which gives
    // null.
    EXPECT_EQ(cEfxPedalReverb::getPrm(9), cEfxType::getPrm(cEfxType::kPedalReverb, 9));
    EXPECT_EQ(cEfxPedalReverb::getPrm(10), nullptr);
}

TEST(EfxPedalReverb, InitPassesItsStartSettingsAndStaysClosed)
{
    cEfxPedalReverb reverb;
    // The log has to exist before init(), because the lines init() writes are what is compared
    // here. No pedal parameter is among them, which is why both ramps stay at 0.
    CapturedLog log;
    reverb.init();
    const std::vector<std::string> expected = {
        "INFO EFX_PRM_LEVEL: (105) 105",        "INFO EFX_PRM_DAMP: (127) 127", "INFO EFX_PRM_ROOMSIZE: (105) 105",
        "INFO EFX_PRM_WIDTH: (127) 127",        "INFO EFX_PRM_DRY: (127) 127",  "INFO EFX_PRM_GAIN: (2) 2",
        "INFO EFX_PRM_PREDELAY: (0) 0.000 sec", "INFO EFX_PRM_HPFREQ: (12) 12",
    };
    EXPECT_EQ(log.lines(), expected);
    // Level runs up to 2, not 1: 105 gives 2 · 105 / 127 = 1.654.
    EXPECT_FLOAT_EQ(reverb.getLevel(), 2.0f * 105.0f / 127.0f);
    EXPECT_FLOAT_EQ(reverb.getDamping(), 0.5f);
    // Room size maps 0..127 to a feedback of 0.7..0.98, so 105 gives about 0.931.
    EXPECT_FLOAT_EQ(reverb.getRoomSize(), 105.0f / 127.0f * 0.28f + 0.7f);
    EXPECT_FLOAT_EQ(reverb.getDryGain(), 1.0f);
    EXPECT_FLOAT_EQ(reverb.getInputGain(), 0.2f / 127.0f);
    EXPECT_EQ(reverb.getPedalRamp().getTarget(), 0.0f);
    EXPECT_EQ(reverb.getGateRamp().getTarget(), 0.0f);
    // Setting 12 gives a corner of 12 / 127 · 600 + 20 = 76.7 Hz. The sum is done in double and
    // narrowed last; the coefficients are compared bit for bit, so a different rounding order
    // could fail the test.
    const cDspBiquadCoefficients hp =
        dspDesignBiquad(cDspBiquadFilter::kHighPass, static_cast<float>(12.0 / 127.0 * 600.0 + 20.0), 0.707f, 0.0f,
                        reverb.getHighPass().getHalfSampleRate());
    EXPECT_EQ(reverb.getHighPass().getTarget().b0, hp.b0);
    EXPECT_EQ(reverb.getHighPass().getTarget().a1, hp.a1);
}

TEST(EfxPedalReverb, ClosedItPassesTheDryInputExactly)
{
    // The pedal is left alone, so the gate and pedal ramps stay at 0. The comparison is exact:
    // even a tiny leak from the tank, or a dry gain slightly off 1, would fail it.
    EfxSlotRig rig(cEfxType::kPedalReverb);
    const std::vector<float> in = noise(24000, 0.9f);
    const StereoSignal out = rig.process(in);
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ(out.left[i], in[i]) << i;
        ASSERT_EQ(out.right[i], in[i]) << i;
    }
}

TEST(EfxPedalReverb, ThePedalOpensTheTankAfterItsShortestCombs)
{
    EfxSlotRig rig(cEfxType::kPedalReverb, { { cEfxPedalReverb::kPedalLevel, 127 } });
    const StereoSignal wet = wetImpulseResponse(rig, 4096);
    // The right side's shortest comb is 25 samples longer than the left's, so its first echo comes
    // at 1239 instead of 1214. An earlier sound would mean a path around the combs.
    EXPECT_EQ(firstAbove(wet.left, 0.0f), 1214);
    EXPECT_EQ(firstAbove(wet.right, 0.0f), 1239);
}

TEST(EfxPedalReverb, TheSmallestPedalLevelOpensTheGateFully)
{
    // The gate is all or nothing while the pedal ramp is proportional: level 1 opens the gate to
    // 1.0 but sets the output to only 1 / 127 = 0.0079.
    struct Case
    {
        int level;
        float gate;
    };
    for (const Case& c : { Case { 0, 0.0f }, Case { 1, 1.0f }, Case { 127, 1.0f } })
    {
        SCOPED_TRACE(testing::Message() << "pedal level " << c.level);
        cEfxPedalReverb reverb;
        reverb.init();
        reverb.setParameter(cEfxPedalReverb::kPedalLevel, c.level);
        EXPECT_EQ(reverb.getGateRamp().getTarget(), c.gate);
        EXPECT_FLOAT_EQ(reverb.getPedalRamp().getTarget(), c.level / 127.0f);
    }
}

TEST(EfxPedalReverb, LiftingThePedalClosesTheInputAndFadesTheOutput)
{
    // Dry is 0, so the output holds the reverb alone and its fade can be measured directly.
    EfxSlotRig rig(cEfxType::kPedalReverb, { { cEfxPedalReverb::kPedalLevel, 127 }, { cEfxPedalReverb::kDry, 0 } });
    const float rate = rig.rate();
    const StereoSignal playing = rig.process(noise(static_cast<size_t>(rate), 0.5f));
    // Only the second half second counts, when the tank has had time to fill. The check below it
    // keeps the later ratio from being taken against near silence.
    const double open = rms(slice(playing.left, playing.size() / 2, playing.size() / 2));
    ASSERT_GT(open, 1e-3);

    // The parameter is changed on the running slot, so the tank is still full when the pedal goes
    // up and the fade has something to act on.
    rig.slot().setEfxParameter(cEfxPedalReverb::kPedalLevel, 0);
    const StereoSignal lifted = rig.process(noise(static_cast<size_t>(rate), 0.5f));
    // The pedal ramp loses 43.8 dB in 0.75 s while the input, gated off, no longer feeds the tank.
    const double after = rms(slice(lifted.left, static_cast<size_t>(0.75f * rate), kDspBlockSize * 16));
    EXPECT_LT(decibels(after / open), -43.0);
    EXPECT_LT(reverbOf(rig).getGateRamp().getCurrent(), 1e-6f);
}

TEST(EfxPedalReverb, ThePedalSwitchOpensAndClosesTheReverb)
{
    cEfxPedalReverb reverb;
    reverb.init();
    CapturedLog log;
    // The switch clamps to 0 or 1, so 5 is logged as 1. It drives the same two ramps as the pedal
    // level, both to their full value.
    reverb.setParameter(cEfxPedalReverb::kPedalSwitch, 5);
    EXPECT_EQ(reverb.getPedalRamp().getTarget(), 1.0f);
    EXPECT_EQ(reverb.getGateRamp().getTarget(), 1.0f);
    reverb.setParameter(cEfxPedalReverb::kPedalSwitch, 0);
    EXPECT_EQ(reverb.getPedalRamp().getTarget(), 0.0f);
    EXPECT_EQ(reverb.getGateRamp().getTarget(), 0.0f);
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "INFO EFX_PRM_PEDALSW: (1) 1", "INFO EFX_PRM_PEDALSW: (0) 0" }));
}

TEST(EfxPedalReverb, ParametersAreClampedConvertedAndLogged)
{
    struct Case
    {
        int index;
        int value;
        const char* line; // null: ignored
    };
    // In each line the clamped setting stands in brackets, followed by the converted value.
    // Pre-delay counts in steps of 8 ms, so 100 reads 0.800 sec; 130 and -1 show the clamp at
    // either end.
    const Case cases[] = {
        { 0, 130, "INFO EFX_PRM_LEVEL: (127) 127" },
        { 1, 51, "INFO EFX_PRM_DAMP: (51) 51" },
        { 2, -1, "INFO EFX_PRM_ROOMSIZE: (0) 0" },
        { 3, 64, "INFO EFX_PRM_WIDTH: (64) 64" },
        { 4, 100, "INFO EFX_PRM_PREDELAY: (100) 0.800 sec" },
        { 5, 0, "INFO EFX_PRM_DRY: (0) 0" },
        { 6, 127, "INFO EFX_PRM_GAIN: (127) 127" },
        { 7, 127, "INFO EFX_PRM_HPFREQ: (127) 127" },
        { 9, 64, "INFO EFX_PRM_PEDALSWLEVEL: (64) 64" },
        { 10, 1, nullptr },
        { -1, 1, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        cEfxPedalReverb reverb;
        reverb.init();
        // Created after init(), so the eight start lines do not mix with the one line under test.
        // Each case has its own effect and log.
        CapturedLog log;
        reverb.setParameter(c.index, c.value);
        const std::vector<std::string> lines = log.lines();
        // Null has to be handled first, since a std::string cannot be built from a null pointer.
        if (c.line == nullptr)
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string> { c.line });
    }
}

TEST(EfxPedalReverb, HighPassCornerAndPreDelayRanges)
{
    cEfxPedalReverb reverb;
    reverb.init();
    struct Case
    {
        int value;
        float hz;
    };
    // The two ends of the scale: 0 / 127 · 600 + 20 = 20 Hz and 127 / 127 · 600 + 20 = 620 Hz.
    for (const Case& c : { Case { 0, 20.0f }, Case { 127, 620.0f } })
    {
        reverb.setParameter(cEfxPedalReverb::kHpFrequency, c.value);
        const cDspBiquadCoefficients hp =
            dspDesignBiquad(cDspBiquadFilter::kHighPass, c.hz, 0.707f, 0.0f, reverb.getHighPass().getHalfSampleRate());
        EXPECT_FLOAT_EQ(reverb.getHighPass().getTarget().b0, hp.b0) << c.hz;
        EXPECT_FLOAT_EQ(reverb.getHighPass().getTarget().a1, hp.a1) << c.hz;
        // A new corner restarts the glide at its full length. Nothing is processed in between, so
        // no sample has been counted off yet.
        EXPECT_EQ(reverb.getHighPass().getGlideCount(), cDspBiquadFilter::kGlideSamples);
    }
    reverb.setParameter(cEfxReverbBase::kPreDelay, 100);
    // The tolerance is one sample period, enough for a delay held in whole samples.
    EXPECT_NEAR(reverb.getPreDelay(), 0.8f, 1.0f / reverb.getHighPass().getSampleRate());
}
