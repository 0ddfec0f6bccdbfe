/*
 * Measures audio filters from the outside: impulse responses for the comb and all-pass delays, and
 * settled gains for the DC cut, the state-variable filter and the swept low-passes. The filters
 * carry state from sample to sample, so a gain is read only after the start-up transient has
 * faded. Delay filters are set up in the order size, delay, coefficients, clear, and then fed one
 * sample per call. The echo tests can compare exactly because a feedback of 0.5 only halves
 * values, which floats represent without rounding.
 */
#include "cDspDCCut.h"
#include "cDspLpfCombFilter.h"
#include "cDspStateVarFilter.h"
#include "cDspTables.h"
#include "cDspVcf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;

// Steady-state gain of a per-sample filter for a sine at hz (RMS of the second half over the input's).
template <typename Filter>
double gainAt(float hz, Filter filter)
{
    // 0.4 s gives 19200 samples, and the first half is left out of both sums so the transient does
    // not count. The callable is copied, but the callers' lambdas hold their filter by reference,
    // so it is the caller's filter that advances and keeps its state.
    const int count = static_cast<int>(kRate * 0.4f);
    double out = 0.0;
    double in = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const float x = static_cast<float>(std::sin(2.0 * kDspPi * hz * i / kRate));
        const float y = filter(x);
        if (i >= count / 2)
        {
            out += static_cast<double>(y) * y;
            in += static_cast<double>(x) * x;
        }
    }
    return std::sqrt(out / in);
}

double decibels(double gain)
{
    return 20.0 * std::log10(gain);
}

// The filter is not cleared here. Samples still in its buffer would show up among the echoes, so
// callers clear it or feed it silence first.
template <typename Filter>
std::vector<float> impulseResponse(Filter& filter, int count)
{
    std::vector<float> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = filter.process(i == 0 ? 1.0f : 0.0f);
    return out;
}

// The size is set before the delay because a delay is clamped to the size in force, and clear
// comes last so the first output starts from an empty buffer.
cDspLpfCombFilter makeComb(std::uint32_t size, std::uint32_t delay, float feedback, float damp)
{
    cDspLpfCombFilter comb;
    comb.setSize(size);
    comb.setDelaySamples(delay);
    comb.setFeedback(feedback);
    comb.setDamp(damp);
    comb.clear();
    return comb;
}

// Steady gain of a comb for a constant (DC) or alternating (half the rate) input.
double combSteadyGain(cDspLpfCombFilter& comb, bool alternating)
{
    // 20000 samples are 400 trips round the 50-sample delay used below, far more than a loop gain
    // of at most 0.5 needs to settle. The absolute value is taken because an alternating signal
    // may end on either sign.
    float y = 0.0f;
    for (int i = 0; i < 20000; ++i)
        y = comb.process(alternating && i % 2 != 0 ? -1.0f : 1.0f);
    return std::fabs(y);
}
} // namespace

TEST(DspCombFilter, EchoesRepeatAtTheDelayScaledByTheFeedback)
{
    cDspLpfCombFilter comb = makeComb(200, 100, 0.5f, 0.0f);
    const std::vector<float> out = impulseResponse(comb, 401);
    for (int i = 0; i < 401; ++i)
    {
        // The output is the delayed sample alone: nothing appears at index 0, and the first echo
        // is unscaled because feedback applies only when a sample re-enters the buffer.
        const float expected = i == 100 ? 1.0f : i == 200 ? 0.5f : i == 300 ? 0.25f : i == 400 ? 0.125f : 0.0f;
        ASSERT_EQ(out[static_cast<std::size_t>(i)], expected) << i;
    }

    // A delay of 1 gives back the sample of the call before.
    cDspLpfCombFilter shortest = makeComb(16, 1, 0.0f, 0.0f);
    shortest.process(0.75f);
    EXPECT_EQ(shortest.process(-0.25f), 0.75f);
    EXPECT_EQ(shortest.process(0.0f), -0.25f);
}

