/*
 * Checks a four-band stereo equalizer, two shelves and two mid bands, from three sides: the
 * response it gives to sines and noise, the coefficients held in its filters, and the messages it
 * logs. A parameter change redesigns the filters of its band on both channels, and the running
 * coefficients then glide to the new target while audio is processed. Tests that measure a
 * response therefore settle the slot first, while the glide test reads the filters in between
 * blocks. Frequency parameters are offset by two from the table entry they select, so -2 means
 * entry 0.
 */
#include "cEfxEqualizer.h"

#include "cEfxType.h"
#include "support/EfxParameterLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;

// Gives a view into the effect that the rig still owns, so it must not outlive the rig. The result
// is null if the slot holds no effect or one of another type.
const cEfxEqualizer* equalizerOf(EfxSlotRig& rig)
{
    return dynamic_cast<const cEfxEqualizer*>(rig.slot().getEfx());
}

// Gain in dB at hz through the slot, both channels: a sine after the glides have settled.
std::pair<double, double> gainDbAt(EfxSlotRig& rig, float hz)
{
    rig.settle(0.05f);
    const std::vector<float> in = sineWave(hz, 0.6f, kRate, 0.25f);
    const StereoSignal out = rig.process(in);
    // Only the last 0.4 s of the 0.6 s sine is measured, which leaves out the filters' response to
    // its sudden start. The input is measured over the same stretch, so the method's own error
    // largely cancels in the ratio.
    const std::size_t from = static_cast<std::size_t>(0.2f * kRate);
    const std::vector<float> measured = slice(in, from, in.size() - from);
    const double reference = amplitudeAt(measured, hz, kRate);
    return { decibels(amplitudeAt(slice(out.left, from, in.size() - from), hz, kRate) / reference),
             decibels(amplitudeAt(slice(out.right, from, in.size() - from), hz, kRate) / reference) };
}
} // namespace

TEST(EfxEqualizer, IsWhatTheFactoryMakesForTypeTwo)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kEqualizer);
    ASSERT_NE(dynamic_cast<cEfxEqualizer*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "STEREO EQUALIZER");
    EXPECT_TRUE(efx->usesInputFade());
    EXPECT_EQ(efx->getTailTime(), 0.0f);
    EXPECT_EQ(cEfxEqualizer::getPrm(9), cEfxType::getPrm(cEfxType::kEqualizer, 9));
    EXPECT_EQ(cEfxEqualizer::getPrm(10), nullptr);
}

TEST(EfxEqualizer, InitStartsFromItsOwnValuesNotTheTableDefaults)
{
    EfxSlotRig rig(cEfxType::kEqualizer);
    ASSERT_NE(equalizerOf(rig), nullptr);
    const cEfxEqualizer& eq = *equalizerOf(rig);
    EXPECT_EQ(eq.getFrequency(cEfxEqualizer::kLow), 200.0f);
    EXPECT_EQ(eq.getFrequency(cEfxEqualizer::kHigh), 1000.0f);
    EXPECT_EQ(eq.getFrequency(cEfxEqualizer::kMid1), 400.0f);
    EXPECT_EQ(eq.getFrequency(cEfxEqualizer::kMid2), 600.0f);
    EXPECT_EQ(eq.getQ(cEfxEqualizer::kMid1), 0.707f);
    EXPECT_EQ(eq.getQ(cEfxEqualizer::kMid2), 0.707f);
    // One silent block has to run before the glide counts are read, because the effect's first
    // reset happens on the way to that block.
    rig.process(std::vector<float>(kDspBlockSize, 0.0f));
    for (cEfxEqualizer::Band band :
         { cEfxEqualizer::kLow, cEfxEqualizer::kMid1, cEfxEqualizer::kMid2, cEfxEqualizer::kHigh })
    {
        EXPECT_EQ(eq.getGain(band), 0.0f);
        // The slot resets its new effect before the first block: the first designs do not glide.
        EXPECT_EQ(eq.getFilter(0, band).getGlideCount(), 0u);
        EXPECT_EQ(eq.getFilter(1, band).getGlideCount(), 0u);
    }
}

