/*
 * Checks the vibrato, flanger and chorus from their creation and parameter logs to their sound in
 * an effect slot. Most sound tests set parameters on a rig, let it settle for half a second, then
 * process an impulse or a sine and measure arrival, gain or pitch. Intensity 0 stops the sweep, so
 * delay, mix and feedback can be read from single samples; sines show the moving sweep and changes
 * made while sound is running. Expected positions include the 2 samples that the delay line adds
 * to the set delay.
 */
#include "cEfxChorus.h"

#include "support/EfxSlotRig.h"
#include "cEfxType.h"
#include "support/EfxParameterLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Parameter indices shared by the three types. Vibrato has just two parameters, so kFeedback
// already lies outside its table, and index 6 lies outside the others.
constexpr int kRate = cEfxModDelay::kRate;
constexpr int kIntensity = cEfxModDelay::kIntensity;
constexpr int kFeedback = cEfxModDelay::kFeedback;
constexpr int kBalance = cEfxModDelay::kBalance;
constexpr int kPreDelay = cEfxModDelay::kPreDelay;
constexpr int kPhase = cEfxModDelay::kPhase;

// Pearson correlation of two series over their common length.
double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    // Only the entries both series have are used, for the means too, since two channels may yield
    // different numbers of periods. Both series must vary: a constant one makes the divisor 0.
    const std::size_t n = std::min(a.size(), b.size());
    double ma = 0.0;
    double mb = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

// 1200 cents make an octave, so a ratio of 2 gives 1200 and 1.0139 about 24. The ratio must be
// above 0.
double cents(double ratio)
{
    return 1200.0 * std::log2(ratio);
}
} // namespace

TEST(EfxChorusFamily, FactoryMakesEachTypeWithItsNameAndTable)
{
    struct Case
    {
        int type;
        const char* name;
        const cEfxPrm* (*getPrm)(int);
        int count;
    };
    for (const Case& c : { Case { cEfxType::kVibrato, "STEREO VIBRATO", cEfxVibrato::getPrm, 2 },
                           Case { cEfxType::kFlanger, "STEREO FLANGER", cEfxFlanger::getPrm, 6 },
                           Case { cEfxType::kChorus, "STEREO CHORUS", cEfxChorus::getPrm, 6 } })
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<cEfx> efx = cEfxType::create(c.type);
        // Stops the test if creation fails or yields a type outside this family, since the pointer
        // is used right below.
        ASSERT_NE(dynamic_cast<cEfxModDelay*>(efx.get()), nullptr);
        EXPECT_EQ(efx->getName(), c.name);
        EXPECT_TRUE(efx->usesInputFade());
        EXPECT_EQ(efx->getTailTime(), 0.0f);
        // Compares addresses, not contents: the class and the factory must hand out the same table
        // entry.
        EXPECT_EQ(c.getPrm(0), cEfxType::getPrm(c.type, 0));
        // One past the last parameter gives null, which pins the table's length.
        EXPECT_EQ(c.getPrm(c.count), nullptr);
    }
}

TEST(EfxChorusFamily, ParametersAreClampedConvertedAndLogged)
{
    // Each row sends one value and gives the log line it must cause, with the clamped value in
    // brackets; nullptr means no line, for an index the type lacks. The text shows the conversion:
    // rate in steps of 0.05 Hz (87 is 4.35 Hz), feedback in steps of 2 % (-48 is -96 %), phase in
    // steps of 10 degrees (18 is 180).
    expectParameterLogs({
        { cEfxType::kVibrato, kRate, 87, "INFO EFX_PRM_RATE: (87) 4.35 Hz" },
        { cEfxType::kVibrato, kRate, 1, "INFO EFX_PRM_RATE: (2) 0.10 Hz" },
        { cEfxType::kVibrato, kIntensity, 16, "INFO EFX_PRM_DEPTH: (16) 16 %" },
        { cEfxType::kVibrato, kIntensity, 101, "INFO EFX_PRM_DEPTH: (100) 100 %" },
        { cEfxType::kVibrato, kFeedback, 10, nullptr },
        { cEfxType::kFlanger, kRate, 300, "INFO EFX_PRM_RATE: (250) 12.50 Hz" },
        { cEfxType::kFlanger, kFeedback, -48, "INFO EFX_PRM_FEEDBACK: (-48) -96 %" },
        { cEfxType::kFlanger, kFeedback, 99, "INFO EFX_PRM_FEEDBACK: (48) 96 %" },
        { cEfxType::kFlanger, kBalance, 50, "INFO EFX_PRM_BALANCE: (50) 50 %" },
        { cEfxType::kFlanger, kBalance, -1, "INFO EFX_PRM_BALANCE: (0) 0 %" },
        { cEfxType::kChorus, kPreDelay, 7, "INFO EFX_PRM_PREDELAY: (7) 0.007 sec" },
        { cEfxType::kChorus, kPreDelay, 200, "INFO EFX_PRM_PREDELAY: (100) 0.100 sec" },
        { cEfxType::kChorus, kPhase, 18, "INFO EFX_PRM_PHASE: (18) 180 DEGREE" },
        { cEfxType::kChorus, kPhase, -3, "INFO EFX_PRM_PHASE: (0) 0 DEGREE" },
        { cEfxType::kChorus, 6, 1, nullptr },
        { cEfxType::kFlanger, -1, 1, nullptr },
    });
}