TEST(DspCombFilter, DampingDarkensTheResonance)
{
    struct Case
    {
        float damp;
        double dcGain;
        double nyquistGain; // loop gain g(1 - d)/(1 + d) at half the rate
    };
    const Case cases[] = { { 0.0f, 2.0, 2.0 }, { 0.5f, 2.0, 1.2 }, { 0.2f, 2.0, 1.0 / (1.0 - 0.5 * 0.8 / 1.2) } };
    for (const Case& c : cases)
    {
        // The delay of 50 is even, so an alternating input comes back in phase and the loop adds
        // up as 1 / (1 - loop gain). With damp 0.5 the loop gain at half the rate is 0.5 * 0.5 /
        // 1.5 = 1/6, giving 1.2. At DC damping has no effect, so the gain stays 1 / (1 - 0.5) = 2.
        cDspLpfCombFilter dc = makeComb(64, 50, 0.5f, c.damp);
        cDspLpfCombFilter nyquist = makeComb(64, 50, 0.5f, c.damp);
        EXPECT_NEAR(combSteadyGain(dc, false), c.dcGain, 1e-3) << c.damp;
        EXPECT_NEAR(combSteadyGain(nyquist, true), c.nyquistGain, 1e-3) << c.damp;
    }
}

TEST(DspCombFilter, DelaysAreClampedIntoTheBuffer)
{
    cDspLpfCombFilter comb;
    comb.setSize(100);
    comb.setDelaySamples(500);
    EXPECT_EQ(comb.getDelaySamples(), 100u);
    comb.setDelaySamples(0);
    EXPECT_EQ(comb.getDelaySamples(), 1u);
    comb.setSize(0);
    EXPECT_EQ(comb.getSize(), 1u);
    comb.setSize(1u << 30);
    EXPECT_EQ(comb.getSize(), cDspFeedbackDelay::kMaxSize);

    // Seconds are turned into samples at 48 kHz: 0.01 s sizes the buffer to 480 and 0.005 s is a
    // delay of 240. One second is held at the buffer size, and a negative time becomes the minimum
    // of 1.
    comb.setMaxDelay(0.01f);
    EXPECT_EQ(comb.getSize(), 480u);
    for (auto [seconds, samples] : { std::pair(0.005f, 240u), std::pair(1.0f, 480u), std::pair(-1.0f, 1u) })
    {
        comb.setDelay(seconds);
        EXPECT_EQ(comb.getDelaySamples(), samples) << seconds;
    }
}

TEST(DspCombFilter, LoweringTheDelayWhileRunningStaysInsideTheBuffer)
{
    // Heap buffers of exactly the size: the address sanitizer sees any read past them.
    cDspLpfCombFilter comb = makeComb(100, 100, 0.5f, 0.0f);
    cDspAllPassFilter allPass;
    allPass.setSize(100);
    allPass.setDelaySamples(100);
    allPass.setFeedback(0.5f);
    allPass.clear();
    // Eighty calls move the running position well past the new delay of 10, so the change happens
    // while the position lies outside the shortened range.
    for (int i = 0; i < 80; ++i)
    {
        comb.process(0.0f);
        allPass.process(0.0f);
    }
    comb.setDelaySamples(10);
    allPass.setDelaySamples(10);
    comb.process(0.0f); // the one read left at the old position
    allPass.process(0.0f);
    // That one call has brought the position back to the start, so the impulse echoes at exact
    // multiples of 10.
    const std::vector<float> out = impulseResponse(comb, 31);
    EXPECT_EQ(out[10], 1.0f);
    EXPECT_EQ(out[20], 0.5f);
    EXPECT_EQ(out[30], 0.25f);
    // These outputs are not compared. The loop takes the all-pass round its shortened delay about
    // a hundred times, so an index outside the buffer would be touched here if there were one.
    for (int i = 0; i < 1000; ++i)
        allPass.process(0.0f);

    // Shrinking the buffer below the position and the delay.
    comb.setSize(5);
    // Shrinking the buffer also pulls the existing delay down from 10 to 5, with no further
    // setDelaySamples call.
    EXPECT_EQ(comb.getDelaySamples(), 5u);
    comb.clear();
    EXPECT_EQ(impulseResponse(comb, 6)[5], 1.0f);
}

TEST(DspAllPassFilter, DiffusesAnImpulseIntoDecayingEchoes)
{
    cDspAllPassFilter allPass;
    allPass.setSize(600);
    allPass.setDelaySamples(556);
    allPass.setFeedback(0.5f);
    allPass.clear();
    // The extra sample brings the fourth echo, at index 2224, into the checked range.
    const std::vector<float> out = impulseResponse(allPass, 556 * 4 + 1);
    for (int i = 0; i < static_cast<int>(out.size()); ++i)
    {
        // The input inverted at once, then echoes at the delay falling by the feedback.
        const float expected = i == 0      ? -1.0f
                               : i == 556  ? 1.0f
                               : i == 1112 ? 0.5f
                               : i == 1668 ? 0.25f
                               : i == 2224 ? 0.125f
                                           : 0.0f;
        ASSERT_EQ(out[static_cast<std::size_t>(i)], expected) << i;
    }

    cDspAllPassFilter shortest;
    shortest.setDelaySamples(1);
    shortest.clear();
    shortest.process(0.5f);
    EXPECT_EQ(shortest.process(0.0f), 0.5f);
}