TEST(EfxEqualizer, EveryBandAtZeroDecibelsPassesTheInputExactlyAtEverySetting)
{
    struct Knob
    {
        int index;
        int minimum;
        int maximum;
    };
    // The frequency ranges start at -2 because of the offset into their tables: -2 to 7 covers
    // entries 0 to 9, and -2 to 20 covers entries 0 to 22. The Q parameters use their entry number
    // directly.
    const Knob knobs[] = {
        { cEfxEqualizer::kLowFrequency, -2, 7 },   { cEfxEqualizer::kHighFrequency, -2, 7 },
        { cEfxEqualizer::kMid1Frequency, -2, 20 }, { cEfxEqualizer::kMid1Q, 0, 6 },
        { cEfxEqualizer::kMid2Frequency, -2, 20 }, { cEfxEqualizer::kMid2Q, 0, 6 },
    };
    // One rig serves for the whole sweep, so each knob stays at its maximum while the next one
    // moves. The test depends on the table defaults leaving all four gains at 0 dB.
    EfxSlotRig rig(cEfxType::kEqualizer);
    rig.applyDefaults(cEfxType::kEqualizer);
    // The sides get different noise, so that swapped or mixed channels would fail the comparison.
    // 1024 frames are twice the length of a 512-sample glide, which therefore ends before the next
    // setting.
    const std::vector<float> left = noise(1024, 0.9f, 3);
    const std::vector<float> right = noise(1024, 0.9f, 4);
    int checked = 0;
    for (const Knob& knob : knobs)
    {
        for (int v = knob.minimum; v <= knob.maximum; ++v)
        {
            SCOPED_TRACE(testing::Message() << "parameter " << knob.index << " = " << v);
            rig.slot().setEfxParameter(knob.index, v);
            // Also while the coefficients glide to the new corner.
            const StereoSignal out = rig.process(StereoSignal { left, right });
            // A shelf or peak at 0 dB has the same numerator and denominator, and both glide
            // alike, so the output must equal the input bit for bit and no tolerance is given.
            ASSERT_EQ(out.left, left);
            ASSERT_EQ(out.right, right);
            ++checked;
        }
    }
    // Guards against a loop that silently covers less: ten values for each shelf frequency, 23 for
    // each mid frequency and seven for each Q, 80 in total.
    EXPECT_EQ(checked, 10 + 10 + 23 + 7 + 23 + 7);
}

TEST(EfxEqualizer, EachBandShapesTheResponseWhereItsTableSaysOnBothChannels)
{
    struct Case
    {
        std::vector<std::pair<int, int>> parameters;
        float hz;
        double expectedDb;
        double tolerance;
    };
    // At its corner a shelf reaches half its gain in dB, so -9 dB gives -4.5 dB at 150 Hz. The
    // last case lies less than half an octave below the centre: at Q 12 the 12 dB boost must have
    // dropped to between 0 and 1 dB there.
    const Case cases[] = {
        // Low shelf, entry 5 = 150 Hz: the full gain far below, flat far above.
        { { { cEfxEqualizer::kLowFrequency, 3 }, { cEfxEqualizer::kLowGain, 12 } }, 20.0f, 12.0, 0.3 },
        { { { cEfxEqualizer::kLowFrequency, 3 }, { cEfxEqualizer::kLowGain, 12 } }, 6000.0f, 0.0, 0.1 },
        { { { cEfxEqualizer::kLowFrequency, 3 }, { cEfxEqualizer::kLowGain, -9 } }, 150.0f, -4.5, 0.3 },
        // High shelf, entry 5 = 2000 Hz.
        { { { cEfxEqualizer::kHighFrequency, 3 }, { cEfxEqualizer::kHighGain, 6 } }, 18000.0f, 6.0, 0.3 },
        { { { cEfxEqualizer::kHighFrequency, 3 }, { cEfxEqualizer::kHighGain, 6 } }, 100.0f, 0.0, 0.1 },
        // Mid 1, entry 10 = 600 Hz at Q 2.0: the full cut at the centre, little an octave and a half away.
        { { { cEfxEqualizer::kMid1Frequency, 8 }, { cEfxEqualizer::kMid1Q, 3 }, { cEfxEqualizer::kMid1Gain, -12 } },
          600.0f,
          -12.0,
          0.1 },
        { { { cEfxEqualizer::kMid1Frequency, 8 }, { cEfxEqualizer::kMid1Q, 3 }, { cEfxEqualizer::kMid1Gain, -12 } },
          6000.0f,
          0.0,
          0.3 },
        // Mid 2, entry 22 = 4000 Hz at Q 12.
        { { { cEfxEqualizer::kMid2Frequency, 20 }, { cEfxEqualizer::kMid2Q, 6 }, { cEfxEqualizer::kMid2Gain, 12 } },
          4000.0f,
          12.0,
          0.2 },
        { { { cEfxEqualizer::kMid2Frequency, 20 }, { cEfxEqualizer::kMid2Q, 6 }, { cEfxEqualizer::kMid2Gain, 12 } },
          3000.0f,
          0.5,
          0.5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "at " << c.hz << " Hz, expected " << c.expectedDb << " dB");
        EfxSlotRig rig(cEfxType::kEqualizer);
        rig.applyDefaults(cEfxType::kEqualizer);
        for (const auto& [index, value] : c.parameters)
            rig.slot().setEfxParameter(index, value);
        const auto [left, right] = gainDbAt(rig, c.hz);
        EXPECT_NEAR(left, c.expectedDb, c.tolerance);
        // Left and right must agree far more closely than the response itself is checked, because
        // both sides run the same design on the same input.
        EXPECT_NEAR(right, left, 1e-6);
        const StereoSignal out = rig.process(noise(4096));
        EXPECT_TRUE(allFinite(out.left) && allFinite(out.right));
    }
}