TEST(EfxChorusFamily, BalanceIsAnEqualPowerCrossFade)
{
    struct Case
    {
        int value;
        float dry;
        float wet;
    };
    // Equal power means that the squares of both gains add up to 1, so the middle is 0.7071 each
    // and not 0.5.
    for (const Case& c : { Case { 0, 1.0f, 0.0f }, Case { 50, 0.70710677f, 0.70710677f }, Case { 100, 0.0f, 1.0f } })
    {
        SCOPED_TRACE(c.value);
        // An unmodulated 1 ms flanger without feedback: the dry impulse, then the wet one.
        EfxSlotRig rig(cEfxType::kFlanger,
                       { { kIntensity, 0 }, { kFeedback, 0 }, { kPreDelay, 1 }, { kBalance, c.value } });
        rig.settle(0.5f);
        const StereoSignal out = rig.process(impulse(256));
        EXPECT_NEAR(out.left[0], c.dry, 1e-4f);
        // 1 ms is 48 samples at 48 kHz. With the line's own 2 samples the wet impulse falls on a
        // whole position, so sample 50 carries the full wet gain.
        EXPECT_NEAR(out.left[48 + 2], c.wet, 1e-4f);
        EXPECT_NEAR(out.right[48 + 2], c.wet, 1e-4f);
    }
}

// An unmodulated line delays by its centre delay + 2 samples at either rate.
TEST(EfxChorusFamily, ImpulseArrivesAtTheCentreDelayPlusTwoSamples)
{
    struct Case
    {
        int type;
        int preDelayMs; // -1: the type has none
        float rate;
    };
    const Case cases[] = {
        { cEfxType::kVibrato, -1, 48000.0f }, { cEfxType::kVibrato, -1, 44100.0f },
        { cEfxType::kFlanger, 0, 48000.0f },  { cEfxType::kFlanger, 5, 48000.0f },
        { cEfxType::kFlanger, 5, 44100.0f },  { cEfxType::kChorus, 7, 48000.0f },
        { cEfxType::kChorus, 7, 44100.0f },   { cEfxType::kChorus, 100, 48000.0f },
        { cEfxType::kChorus, 100, 44100.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", pre-delay " << c.preDelayMs << " ms at " << c.rate);
        // Set before the rig is built and restored at the end of each case.
        EngineRate rate(c.rate);
        // The list serves vibrato too: it has neither feedback nor balance, and its output is the
        // wet signal alone.
        EfxSlotRig rig(c.type, { { kIntensity, 0 }, { kFeedback, 0 }, { kBalance, 100 } });
        if (c.preDelayMs >= 0)
            rig.slot().setEfxParameter(kPreDelay, c.preDelayMs);
        rig.settle(0.5f);
        // 0.11 s is longer than the largest pre-delay of 100 ms, so the delayed impulse always
        // falls inside the block.
        const StereoSignal out = rig.process(impulse(static_cast<std::size_t>(0.11f * c.rate)));

        const double d = std::max(c.preDelayMs, 0) / 1000.0 * c.rate;
        // A whole position is read with one tap; between samples the cubic's first tap leads by one.
        const double p = d + 2.0;
        // At 48 kHz 7 ms gives p = 336 + 2 = 338, a whole position, so the first sound is at 338.
        // At 44.1 kHz 5 ms gives p = 222.5, so it starts at 222 - 1 = 221. The small tolerance
        // keeps rounding in p from turning a whole position into a fractional one.
        const long first = std::fabs(p - std::round(p)) < 1e-3 ? std::lround(p) : static_cast<long>(std::floor(p)) - 1;
        for (const std::vector<float>* channel : { &out.left, &out.right })
        {
            EXPECT_EQ(firstAbove(*channel, 1e-6f), first);
            // The centre of gravity of the impulse gives the delay even where several taps spread
            // it over neighbouring samples.
            EXPECT_NEAR(centroid(*channel), d + 2.0, 0.01);
            ASSERT_TRUE(allFinite(*channel));
        }
    }
}

