/*
 * Runs a wah effect inside a real effect slot and reads its internal state once audio has passed
 * through. A rig feeds generated signals to the slot, block by block where the course of the sweep
 * matters, and the tests then inspect the filters, gate, envelope position and sweep left behind.
 * Amounts glide to their targets, so tests of settled values let the rig run before they read.
 * Where no audio is needed a bare effect is used, with init() called before setParameter().
 */
#include "cEfxWah.h"

#include "cDspTables.h"
#include "cEfxType.h"
#include "support/CapturedLog.h"
#include "support/EfxSlotRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Needs a rig built with kWah: for another effect type the cast gives null, which must not be
// dereferenced. The reference holds as long as the slot keeps this effect, so a test may take it
// once and read it after later blocks.
const cEfxWah& wahOf(EfxSlotRig& rig)
{
    return *dynamic_cast<const cEfxWah*>(rig.slot().getEfx());
}

// The frequency coefficient a state-variable filter has at hz and q.
float coefficientAt(float hz, float q)
{
    // The expected value comes from the same kind of filter as the effect's own, so tests can ask
    // for exact equality instead of choosing a tolerance.
    cDspStateVarFilter filter;
    filter.setFrequency(hz, q);
    return filter.getFrequencyCoefficient();
}

// Amplitude of the output at hz for a sine of amplitude 0.1 at hz, after 0.2 s of settling.
double gainAt(EfxSlotRig& rig, float hz)
{
    const StereoSignal out = rig.process(sineWave(hz, 0.5f, rig.rate(), 0.1f));
    // Measures just the second half of the output, which leaves out the filter's starting
    // transient. Dividing by the input amplitude 0.1 turns the result into a gain.
    return amplitudeAt(slice(out.left, out.size() / 2, out.size() / 2), hz, rig.rate()) / 0.1;
}

// One value per block: the sweep after it.
std::vector<float> sweepPerBlock(EfxSlotRig& rig, const std::vector<float>& in)
{
    std::vector<float> sweeps;
    // Takes whole blocks only; a remainder shorter than kDspBlockSize is not played. Feeding one
    // block per call makes the sweep readable at block resolution, while the effect's state
    // carries over from call to call.
    for (size_t start = 0; start + kDspBlockSize <= in.size(); start += kDspBlockSize)
    {
        rig.process(slice(in, start, kDspBlockSize));
        sweeps.push_back(wahOf(rig).getSweep());
    }
    return sweeps;
}
} // namespace

TEST(EfxWah, IsWhatTheFactoryMakesForTypeFifteen)
{
    std::unique_ptr<cEfx> efx = cEfxType::create(cEfxType::kWah);
    ASSERT_NE(dynamic_cast<cEfxWah*>(efx.get()), nullptr);
    EXPECT_EQ(efx->getName(), "WAH");
    EXPECT_EQ(cEfxWah::getPrm(12), cEfxType::getPrm(cEfxType::kWah, 12));
    EXPECT_EQ(cEfxWah::getPrm(13), nullptr);
}

TEST(EfxWah, ManualModeHoldsTheFilterAtTheEndThatTheManualValueNames)
{
    struct Case
    {
        int manual;
        float hz;
        float q;
    };
    // Low 500 Hz, Q 2; high 2500 Hz, Q 6.
    for (const Case& c : { Case { 0, 500.0f, 2.0f }, Case { 127, 2500.0f, 6.0f } })
    {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual);
        // Q values are given in tenths, so 20 is Q 2.0 and 60 is Q 6.0. The two frequencies are
        // not set here, so the 500 Hz and 2500 Hz ends are the effect's defaults.
        EfxSlotRig rig(cEfxType::kWah, { { cEfxWah::kMode, cEfxWah::kManualMode },
                                         { cEfxWah::kManual, c.manual },
                                         { cEfxWah::kLowQ, 20 },
                                         { cEfxWah::kHighQ, 60 } });
        // Lets the smoothed amounts arrive, since the next checks compare coefficients exactly.
        rig.settle(0.1f);
        EXPECT_EQ(wahOf(rig).getFilter(0).getFrequencyCoefficient(), coefficientAt(c.hz, c.q));
        EXPECT_FLOAT_EQ(wahOf(rig).getFilter(0).getDamping(), 1.0f / c.q);
        EXPECT_EQ(wahOf(rig).getFilter(1).getFrequencyCoefficient(), coefficientAt(c.hz, c.q));
        // The band-pass peaks where the filter stands.
        const float other = c.manual == 0 ? 2500.0f : 500.0f;
        // 12 dB is a gain about four times as high at the filter's own frequency as at the
        // opposite end of the range.
        EXPECT_GT(decibels(gainAt(rig, c.hz) / gainAt(rig, other)), 12.0);
    }
}