TEST(EfxEqualizer, GainChangeGlidesOverFiveHundredTwelveSamplesIdenticallyOnBothChannels)
{
    EfxSlotRig rig(cEfxType::kEqualizer);
    rig.applyDefaults(cEfxType::kEqualizer);
    // Lets the glides started by the defaults run out, so that the count read below belongs to the
    // gain change alone.
    rig.settle(0.1f);
    ASSERT_NE(equalizerOf(rig), nullptr);
    const cEfxEqualizer& eq = *equalizerOf(rig);
    rig.slot().setEfxParameter(cEfxEqualizer::kMid1Gain, 12);
    // These are references into the live effect, so later reads show the state after each call to
    // process.
    const cDspBiquadFilter& left = eq.getFilter(0, cEfxEqualizer::kMid1);
    const cDspBiquadFilter& right = eq.getFilter(1, cEfxEqualizer::kMid1);
    EXPECT_EQ(left.getGlideCount(), 512u);
    EXPECT_EQ(right.getGlideCount(), 512u);

    // Seven blocks of 64: the glide still runs; the eighth ends it at the target.
    const std::vector<float> in = sineWave(600.0f, 512.0f / kRate, kRate);
    const StereoSignal out = rig.process(slice(in, 0, 448));
    // Seven blocks use up 448 of the 512 steps, which leaves 64. The current coefficients must
    // still differ from the target at this point.
    EXPECT_EQ(left.getGlideCount(), 64u);
    EXPECT_EQ(out.left, out.right);
    EXPECT_NE(left.getCurrent().b0, left.getTarget().b0);
    rig.process(slice(in, 448, 64));
    EXPECT_EQ(left.getGlideCount(), 0u);
    EXPECT_EQ(right.getGlideCount(), 0u);
    EXPECT_EQ(left.getCurrent().b0, left.getTarget().b0);
    // Comparing the right side's current value with the left side's target checks two things at
    // once: the right glide has arrived, and both sides were given the same design.
    EXPECT_EQ(right.getCurrent().a1, left.getTarget().a1);
}

TEST(EfxEqualizer, ParametersAreClampedLookedUpAndLogged)
{
    // The number in brackets is the table entry after clamping, not the value passed in: for a low
    // frequency of 7 it is 9, and for 8 it is 9 again. Gains are held to -12 to 12 dB. Indices
    // outside 0 to 9 are ignored without a message.
    expectParameterLogs({
        { cEfxType::kEqualizer, 0, -2, "INFO EFX_PRM_LOWFREQ: (0) 40.00 Hz" },
        { cEfxType::kEqualizer, 0, 7, "INFO EFX_PRM_LOWFREQ: (9) 400.00 Hz" },
        { cEfxType::kEqualizer, 0, 8, "INFO EFX_PRM_LOWFREQ: (9) 400.00 Hz" },
        { cEfxType::kEqualizer, 0, -100, "INFO EFX_PRM_LOWFREQ: (0) 40.00 Hz" },
        { cEfxType::kEqualizer, 1, 13, "INFO EFX_PRM_LOWGAIN: (12) 12 dB" },
        { cEfxType::kEqualizer, 1, -5, "INFO EFX_PRM_LOWGAIN: (-5) -5 dB" },
        { cEfxType::kEqualizer, 2, 3, "INFO EFX_PRM_HIGHFREQ: (5) 2000.00 Hz" },
        { cEfxType::kEqualizer, 2, 9, "INFO EFX_PRM_HIGHFREQ: (9) 8000.00 Hz" },
        { cEfxType::kEqualizer, 3, -13, "INFO EFX_PRM_HIGHGAIN: (-12) -12 dB" },
        { cEfxType::kEqualizer, 4, 20, "INFO EFX_PRM_MID1FREQ: (22) 4000.00 Hz" },
        { cEfxType::kEqualizer, 4, 17, "INFO EFX_PRM_MID1FREQ: (19) 1500.00 Hz" },
        { cEfxType::kEqualizer, 4, 8, "INFO EFX_PRM_MID1FREQ: (10) 600.00 Hz" },
        { cEfxType::kEqualizer, 5, 3, "INFO EFX_PRM_MID1GAIN: (3) 3 dB" },
        { cEfxType::kEqualizer, 6, 3, "INFO EFX_PRM_MID1Q: (3) 2.0" },
        { cEfxType::kEqualizer, 6, -1, "INFO EFX_PRM_MID1Q: (0) 0.5" },
        { cEfxType::kEqualizer, 7, 16, "INFO EFX_PRM_MID2FREQ: (18) 1000.00 Hz" },
        { cEfxType::kEqualizer, 7, 99, "INFO EFX_PRM_MID2FREQ: (22) 4000.00 Hz" },
        { cEfxType::kEqualizer, 8, 0, "INFO EFX_PRM_MID2GAIN: (0) 0 dB" },
        { cEfxType::kEqualizer, 9, 6, "INFO EFX_PRM_MID2Q: (6) 12.0" },
        { cEfxType::kEqualizer, 9, 7, "INFO EFX_PRM_MID2Q: (6) 12.0" },
        { cEfxType::kEqualizer, 10, 1, nullptr },
        { cEfxType::kEqualizer, -1, 1, nullptr },
    });
}