TEST(EfxChorusFamily, ChorusWetOutputStartsAtSampleThreeHundredThirtyEightWithPreDelaySeven)
{
    // The sample numbers below hold at 48 kHz only, and this test does not set the rate itself.
    ASSERT_EQ(getEngineSampleRate(), 48000.0f);
    // The defaults but a still line: the dry impulse, silence, then the wet one at 336 + 2.
    EfxSlotRig rig(
        cEfxType::kChorus,
        { { kRate, 12 }, { kIntensity, 0 }, { kFeedback, 0 }, { kBalance, 50 }, { kPreDelay, 7 }, { kPhase, 18 } });
    rig.settle(0.5f);
    const StereoSignal out = rig.process(impulse(1024));
    EXPECT_NEAR(out.left[0], 0.7071f, 1e-4f);
    // The slice leaves out the dry impulse at sample 0; adding 1 turns the position in the slice
    // back into one in the output.
    EXPECT_EQ(firstAbove(slice(out.left, 1, 1023), 1e-6f) + 1, 338);
    EXPECT_NEAR(out.left[338], 0.7071f, 1e-4f);
    // -1 means nothing above the threshold: with feedback 0 the delayed impulse must not come
    // round again.
    EXPECT_EQ(firstAbove(slice(out.left, 339, 685), 1e-6f), -1);
}

TEST(EfxChorusFamily, FlangerFeedbackRepeatsTheDelayedSignal)
{
    // 1 ms + 2 samples = 50 samples at 48 kHz; every pass multiplies by the feedback gain.
    for (int feedback : { 24, -48 })
    {
        SCOPED_TRACE(feedback);
        EfxSlotRig rig(cEfxType::kFlanger,
                       { { kIntensity, 0 }, { kFeedback, feedback }, { kPreDelay, 1 }, { kBalance, 100 } });
        rig.settle(0.5f);
        const StereoSignal out = rig.process(impulse(512));
        // A feedback step is 0.02, so 24 gives 0.48 and -48 gives -0.96. The second repeat is then
        // 0.2304 or 0.9216, positive in both cases, while the first keeps the sign.
        const float g = feedback * 0.02f;
        EXPECT_NEAR(out.left[50], 1.0f, 1e-4f);
        EXPECT_NEAR(out.left[100], g, 1e-4f);
        EXPECT_NEAR(out.left[150], g * g, 1e-4f);
        // The sample just before the first repeat must be silent, which shows that the repeat
        // stays on a whole position and is not smeared.
        EXPECT_NEAR(out.left[99], 0.0f, 1e-6f);
    }
}

TEST(EfxChorusFamily, StillFlangerIsACombThatCancelsAtHalfAPeriodOfDelay)
{
    // 50 samples of delay mixed equally with the dry signal: 480 Hz cancels, 960 Hz adds up.
    struct Case
    {
        float hz;
        double gainDb;
    };
    // 480 Hz has a period of 100 samples, so 50 samples turn it half a cycle against the dry
    // signal. At 960 Hz they are a full cycle, and 0.7071 + 0.7071 = 1.414 is 3.01 dB.
    for (const Case& c : { Case { 480.0f, -200.0 }, Case { 960.0f, 3.01 } })
    {
        SCOPED_TRACE(c.hz);
        EfxSlotRig rig(cEfxType::kFlanger, { { kIntensity, 0 }, { kFeedback, 0 }, { kPreDelay, 1 }, { kBalance, 50 } });
        rig.settle(0.5f);
        const std::vector<float> in = sineWave(c.hz, 0.5f, rig.rate());
        const StereoSignal out = rig.process(in);
        // Measuring starts at sample 4800, when the delayed signal has long joined the dry one.
        // The 19200 samples hold whole cycles of both tones, 192 and 384.
        const double gain = decibels(amplitudeAt(slice(out.left, 4800, 19200), c.hz, rig.rate()) /
                                     amplitudeAt(slice(in, 4800, 19200), c.hz, rig.rate()));
        // The -200 in the table only marks the cancelling case. How deep the notch gets depends on
        // rounding, so anything below -60 dB is accepted.
        if (c.gainDb < -100.0)
            EXPECT_LT(gain, -60.0);
        else
            EXPECT_NEAR(gain, c.gainDb, 0.05);
    }
}

