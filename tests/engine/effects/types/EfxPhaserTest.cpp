/*
 * Checks the phaser by its log lines and by the sound it makes in a slot rig. The sound tests rely
 * on two properties: at intensity 0 the output is the input, and at full intensity the dry and
 * all-pass signals cancel or add as the sweep moves. A sine therefore shows the notch as a dip in
 * its envelope, and noise shows how far the mix has faded in. Most measurements skip the first
 * 4800 samples, because the mix glides up from 0 after a start or a reset.
 */
#include "cEfxPhaser.h"

#include "cEfxType.h"
#include "support/EfxParameterLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The peak of each whole period of a sine of hz: the envelope a listener hears.
std::vector<float> periodPeaks(const std::vector<float>& s, float hz, float rate)
{
    // Rounded up so that a window never falls short of a period and misses the crest: 44100 / 1000
    // = 44.1 becomes 45 samples, while 48000 / 1000 stays 48.
    const auto period = static_cast<std::size_t>(std::ceil(rate / hz));
    std::vector<float> peaks;
    // A remainder shorter than a period is dropped; it might hold no crest and would look like a
    // notch.
    for (std::size_t start = 0; start + period <= s.size(); start += period)
    {
        float peak = 0.0f;
        for (std::size_t i = start; i < start + period; ++i)
            peak = std::max(peak, std::fabs(s[i]));
        peaks.push_back(peak);
    }
    return peaks;
}
} // namespace

TEST(EfxPhaser, FactoryMakesTypeSixWithItsTable)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kPhaser);
    ASSERT_NE(dynamic_cast<cEfxPhaser*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "STEREO PHASER");
    EXPECT_EQ(efx->getTailTime(), 0.0f);
    // The table has four entries, so 3 is the last valid index and 4 gives null.
    EXPECT_EQ(cEfxPhaser::getPrm(3), cEfxType::getPrm(cEfxType::kPhaser, 3));
    EXPECT_EQ(cEfxPhaser::getPrm(4), nullptr);
}

TEST(EfxPhaser, ParametersAreClampedConvertedAndLogged)
{
    // The steps are 0.05 Hz for the rate (33 gives 1.65 Hz), 2 % for feedback and 10 degrees for
    // phase. The rate stops at 2 on the low side, so 0 becomes 0.10 Hz, and feedback keeps its
    // sign down to -48. Null means that an index outside the table logs nothing.
    expectParameterLogs({
        { cEfxType::kPhaser, cEfxPhaser::kRate, 33, "INFO EFX_PRM_RATE: (33) 1.65 Hz" },
        { cEfxType::kPhaser, cEfxPhaser::kRate, 0, "INFO EFX_PRM_RATE: (2) 0.10 Hz" },
        { cEfxType::kPhaser, cEfxPhaser::kIntensity, 75, "INFO EFX_PRM_DEPTH: (75) 75 %" },
        { cEfxType::kPhaser, cEfxPhaser::kIntensity, 120, "INFO EFX_PRM_DEPTH: (100) 100 %" },
        { cEfxType::kPhaser, cEfxPhaser::kFeedback, 12, "INFO EFX_PRM_FEEDBACK: (12) 24 %" },
        { cEfxType::kPhaser, cEfxPhaser::kFeedback, -60, "INFO EFX_PRM_FEEDBACK: (-48) -96 %" },
        { cEfxType::kPhaser, cEfxPhaser::kPhase, 9, "INFO EFX_PRM_PHASE: (9) 90 DEGREE" },
        { cEfxType::kPhaser, cEfxPhaser::kPhase, 19, "INFO EFX_PRM_PHASE: (18) 180 DEGREE" },
        { cEfxType::kPhaser, 4, 1, nullptr },
        { cEfxType::kPhaser, -1, 1, nullptr },
    });
}