TEST(EfxWah, LfoModeWithTheCurveSpendsLongerNearTheLowEnd)
{
    struct Case
    {
        int curve;
        double belowHalf; // share of the time the sweep is under 0.5
    };
    // With the curve on, the triangle is squared. It is then under 0.5 while the triangle is under
    // sqrt(0.5) = 0.707, so for 70.7 % of the time instead of half.
    for (const Case& c : { Case { 0, 0.5 }, Case { 1, std::sqrt(0.5) } })
    {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve);
        // 2 Hz triangle.
        EfxSlotRig rig(cEfxType::kWah, { { cEfxWah::kLfoRate, 40 }, { cEfxWah::kLfoCurve, c.curve } });
        // Two seconds at 2 Hz are four whole periods, so the share is not skewed by a part period.
        const std::vector<float> sweeps = sweepPerBlock(rig, noise(static_cast<size_t>(rig.rate()) * 2, 0.1f));
        int below = 0;
        for (float s : sweeps)
            below += s < 0.5f ? 1 : 0;
        EXPECT_NEAR(static_cast<double>(below) / sweeps.size(), c.belowHalf, 0.02);
        EXPECT_GE(*std::min_element(sweeps.begin(), sweeps.end()), 0.0f);
        EXPECT_LE(*std::max_element(sweeps.begin(), sweeps.end()), 1.0f);
    }
}

TEST(EfxWah, EnvelopeModeOpensAboveTheThresholdAndClosesOnlySixDecibelsBelowIt)
{
    // Threshold -20 dB (0.1); attack 20 ms, release 100 ms.
    EfxSlotRig rig(cEfxType::kWah, { { cEfxWah::kMode, cEfxWah::kEnvelopeMode },
                                     { cEfxWah::kEnvThreshold, -20 },
                                     { cEfxWah::kEnvAttackTime, 20 },
                                     { cEfxWah::kEnvReleaseTime, 100 } });
    const float rate = rig.rate();
    const cEfxWah& wah = wahOf(rig);
    EXPECT_FALSE(wah.isGateOpen());

    // Peaks are measured × 1.414: 0.2 reads 0.28, above the threshold.
    const std::vector<float> loud = sweepPerBlock(rig, constant(0.2f, 0.2f, rate));
    EXPECT_TRUE(wah.isGateOpen());
    // The position closes 43.8 dB of its distance in the attack time.
    long risen = -1;
    for (size_t b = 0; b < loud.size() && risen < 0; ++b)
    {
        if (loud[b] > 0.99f)
            risen = static_cast<long>(b);
    }
    // The sweep passes 0.99 when 0.01 of the distance is left, which is 40 dB. At 43.8 dB per 20
    // ms that takes about 18.3 ms, inside the 4 ms tolerance. If the sweep never got there, risen
    // would still be -1 and the check would fail.
    EXPECT_NEAR(risen * kDspBlockSize / rate, 0.02, 0.004);

    // 0.05 reads 0.07: under the threshold, over its half: the gate stays open.
    sweepPerBlock(rig, constant(0.05f, 0.3f, rate));
    EXPECT_TRUE(wah.isGateOpen());
    EXPECT_GT(wah.getEnvelopePosition(), 0.99f);

    // 0.03 reads 0.042, under half the threshold: closed, and the sweep falls in the release time.
    const std::vector<float> quiet = sweepPerBlock(rig, constant(0.03f, 0.5f, rate));
    EXPECT_FALSE(wah.isGateOpen());
    EXPECT_LT(wah.getEnvelopePosition(), 0.01f);
}