TEST(EfxEqualizer, EachChangeRedesignsItsBandWithAllThreeSettings)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kEqualizer);
    // The cast to a reference throws if the factory made another type, so the test then fails
    // instead of going on with a null pointer.
    auto& eq = dynamic_cast<cEfxEqualizer&>(*efx);
    eq.init();
    eq.setParameter(cEfxEqualizer::kMid2Frequency, 2); // 300 Hz
    eq.setParameter(cEfxEqualizer::kMid2Q, 5);         // 8.0
    // The gain comes last, so the final design of this band has to bring in the frequency and Q
    // that were stored by the two calls before.
    eq.setParameter(cEfxEqualizer::kMid2Gain, -7);
    eq.setParameter(cEfxEqualizer::kHighFrequency, 6); // 6000 Hz
    eq.setParameter(cEfxEqualizer::kHighGain, 4);
    EXPECT_EQ(eq.getFrequency(cEfxEqualizer::kMid2), 300.0f);
    EXPECT_EQ(eq.getQ(cEfxEqualizer::kMid2), 8.0f);
    EXPECT_EQ(eq.getGain(cEfxEqualizer::kMid2), -7.0f);

    cDspBiquadFilter mid2;
    // The expected coefficients come from a lone filter given the same settings. Only targets are
    // compared, since no audio runs here and the current values have not moved.
    mid2.setFilter(cDspBiquadFilter::kPeaking, 300.0f, 8.0f, -7.0f);
    cDspBiquadFilter high;
    high.setFilter(cDspBiquadFilter::kHighShelf, 6000.0f, cEfxEqualizer::kShelfQ, 4.0f);
    for (int side = 0; side < 2; ++side)
    {
        EXPECT_EQ(eq.getFilter(side, cEfxEqualizer::kMid2).getTarget().b0, mid2.getTarget().b0);
        EXPECT_EQ(eq.getFilter(side, cEfxEqualizer::kMid2).getTarget().a2, mid2.getTarget().a2);
        EXPECT_EQ(eq.getFilter(side, cEfxEqualizer::kHigh).getTarget().b1, high.getTarget().b1);
    }
}

TEST(EfxEqualizer, BandsAtOrAboveHalfALowRateStayStable)
{
    for (float rate : { 16000.0f, 22050.0f, 24000.0f })
    {
        SCOPED_TRACE(rate);
        // Declared before the rig, so that the effect is built while the low rate is in force and
        // is destroyed before the guard goes out of scope.
        EngineRate engineRate(rate);
        // The high shelf at 8000 Hz and mid 2 at 4000 Hz reach or pass half of 16 kHz.
        EfxSlotRig rig(cEfxType::kEqualizer, { { cEfxEqualizer::kHighFrequency, 7 },
                                               { cEfxEqualizer::kHighGain, 12 },
                                               { cEfxEqualizer::kMid2Frequency, 20 },
                                               { cEfxEqualizer::kMid2Q, 6 },
                                               { cEfxEqualizer::kMid2Gain, 12 } });
        const StereoSignal out = rig.process(noise(static_cast<std::size_t>(2.0f * rate), 1.0f, 31));
        ASSERT_TRUE(allFinite(out.left) && allFinite(out.right));
        // Two boosts of 12 dB make 24 dB together, a factor of about 15.85, just under this limit.
        EXPECT_LT(peak(out.left), 16.0f);
        rig.settle(1.0f);
        const StereoSignal after = rig.process(std::vector<float>(kDspBlockSize * 16, 0.0f));
        // The limit is -96 dB, or 10 to the power -4.8. After a second of settling, a filter that
        // kept ringing by itself would still stand above it.
        EXPECT_LT(peak(after.left), 1.5849e-5f);
        EXPECT_LT(peak(after.right), 1.5849e-5f);
    }
}