TEST(DspDCCut, RemovesDCAndKeepsTheAudibleRange)
{
    cDspDCCut cut;
    cut.setFrequency(30.0f);
    float y = 0.0f;
    for (int i = 0; i < static_cast<int>(kRate); ++i)
        y = cut.process(1.0f);
    EXPECT_LT(std::fabs(y), 1e-4f);

    struct Case
    {
        float hz;
        double minDb;
        double maxDb;
    };
    // A first-order cut gives about -20 dB at a tenth of its corner and -3 dB at the corner, and
    // the first two windows surround those values. The last case lies close to half the rate,
    // where the gain must still be flat.
    const Case cases[] = {
        { 3.0f, -30.0, -15.0 }, { 30.0f, -4.0, -2.0 }, { 1000.0f, -0.01, 0.01 }, { 23000.0f, -0.01, 0.01 }
    };
    for (const Case& c : cases)
    {
        cDspDCCut filter;
        filter.setFrequency(30.0f);
        const double db = decibels(gainAt(c.hz, [&](float x) { return filter.process(x); }));
        EXPECT_GE(db, c.minDb) << c.hz;
        EXPECT_LE(db, c.maxDb) << c.hz;
    }

    // An unset cut passes the input; reset clears the state.
    cDspDCCut plain;
    EXPECT_EQ(plain.process(0.3f), 0.3f);
    // The filter has settled on a constant 1, so with its state kept a zero input would step the
    // output to about -1. A result of exactly 0 shows the state is gone.
    cut.reset();
    EXPECT_EQ(cut.process(0.0f), 0.0f);
}

TEST(DspStateVarFilter, ResponsesHaveTheirShapeAroundTheCorner)
{
    struct Case
    {
        std::uint32_t type;
        float hz;
        double minGain;
        double maxGain;
    };
    // Corner 1 kHz, q 4: the low-pass and high-pass peak at about q at the corner.
    const Case cases[] = {
        { cDspStateVarFilter::kLowPass, 100.0f, 0.97, 1.03 },
        { cDspStateVarFilter::kLowPass, 1000.0f, 3.4, 4.6 },
        { cDspStateVarFilter::kLowPass, 10000.0f, 0.0, 0.02 },
        { cDspStateVarFilter::kHighPass, 100.0f, 0.0, 0.02 },
        { cDspStateVarFilter::kHighPass, 1000.0f, 3.4, 4.6 },
        { cDspStateVarFilter::kHighPass, 10000.0f, 0.95, 1.1 },
        { cDspStateVarFilter::kBandPass, 1000.0f, 3.4, 4.6 },
        { cDspStateVarFilter::kBandPass, 100.0f, 0.0, 0.12 },
        { cDspStateVarFilter::kNotch, 1000.0f, 0.0, 0.02 },
        { cDspStateVarFilter::kNotch, 100.0f, 0.97, 1.03 },
        { cDspStateVarFilter::kPeak, 100.0f, 0.97, 1.03 },
        { cDspStateVarFilter::kPeak, 10000.0f, 0.95, 1.1 },
        { 7, 1000.0f, 3.4, 4.6 }, // any other type is band-pass
    };
    // The band-pass is not scaled to unity: it reaches about q at the corner, and at a tenth of
    // the corner about 0.1 / 0.99 = 0.10, just under the limit of 0.12.
    for (const Case& c : cases)
    {
        cDspStateVarFilter filter;
        filter.setFrequency(1000.0f, 4.0f);
        filter.setType(c.type);
        const double gain = gainAt(c.hz, [&](float x) { return filter.process(x); });
        EXPECT_GE(gain, c.minGain) << c.type << " at " << c.hz;
        EXPECT_LE(gain, c.maxGain) << c.type << " at " << c.hz;
    }
}