TEST(EfxWah, ZeroEnvelopeTimesMoveThePositionAtOnce)
{
    EfxSlotRig rig(cEfxType::kWah, { { cEfxWah::kMode, cEfxWah::kEnvelopeMode },
                                     { cEfxWah::kEnvThreshold, -40 },
                                     { cEfxWah::kEnvAttackTime, 0 },
                                     { cEfxWah::kEnvReleaseTime, 0 } });
    // The signal lasts 10 ms, and the position must be exactly 1, not merely close to it: a zero
    // time means a jump and not a very fast approach.
    rig.process(constant(0.5f, 0.01f, rig.rate()));
    EXPECT_TRUE(wahOf(rig).isGateOpen());
    EXPECT_EQ(wahOf(rig).getEnvelopePosition(), 1.0f);
}

TEST(EfxWah, TheSweepStaysInItsRangeWhenTheModesCrossFade)
{
    // A falling range (10 kHz down to 100 Hz): beyond position 1 the corner would reach 0 Hz.
    EfxSlotRig rig(cEfxType::kWah, { { cEfxWah::kMode, cEfxWah::kEnvelopeMode },
                                     { cEfxWah::kLowFreq, 100 },
                                     { cEfxWah::kHighFreq, 1 },
                                     { cEfxWah::kEnvThreshold, -40 } });
    const float rate = rig.rate();
    sweepPerBlock(rig, constant(0.5f, 0.3f, rate));
    // Makes sure the envelope is fully open before the mode changes; otherwise the two
    // contributions could not add up to more than 1 and the test would prove nothing.
    ASSERT_GT(wahOf(rig).getEnvelopePosition(), 0.99f);

    // The manual amount rises to 1 while the envelope's contribution returns over 0.05 s.
    rig.slot().setEfxParameter(cEfxWah::kMode, cEfxWah::kManualMode);
    const float lowest = coefficientAt(100.0f, 3.3f);
    const std::vector<float> in = sineWave(100.0f, 0.5f, rate, 1.0f);
    float smallest = 1.0f;
    std::vector<float> out;
    for (size_t start = 0; start + kDspBlockSize <= in.size(); start += kDspBlockSize)
    {
        const StereoSignal block = rig.process(slice(in, start, kDspBlockSize));
        out.insert(out.end(), block.left.begin(), block.left.end());
        ASSERT_LE(wahOf(rig).getSweep(), 1.0f);
        // Keeps the lowest coefficient over the whole cross-fade. Equality with the 100 Hz value
        // afterwards shows two things: the sweep did reach the end of its range, and it did not go
        // past it.
        smallest = std::min(smallest, wahOf(rig).getFilter(0).getFrequencyCoefficient());
    }
    EXPECT_FLOAT_EQ(smallest, lowest);
    EXPECT_TRUE(allFinite(out));
    // The filter keeps following its input at the bottom of the range.
    EXPECT_GT(amplitudeAt(slice(out, out.size() / 2, out.size() / 2), 100.0f, rate), 0.5);
}