TEST(EfxChorusFamily, VibratoBendsThePitchByTheDelaySweepAndIntensityZeroKeepsIt)
{
    // A triangle sweep of depth D at rate f changes the delay by ±2·f·D per second: the pitch moves
    // by that ratio (4.35 Hz, 1.6 ms: ±1.39 %, about ±24 cents).
    struct Case
    {
        int rate;
        int intensity;
    };
    for (float sampleRate : { 48000.0f, 44100.0f })
    {
        for (const Case& c : { Case { 87, 16 }, Case { 40, 50 }, Case { 87, 0 } })
        {
            SCOPED_TRACE(testing::Message() << c.rate << ", " << c.intensity << " at " << sampleRate);
            EngineRate engineRate(sampleRate);
            EfxSlotRig rig(cEfxType::kVibrato, { { kRate, c.rate }, { kIntensity, c.intensity } });
            rig.settle(0.5f);
            const StereoSignal out = rig.process(sineWave(1000.0f, 2.0f, sampleRate));
            const std::vector<double> hz = periodFrequencies(slice(out.left, 4800, 96000), sampleRate);
            // The extremes are read from this list next, so it must hold enough periods to cover
            // the sweep.
            ASSERT_GT(hz.size(), 1000u);
            const auto [low, high] = std::minmax_element(hz.begin(), hz.end());
            // Rate steps are 0.05 Hz and intensity steps 0.1 ms: 87 and 16 give 2 × 4.35 × 0.0016
            // = 0.0139, 40 and 50 give 2 × 2 × 0.005 = 0.02, about 34 cents. Intensity 0 gives 0,
            // so the pitch must stay within 1 cent of the tone.
            const double swing = 2.0 * (c.rate * 0.05) * (c.intensity * 0.0001);
            EXPECT_NEAR(cents(*high / 1000.0), cents(1.0 + swing), 1.0);
            EXPECT_NEAR(cents(*low / 1000.0), cents(1.0 - swing), 1.0);
            // The output is the wet signal alone: a full-level sine.
            EXPECT_NEAR(rms(slice(out.left, 4800, 48000)), 0.5 / std::sqrt(2.0), 0.005);
        }
    }
}

TEST(EfxChorusFamily, PhaseMovesOnlyTheRightChannelsSweep)
{
    struct Case
    {
        int type;
        int phase;
    };
    for (const Case& c :
         { Case { cEfxType::kChorus, 0 }, Case { cEfxType::kChorus, 18 }, Case { cEfxType::kFlanger, 0 } })
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", phase " << c.phase);
        EfxSlotRig rig(c.type, { { kRate, 40 },
                                 { kIntensity, 50 },
                                 { kFeedback, 0 },
                                 { kBalance, 100 },
                                 { kPreDelay, 7 },
                                 { kPhase, c.phase } });
        rig.settle(0.5f);
        const StereoSignal out = rig.process(sineWave(1000.0f, 2.0f, rig.rate()));
        if (c.phase == 0)
        {
            // With no phase offset both channels must match bit for bit, so the vectors are
            // compared directly.
            EXPECT_EQ(out.left, out.right);
            continue;
        }
        // Half a cycle apart: one channel's pitch rises while the other's falls.
        const std::vector<double> left = periodFrequencies(out.left, rig.rate());
        const std::vector<double> right = periodFrequencies(out.right, rig.rate());
        // The limit is -0.9 and not -1 because the pitch is sampled once per tone period, and
        // opposite sweeps place those periods at slightly different times in the two channels.
        EXPECT_LT(correlation(left, right), -0.9);
    }
}

TEST(EfxChorusFamily, PreDelayAndIntensityChangesCrossFadeWithoutAClick)
{
    struct Case
    {
        int index;
        int value;
    };
    for (const Case& c : { Case { kPreDelay, 30 }, Case { kIntensity, 100 }, Case { kPreDelay, 0 } })
    {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        // Wet only, so that a jump of the read position would be heard in full.
        EfxSlotRig rig(cEfxType::kChorus);
        rig.applyDefaults(cEfxType::kChorus);
        rig.slot().setEfxParameter(kBalance, 100);
        const std::vector<float> in = sineWave(220.0f, 2.0f, rig.rate());
        // Rounded down to whole blocks, so the first call ends on a block boundary and the
        // parameter changes between two blocks.
        const std::size_t half = in.size() / 2 / kDspBlockSize * kDspBlockSize;
        const StereoSignal before = rig.process(slice(in, 0, half));
        rig.slot().setEfxParameter(c.index, c.value);
        // No settling here: the cross-fade itself has to be in the measured signal.
        const StereoSignal after = rig.process(slice(in, half, in.size() - half));

        const auto largestStep = [](const std::vector<float>& s) {
            float step = 0.0f;
            for (std::size_t i = 1; i < s.size(); ++i)
                step = std::max(step, std::fabs(s[i] - s[i - 1]));
            return step;
        };
        // The yardstick is the steepest step of the undisturbed chorus, taken from sample 24000
        // on, when the earlier change of balance has died away.
        const float steady = largestStep(slice(before.left, 24000, half - 24000));
        ASSERT_GT(steady, 0.01f);
        // The last 64 samples before the change are put in front, because a jump right at the seam
        // would show in neither half alone.
        std::vector<float> joined = slice(before.left, half - 64, 64);
        joined.insert(joined.end(), after.left.begin(), after.left.end());
        // A fade between two positions may steepen the wave a little, so 20 % is allowed; a hard
        // jump of the read position would usually exceed it.
        EXPECT_LT(largestStep(joined), 1.2f * steady);
    }
}