TEST(DspStateVarFilter, CornerAndDampingStayWhereTheRecursionIsStable)
{
    cDspStateVarFilter filter;
    EXPECT_EQ(filter.getType(), cDspStateVarFilter::kBandPass);
    filter.setType(9);
    EXPECT_EQ(filter.getType(), cDspStateVarFilter::kBandPass);

    // 30 kHz is above half the rate, so the corner is held at 0.95 of it and f = 2 sin(0.95 π/2),
    // about 1.9938. A q of 20 asks for a damping of 1/20 = 0.05, but damping may not exceed 2 - f,
    // about 0.0062, so that limit wins.
    filter.setFrequency(30000.0f, 20.0f);
    const float f = filter.getFrequencyCoefficient();
    EXPECT_NEAR(f, 2.0 * std::sin(kDspPi / 2 * 0.95), 1e-6);
    EXPECT_FLOAT_EQ(filter.getDamping(), 2.0f - f);
    filter.setFrequency(-10.0f, 0.01f);
    EXPECT_EQ(filter.getFrequencyCoefficient(), 0.0f);
    EXPECT_FLOAT_EQ(filter.getDamping(), 2.0f); // q held at 0.5
    // Here 2 - f is far above the requested damping, so only the upper limit on q acts: 100 is
    // held at 20.
    filter.setFrequency(2000.0f, 100.0f);
    EXPECT_FLOAT_EQ(filter.getDamping(), 1.0f / 20.0f);

    // At the highest corner with the largest q the output stays bounded.
    filter.setFrequency(24000.0f, 20.0f);
    filter.setType(cDspStateVarFilter::kLowPass);
    float largest = 0.0f;
    for (int i = 0; i < 48000; ++i)
        largest = std::max(largest, std::fabs(filter.process(i % 7 == 0 ? 1.0f : -0.1f)));
    EXPECT_TRUE(std::isfinite(largest));
    EXPECT_LT(largest, 1000.0f);

    cDspStateVarFilter copy;
    copy.copyCoefficients(filter);
    EXPECT_EQ(copy.getFrequencyCoefficient(), filter.getFrequencyCoefficient());
    EXPECT_EQ(copy.getDamping(), filter.getDamping());
    filter.reset();
    EXPECT_EQ(filter.process(0.0f), 0.0f);
}

TEST(DspVcf, SweepControlMovesTheCornerBetweenTheLimits)
{
    struct Case
    {
        float c;
        float cornerHz;
    };
    const Case cases[] = { { 0.0f, 500.0f }, { 1.0f, 4000.0f } };
    // The control value is passed with each sample: 0 puts the corner at the low end of the range
    // and 1 at the high end. The DC check uses a second filter so the sine leaves nothing in its
    // state.
    for (const Case& c : cases)
    {
        cDspVcf vcf;
        vcf.setRange(500.0f, 4000.0f);
        // About -3 dB at the corner, unity at DC.
        EXPECT_NEAR(decibels(gainAt(c.cornerHz, [&](float x) { return vcf.process(x, c.c); })), -3.0, 0.5) << c.c;
        cDspVcf dc;
        dc.setRange(500.0f, 4000.0f);
        float y = 0.0f;
        for (int i = 0; i < 10000; ++i)
            y = dc.process(1.0f, c.c);
        EXPECT_NEAR(y, 1.0f, 1e-4f);
    }

    // By the one-pole formula, 2 kHz passes a 500 Hz corner at about 0.24 and a 4 kHz corner at
    // about 0.89, so the closed filter is well below half of the open one.
    cDspVcf closed;
    closed.setRange(500.0f, 4000.0f);
    cDspVcf open;
    open.setRange(500.0f, 4000.0f);
    EXPECT_LT(gainAt(2000.0f, [&](float x) { return closed.process(x, 0.0f); }),
              0.5 * gainAt(2000.0f, [&](float x) { return open.process(x, 1.0f); }));
}

TEST(DspVcf, TwoPolesRollOffTwiceAsSteeply)
{
    // Both filters get the same range and control, so they share a corner wherever 0.25 places it.
    // Two equal poles in series square the gain, which doubles its decibels.
    for (float hz : { 1000.0f, 3000.0f, 8000.0f })
    {
        cDspVcf one;
        cDspVcf2 two;
        one.setRange(300.0f, 6000.0f);
        two.setRange(300.0f, 6000.0f);
        const double g1 = gainAt(hz, [&](float x) { return one.process(x, 0.25f); });
        const double g2 = gainAt(hz, [&](float x) { return two.process(x, 0.25f); });
        EXPECT_NEAR(decibels(g2), 2.0 * decibels(g1), 0.05) << hz;
    }

    cDspVcf2 vcf;
    vcf.setRange(300.0f, 6000.0f);
    vcf.process(1.0f, 0.5f);
    vcf.reset();
    EXPECT_EQ(vcf.process(0.0f, 0.5f), 0.0f);
}