TEST(EfxWah, BalanceCrossFadesDryAndFilteredAtEqualPower)
{
    EfxSlotRig dryOnly(cEfxType::kWah, { { cEfxWah::kBalance, 0 } });
    const std::vector<float> in = noise(4096, 0.9f);
    const StereoSignal out = dryOnly.process(in);
    // At balance 0 the output must equal the input sample for sample, so no filtered signal may
    // leak in and the dry gain must be exactly 1.
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out.left[i], in[i]) << i;

    cEfxWah wah;
    wah.init();
    wah.setParameter(cEfxWah::kBalance, 50);
    // sin(pi / 4) is 0.7071 for both gains; their squares add up to 1, which keeps the power
    // constant in the middle of the fade.
    EXPECT_FLOAT_EQ(wah.getDry().getTarget(), std::sin(static_cast<float>(kDspPi / 4)));
    EXPECT_FLOAT_EQ(wah.getWet().getTarget(), std::sin(static_cast<float>(kDspPi / 4)));
    wah.setParameter(cEfxWah::kBalance, 100);
    EXPECT_EQ(wah.getDry().getTarget(), 0.0f);
    EXPECT_EQ(wah.getWet().getTarget(), 1.0f);
}

TEST(EfxWah, TheManualControllerSetsTheManualValueLikeItsParameter)
{
    for (int index : { static_cast<int>(cEfxWah::kManual), static_cast<int>(cEfxWah::kManualController) })
    {
        SCOPED_TRACE(testing::Message() << "index " << index);
        EfxSlotRig rig(cEfxType::kWah, { { cEfxWah::kMode, cEfxWah::kManualMode }, { index, 64 } });
        rig.settle(0.1f);
        // The manual value is squared on its way to the sweep: 64 / 127 = 0.504 gives 0.254. The
        // ends 0 and 127 are not moved by this.
        const float position = static_cast<float>(64.0 / 127.0) * static_cast<float>(64.0 / 127.0);
        EXPECT_EQ(wahOf(rig).getManual(), 64);
        EXPECT_NEAR(wahOf(rig).getSweep(), position, 1e-5f);
    }
}

TEST(EfxWah, ParametersAreClampedConvertedAndLogged)
{
    struct Case
    {
        int index;
        int value;
        const char* line; // null: no line
    };
    // The number in brackets is the clamped parameter and the text after it the converted value.
    // Frequencies count in 100 Hz, Q in tenths, the LFO rate in twentieths of a hertz and times in
    // milliseconds: 25 reads 2500.00 Hz, 33 reads 3.30, 20 reads 1.00 Hz and 24 reads 0.024 sec.
    // The curve, index 8, logs nothing, nor do the tested indexes outside the list.
    const Case cases[] = {
        { 0, 3, "INFO EFX_PRM_MODE: (2) 2" },
        { 1, 64, "INFO EFX_PRM_MANUAL: (64) 64" },
        { 2, 7, "INFO EFX_PRM_FILTER_TYPE: (3) 3" },
        { 3, 0, "INFO EFX_PRM_FILTER_LOW_FREQ: (1) 100.00 Hz" },
        { 4, 25, "INFO EFX_PRM_FILTER_HIGH_FREQ: (25) 2500.00 Hz" },
        { 5, 1, "INFO EFX_PRM_FILTER_LOW_Q: (5) 0.50" },
        { 6, 33, "INFO EFX_PRM_FILTER_HIGH_Q: (33) 3.30" },
        { 7, 20, "INFO EFX_PRM_LFO_RATE: (20) 1.00 Hz" },
        { 8, 1, nullptr },
        { 9, 150, "INFO EFX_PRM_BALANCE: (100) 100 %" },
        { 10, -22, "INFO EFX_PRM_ENV_THRESHOLD: (-22) -22 dB" },
        { 11, 24, "INFO EFX_PRM_ENV_ATTACK_TIME: (24) 0.024 sec" },
        { 12, 2000, "INFO EFX_PRM_ENV_RELEASE_TIME: (1000) 1.000 sec" },
        { 99, 200, "INFO EFX_PRM_MANUALCC: (127) 127" },
        { 13, 1, nullptr },
        { 98, 1, nullptr },
        { 100, 1, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        // A fresh effect for each row keeps rows independent. The log is captured after init(), so
        // it holds just what setParameter() writes.
        cEfxWah wah;
        wah.init();
        CapturedLog log;
        wah.setParameter(c.index, c.value);
        const std::vector<std::string> lines = log.lines();
        if (c.line == nullptr)
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string> { c.line });
    }
}