// With the full mix the all-pass chain cancels the dry signal where its phase reaches 3π: that notch
// sweeps through 1 kHz and back twice in a 0.1 Hz period.
TEST(EfxPhaser, NotchIsDeeperThanThirtyDecibelsAtItsCentreAtEitherRate)
{
    for (float sampleRate : { 48000.0f, 44100.0f })
    {
        SCOPED_TRACE(sampleRate);
        // Set before the rig is built, so that the effect starts at the same rate the sine is made
        // for.
        EngineRate rate(sampleRate);
        // Rate 2 is 0.10 Hz, so the ten seconds of sine cover one whole sweep, and the notch
        // passes 1 kHz wherever the sweep starts. Feedback is off to leave the plain all-pass
        // chain.
        EfxSlotRig rig(cEfxType::kPhaser, { { cEfxPhaser::kRate, 2 },
                                            { cEfxPhaser::kIntensity, 100 },
                                            { cEfxPhaser::kFeedback, 0 },
                                            { cEfxPhaser::kPhase, 9 } });
        const float amplitude = 0.5f;
        const StereoSignal out = rig.process(sineWave(1000.0f, 10.0f, sampleRate, amplitude));
        for (const std::vector<float>* channel : { &out.left, &out.right })
        {
            ASSERT_TRUE(allFinite(*channel));
            const std::vector<float> peaks = periodPeaks(slice(*channel, 4800, channel->size()), 1000.0f, sampleRate);
            const auto [low, high] = std::minmax_element(peaks.begin(), peaks.end());
            // With an amplitude of 0.5, -30 dB means that the quietest period peaks below 0.0158,
            // and -0.5 dB that the loudest one exceeds 0.472.
            EXPECT_LT(decibels(*low / amplitude), -30.0);
            // Away from the notches dry and all-pass signals add up again.
            EXPECT_GT(decibels(*high / amplitude), -0.5);
        }
    }
}

TEST(EfxPhaser, IntensityZeroGlidesToTheDrySignal)
{
    // Feedback is set to 24, that is 48 %, to show that it cannot reach the output while the mix
    // is 0.
    EfxSlotRig rig(cEfxType::kPhaser, { { cEfxPhaser::kIntensity, 0 }, { cEfxPhaser::kFeedback, 24 } });
    const std::vector<float> in = noise(48000, 0.5f);
    const StereoSignal out = rig.process(in);
    // Right after reset the mix and the feedback start from 0 and stay there.
    for (std::size_t i = 4800; i < in.size(); ++i)
        ASSERT_NEAR(out.left[i], in[i], 1e-5f) << i;
}

TEST(EfxPhaser, PhaseZeroSweepsBothChannelsInStep)
{
    // Phase is the offset between the two channels' sweeps: 0 keeps them together, 18 puts them
    // 180 degrees apart.
    EfxSlotRig inStep(cEfxType::kPhaser, { { cEfxPhaser::kIntensity, 100 }, { cEfxPhaser::kPhase, 0 } });
    EfxSlotRig apart(cEfxType::kPhaser, { { cEfxPhaser::kIntensity, 100 }, { cEfxPhaser::kPhase, 18 } });
    const std::vector<float> in = sineWave(1000.0f, 2.0f, 48000.0f);
    const StereoSignal same = inStep.process(in);
    // Exact equality holds because both channels get the same input and the same sweep position.
    EXPECT_EQ(same.left, same.right);
    const StereoSignal different = apart.process(in);
    // Makes sure that the second rig gives a real signal, so that the difference measured next is
    // not one channel against silence.
    EXPECT_GT(rms(slice(different.left, 4800, 91200)), 0.01);
    // The largest gap at any one sample. Levels would not do here, since two opposite sweeps can
    // have the same loudness over time.
    double difference = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i)
        difference = std::max(difference, static_cast<double>(std::fabs(different.left[i] - different.right[i])));
    EXPECT_GT(difference, 0.1);
}

TEST(EfxPhaser, AfterAResetTheWetPartFadesInOverAboutTwentyTwoMilliseconds)
{
    EfxSlotRig rig(cEfxType::kPhaser, { { cEfxPhaser::kIntensity, 100 }, { cEfxPhaser::kFeedback, 0 } });
    const std::vector<float> in = noise(9600, 0.5f, 3);
    // The second pass runs on the slot that was reset at the end of the first and must fade in
    // just like a new one.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "fresh" : "after the slot's reset");
        const StereoSignal out = rig.process(in);
        // What the effect adds to the input. It is zero while the mix is 0, so its level follows
        // the fade.
        std::vector<float> wet(in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            wet[i] = out.left[i] - in[i];
        // 1 ms in, the mix has covered a fifth of its way; after 100 ms all of it.
        EXPECT_LT(rms(slice(wet, 0, 48)), 0.3 * rms(slice(wet, 4800, 4800)));
        // Guards the comparison above: against a silent late window the ratio would mean nothing.
        EXPECT_GT(rms(slice(wet, 4800, 4800)), 0.1);
        rig.slot().reset();
    }
}
