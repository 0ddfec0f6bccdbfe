/*
 * Checks the biquad, first-order, LR4 and crossover filters by running signals through them and
 * comparing the results with theory. The helpers in the unnamed namespace form the measuring
 * bench: binFrequency picks a tone, measuredDb plays it through a filter and reads the gain, and
 * expectedDb computes the gain the design should give. The remaining tests look at coefficients
 * directly, for stability, exact pass-through and the sample-by-sample glide from one design to
 * the next. A gliding biquad is designed with setFilter and then reset, so that a measurement
 * starts on the target coefficients and not partway through a glide.
 */
#include "cDspBiquadFilter.h"

#include "cDspTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
// The 16 kHz rate matters for the high corners: an 8000 Hz shelf sits exactly at half that rate,
// so its corner gets capped.
const double kRates[] = { 44100.0, 48000.0, 16000.0 };

// Samples over which a response is measured; the test tone fits it a whole number of times.
constexpr int kWindow = 8192;

// The nearest frequency that repeats exactly within the measuring window.
double binFrequency(double hz, double rate)
{
    // At 48 kHz, 1000 Hz is 170.67 cycles per window, which rounds to 171 and gives 1001.95 Hz.
    // The minimum of one cycle keeps very low requests from becoming 0 Hz, where the test sine
    // would be silent.
    return std::max(1.0, std::round(hz * kWindow / rate)) * rate / kWindow;
}

// Gain in dB of a per-sample process for a unit sine at hz (a bin frequency): half a second
// to settle, then the sine's amplitude projected out of one window.
template <typename Process>
double measuredDb(Process process, double hz, double rate)
{
    // The settling samples still go through the process, they are just left out of the sums. That
    // lets start-up transients and the remains of an earlier tone fade before measuring.
    const int settle = static_cast<int>(rate * 0.5);
    double sine = 0.0;
    double cosine = 0.0;
    for (int i = 0; i < settle + kWindow; ++i)
    {
        const double phase = 2.0 * kPi * hz * i / rate;
        const float y = process(static_cast<float>(std::sin(phase)));
        if (i < settle)
            continue;
        sine += y * std::sin(phase);
        cosine += y * std::cos(phase);
    }
    // Over whole cycles, an output A*sin(phase + shift) sums to A*cos(shift)*N/2 against the sine
    // and A*sin(shift)*N/2 against the cosine. The hypotenuse removes the phase shift and 2/N
    // scales the result back to A. With a fractional number of cycles the cross terms would not
    // cancel.
    const double amplitude = 2.0 * std::hypot(sine, cosine) / kWindow;
    // The floor keeps the logarithm finite for a silent output, which reads as -240 dB.
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

// The cookbook designs in double at the table's angle step below the corner, evaluated
// exactly at hz: what the filter should measure.
double expectedDb(int type, double cornerHz, double q, double gainDb, double rate, double hz)
{
    const double halfRate = rate / 2.0;
    // The corner is a fraction of half the rate, limited to the same maximum as the filter, so a
    // corner at or above half the rate is judged against the capped design.
    const double w = std::min(std::min(cornerHz, halfRate) / halfRate, static_cast<double>(kDspBiquadMaxFrequency));
    // The cast drops the fraction, so the angle is the table step at or below the corner. Using
    // the exact angle here would show the filter's table resolution as an error.
    const double w0 = kPi * static_cast<int>(w * kDspTrigTableSteps) / kDspTrigTableSteps;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    // The same lower limit on q that QBelowOneHundredthCountsAsOneHundredth checks in the filter;
    // it also prevents a division by zero.
    const double alpha = s / (2.0 * std::max(q, 0.01));
    // Dividing by 40 instead of 20 gives the square root of the linear gain. For 12 dB, a is about
    // 1.995, and the peaking and shelf formulas reach a * a = 3.98, which is 12 dB again.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double k = 2.0 * std::sqrt(a) * alpha;
    // These defaults describe a filter with gain 1, so a type outside 1 to 8 is expected to
    // measure 0 dB.
    double b[3] = { 1, 0, 0 };
    double d[3] = { 1, 0, 0 };
    auto set = [&](double b0, double b1, double b2, double a0, double a1, double a2) {
        // Nothing is divided by a0 here, because the gain below is a ratio in which a common scale
        // cancels.
        b[0] = b0, b[1] = b1, b[2] = b2, d[0] = a0, d[1] = a1, d[2] = a2;
    };
    switch (type)
    {
    // The case numbers have to agree with the type constants of cDspBiquadFilter, because the
    // tests pass those constants straight in.
    case 1:
        set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
        break;
    case 2:
        set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
        break;
    case 3:
        set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
        break;
    case 4:
        set(1, -2 * c, 1, 1 + alpha, -2 * c, 1 - alpha);
        break;
    // The numerator is the denominator in reverse order, so both have the same magnitude at every
    // frequency and only the phase changes.
    case 5:
        set(1 - alpha, -2 * c, 1 + alpha, 1 + alpha, -2 * c, 1 - alpha);
        break;
    case 6:
        set(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
        break;
    case 7:
        set(a * ((a + 1) - (a - 1) * c + k), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - k),
            (a + 1) + (a - 1) * c + k, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - k);
        break;
    case 8:
        set(a * ((a + 1) + (a - 1) * c + k), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - k),
            (a + 1) - (a - 1) * c + k, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - k);
        break;
    default:
        break;
    }
    // One sample of delay at hz is a rotation on the unit circle; putting it into the transfer
    // function gives the steady-state gain without running any samples.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    const double gain = std::abs((b[0] + b[1] * z1 + b[2] * z2) / (d[0] + d[1] * z1 + d[2] * z2));
    return 20.0 * std::log10(std::max(gain, 1e-12));
}

// Both poles of 1 + a1/z + a2/z^2 lie inside the unit circle exactly when these two conditions
// hold. With a2 = 0.5, for instance, a1 must lie between -1.5 and 1.5. A NaN coefficient fails the
// comparisons and so counts as unstable.
bool isStable(const cDspBiquadCoefficients& k)
{
    return std::fabs(k.a2) < 1.0f && std::fabs(k.a1) < 1.0f + k.a2;
}

// Compares without tolerance on purpose: the tests use it to show that two routes lead to the same
// design, or that a glide has landed on its target and not merely near it.
bool coefficientsEqual(const cDspBiquadCoefficients& x, const cDspBiquadCoefficients& y)
{
    return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}

// Sets the rate before the caller designs anything, so that the following setFilter works with the
// intended rate.
template <typename Filter>
Filter filterAt(double rate)
{
    Filter filter;
    filter.setSampleRate(static_cast<float>(rate));
    return filter;
}

// Steady gain for a constant input (0 Hz) or one alternating at half the rate.
template <typename Filter>
double steadyGain(Filter filter, bool alternating)
{
    // The filter came in by value, so this reset and the run below leave the caller's filter and
    // its state untouched.
    filter.reset();
    float y = 0.0f;
    for (int i = 0; i < 48000; ++i)
        y = filter.process(alternating && i % 2 != 0 ? -1.0f : 1.0f);
    // The last output is enough once the filter has settled: a constant input gives a constant,
    // and an alternating one gives plus or minus the same value, whose sign is dropped here.
    return std::fabs(y);
}

// Has no floor, unlike measuredDb, so a gain of 0 becomes minus infinity. That still satisfies a
// check against an upper limit.
double toDb(double gain)
{
    return 20.0 * std::log10(gain);
}
} // namespace

TEST(DspBiquadFilter, MeasuredResponsesFollowTheCookbookDesignsAtEveryRate)
{
    struct Case
    {
        int type;
        float hz;
        float q;
        float gainDb;
    };
    const Case cases[] = {
        { cDspBiquadFilter::kLowPass, 1000.0f, 0.707f, 0.0f },
        { cDspBiquadFilter::kLowPass, 5000.0f, 4.0f, 0.0f },
        { cDspBiquadFilter::kHighPass, 300.0f, 0.707f, 0.0f },
        { cDspBiquadFilter::kBandPass, 2000.0f, 2.0f, 0.0f },
        { cDspBiquadFilter::kNotch, 1000.0f, 1.0f, 0.0f },
        { cDspBiquadFilter::kAllPass, 700.0f, 0.7f, 0.0f },
        { cDspBiquadFilter::kPeaking, 600.0f, 2.0f, 12.0f },
        { cDspBiquadFilter::kPeaking, 100.0f, 12.0f, -12.0f },
        { cDspBiquadFilter::kLowShelf, 150.0f, 0.707f, 9.0f },
        { cDspBiquadFilter::kLowShelf, 400.0f, 0.707f, -6.0f },
        { cDspBiquadFilter::kHighShelf, 2000.0f, 0.707f, 6.0f },
        { cDspBiquadFilter::kHighShelf, 8000.0f, 0.707f, -12.0f },
    };
    for (double rate : kRates)
    {
        for (const Case& c : cases)
        {
            for (double factor : { 0.25, 0.5, 1.0, 2.0, 4.0 })
            {
                const double hz = binFrequency(c.hz * factor, rate);
                // Close to half the rate there is little left to compare, so those points are
                // skipped. At 16 kHz the limit is 7200 Hz, which drops the 5000 Hz low-pass at
                // factors 2 and 4.
                if (hz > 0.45 * rate)
                    continue;
                SCOPED_TRACE(testing::Message() << rate << " Hz rate, type " << c.type << " at " << c.hz << " Hz, q "
                                                << c.q << ", " << c.gainDb << " dB, measured at " << hz << " Hz");
                auto filter = filterAt<cDspBiquadFilter>(rate);
                filter.setFilter(c.type, c.hz, c.q, c.gainDb);
                filter.reset();
                const double expected = expectedDb(c.type, c.hz, c.q, c.gainDb, rate, hz);
                // The lambda refers to the filter instead of copying it, so its history carries on
                // from sample to sample.
                const double measured = measuredDb([&](float x) { return filter.process(x); }, hz, rate);
                // Deep in a stopband or notch the level in dB reacts strongly to tiny rounding
                // differences, so only a bound is checked there.
                if (expected < -60.0)
                {
                    EXPECT_LT(measured, -55.0);
                }
                else
                {
                    EXPECT_NEAR(measured, expected, 0.05);
                }
            }
        }
    }
}

TEST(DspBiquadFilter, LandmarksOfTheDesignsInDecibels)
{
    // At 48 kHz: the corner of a Butterworth low-pass, the centre of a peak, the far ends of the shelves.
    auto measure = [](int type, float hz, float q, float gainDb, double at) {
        auto filter = filterAt<cDspBiquadFilter>(48000.0);
        filter.setFilter(type, hz, q, gainDb);
        filter.reset();
        // The requested frequency is moved to a bin first: 1500 Hz is exactly 256 cycles and stays
        // put, while 12 Hz becomes 2 cycles, or 11.72 Hz.
        return measuredDb([&](float x) { return filter.process(x); }, binFrequency(at, 48000.0), 48000.0);
    };
    // A low-pass of this kind has a gain equal to q at its corner, and 20 * log10(0.707) is -3.01
    // dB.
    EXPECT_NEAR(measure(cDspBiquadFilter::kLowPass, 1500.0f, 0.707f, 0.0f, 1500.0), -3.01, 0.05);
    EXPECT_NEAR(measure(cDspBiquadFilter::kLowPass, 1500.0f, 0.707f, 0.0f, 60.0), 0.0, 0.01);
    EXPECT_NEAR(measure(cDspBiquadFilter::kPeaking, 1500.0f, 2.0f, 12.0f, 1500.0), 12.0, 0.05);
    EXPECT_NEAR(measure(cDspBiquadFilter::kPeaking, 1500.0f, 2.0f, 12.0f, 15000.0), 0.0, 0.2);
    EXPECT_NEAR(measure(cDspBiquadFilter::kLowShelf, 200.0f, 0.707f, -12.0f, 12.0), -12.0, 0.1);
    EXPECT_NEAR(measure(cDspBiquadFilter::kLowShelf, 200.0f, 0.707f, -12.0f, 12000.0), 0.0, 0.05);
    EXPECT_NEAR(measure(cDspBiquadFilter::kHighShelf, 1000.0f, 0.707f, 12.0f, 20000.0), 12.0, 0.1);
    EXPECT_NEAR(measure(cDspBiquadFilter::kHighShelf, 1000.0f, 0.707f, 12.0f, 30.0), 0.0, 0.05);
    EXPECT_NEAR(measure(cDspBiquadFilter::kBandPass, 1500.0f, 4.0f, 0.0f, 1500.0), 0.0, 0.05);
    EXPECT_LT(measure(cDspBiquadFilter::kNotch, 1500.0f, 4.0f, 0.0f, 1500.0), -30.0);
}

TEST(DspBiquadFilter, TypeZeroAndTypesFromNineUpPassTheSignalExactly)
{
    for (int type : { 0, 9, 10, 100, -1 })
    {
        SCOPED_TRACE(type);
        cDspBiquadFilter filter;
        // Starting from a strong peak proves that the pass-through types replace an earlier design
        // and do not just leave fresh defaults in place.
        filter.setFilter(cDspBiquadFilter::kPeaking, 1000.0f, 2.0f, 12.0f);
        filter.reset();
        filter.setFilter(type, 1000.0f, 2.0f, 12.0f);
        // Without this second reset the filter would still be gliding away from the peak, and the
        // first samples would not match their input.
        filter.reset();
        cDspBiquadFilterStatic fixed;
        fixed.setFilter(type, 1000.0f, 2.0f, 12.0f);
        for (int i = 0; i < 1000; ++i)
        {
            const float x = std::sin(0.01f * i) * 0.7f;
            // Exact equality holds only if the input is passed with a factor of exactly 1 and
            // nothing from the history is added.
            ASSERT_EQ(filter.process(x), x) << i;
            ASSERT_EQ(fixed.process(x), x) << i;
        }
    }
}

TEST(DspBiquadFilter, GlideReachesItsTargetExactlyAtSample512)
{
    cDspBiquadFilter filter;
    filter.setFilter(cDspBiquadFilter::kLowPass, 500.0f, 0.707f, 0.0f);
    filter.reset();
    // Taken as a copy, because the current coefficients move with each processed sample and the
    // halfway check needs the starting values.
    const cDspBiquadCoefficients start = filter.getCurrent();
    filter.setFilter(cDspBiquadFilter::kPeaking, 3000.0f, 4.0f, 9.0f);
    const cDspBiquadCoefficients target = filter.getTarget();
    EXPECT_EQ(filter.getGlideCount(), 512u);

    for (int i = 1; i < 512; ++i)
    {
        filter.process(0.1f);
        ASSERT_EQ(filter.getGlideCount(), 512u - static_cast<unsigned>(i));
        ASSERT_FALSE(coefficientsEqual(filter.getCurrent(), target)) << i;
        // The glide is linear, so after 256 of 512 steps each coefficient is midway between start
        // and target. The small tolerance allows for rounding gathered along the way.
        if (i == 256)
        {
            EXPECT_NEAR(filter.getCurrent().a1, 0.5f * (start.a1 + target.a1), 1e-5f);
        }
    }
    // Step 512 has to land on the target without any rounding left over, and the sample after it
    // must not move the coefficients further.
    filter.process(0.1f);
    EXPECT_EQ(filter.getGlideCount(), 0u);
    EXPECT_TRUE(coefficientsEqual(filter.getCurrent(), target));
    filter.process(0.1f);
    EXPECT_TRUE(coefficientsEqual(filter.getCurrent(), target));
}

TEST(DspBiquadFilter, InterruptedGlideRestartsFromThePartlyGlidedCoefficients)
{
    cDspBiquadFilter filter;
    filter.setFilter(cDspBiquadFilter::kLowPass, 500.0f, 0.707f, 0.0f);
    filter.reset();
    filter.setFilter(cDspBiquadFilter::kLowPass, 8000.0f, 0.707f, 0.0f);
    // 200 of 512 steps leave the coefficients about 39 % of the way to the 8000 Hz design.
    for (int i = 0; i < 200; ++i)
        filter.process(0.0f);
    const cDspBiquadCoefficients partial = filter.getCurrent();

    filter.setFilter(cDspBiquadFilter::kHighPass, 2000.0f, 0.707f, 0.0f);
    EXPECT_EQ(filter.getGlideCount(), 512u);
    filter.process(0.0f);
    const cDspBiquadCoefficients& target = filter.getTarget();
    // The first step of the new glide covers 1/512 of the distance from the partial values.
    // Starting from the abandoned 8000 Hz target or the 500 Hz design instead would make the
    // coefficients jump.
    EXPECT_NEAR(filter.getCurrent().b1, partial.b1 + (target.b1 - partial.b1) / 512.0f, 1e-6f);
    EXPECT_NEAR(filter.getCurrent().a2, partial.a2 + (target.a2 - partial.a2) / 512.0f, 1e-6f);
}

TEST(DspBiquadFilter, DesignedAndResetStartsAtItsTargetAndCopiesServeASecondChannel)
{
    cDspBiquadFilter left;
    left.setFilter(cDspBiquadFilter::kHighShelf, 2000.0f, 0.707f, 6.0f);
    left.reset();
    EXPECT_EQ(left.getGlideCount(), 0u);
    EXPECT_TRUE(coefficientsEqual(left.getCurrent(), left.getTarget()));

    left.setFilter(cDspBiquadFilter::kHighShelf, 2000.0f, 0.707f, -6.0f);
    // Zeros advance the glide by 100 steps, leaving 412, while the signal history stays at zero.
    // The fresh right channel therefore has the same history, and the outputs can be compared
    // exactly.
    for (int i = 0; i < 100; ++i)
        left.process(0.0f);
    cDspBiquadFilter right;
    right.copyCoefficients(left);
    EXPECT_EQ(right.getGlideCount(), left.getGlideCount());
    // Both channels glide the same way from here.
    for (int i = 0; i < 600; ++i)
    {
        const float x = std::sin(0.05f * i);
        ASSERT_EQ(left.process(x), right.process(x)) << i;
    }
}

TEST(DspBiquadFilter, QBelowOneHundredthCountsAsOneHundredth)
{
    cDspBiquadFilterStatic small;
    cDspBiquadFilterStatic floor;
    small.setFilter(cDspBiquadFilter::kBandPass, 1000.0f, 0.0001f, 0.0f);
    floor.setFilter(cDspBiquadFilter::kBandPass, 1000.0f, 0.01f, 0.0f);
    EXPECT_TRUE(coefficientsEqual(small.getCoefficients(), floor.getCoefficients()));
    // A negative q would turn the sign of the damping term and push the poles outside the unit
    // circle, so it has to end up at the same lower limit.
    small.setFilter(cDspBiquadFilter::kBandPass, 1000.0f, -3.0f, 0.0f);
    EXPECT_TRUE(coefficientsEqual(small.getCoefficients(), floor.getCoefficients()));
}

TEST(DspBiquadFilter, StaticFilterAppliesTheSameDesignsAtOnce)
{
    cDspBiquadFilter gliding;
    cDspBiquadFilterStatic fixed;
    gliding.setFilter(cDspBiquadFilter::kPeaking, 900.0f, 1.0f, -7.0f);
    // Only the gliding filter needs this to be on its target; the static one uses a new design
    // from the next sample.
    gliding.reset();
    fixed.setFilter(cDspBiquadFilter::kPeaking, 900.0f, 1.0f, -7.0f);
    EXPECT_TRUE(coefficientsEqual(fixed.getCoefficients(), gliding.getTarget()));
    for (int i = 0; i < 500; ++i)
    {
        const float x = std::sin(0.07f * i);
        ASSERT_EQ(fixed.process(x), gliding.process(x)) << i;
    }
    fixed.reset();
    // After 500 samples of sine the history is not zero, so a silent output for a silent input
    // shows that reset cleared it.
    EXPECT_EQ(fixed.process(0.0f), 0.0f);
}

TEST(DspBiquadFilter, DesignsAtOrAboveHalfTheRateStayJustBelowItAndStable)
{
    for (double rate : { 8000.0, 16000.0, 22050.0, 24000.0, 44100.0, 48000.0, 96000.0 })
    {
        const auto halfRate = static_cast<float>(rate / 2.0);
        for (int type = 1; type <= 8; ++type)
        {
            // Corners exactly at half the rate, slightly above it, at the full rate and far beyond
            // all have to give one and the same capped design.
            for (float hz : { halfRate, halfRate * 1.01f, static_cast<float>(rate), 1.0e6f })
            {
                for (float q : { 0.1f, 0.707f, 12.0f })
                {
                    for (float gainDb : { -12.0f, 12.0f })
                    {
                        SCOPED_TRACE(testing::Message() << rate << " Hz rate, type " << type << " at " << hz
                                                        << " Hz, q " << q << ", " << gainDb << " dB");
                        auto filter = filterAt<cDspBiquadFilterStatic>(rate);
                        filter.setFilter(type, hz, q, gainDb);
                        const cDspBiquadCoefficients& k = filter.getCoefficients();
                        ASSERT_TRUE(isStable(k));
                        const cDspBiquadCoefficients below =
                            dspDesignBiquad(type, halfRate * kDspBiquadMaxFrequency, q, gainDb, halfRate);
                        ASSERT_TRUE(coefficientsEqual(k, below));
                        // The impulse response dies away.
                        float tail = 0.0f;
                        for (int i = 0; i < 40000; ++i)
                        {
                            const float y = filter.process(i == 0 ? 1.0f : 0.0f);
                            ASSERT_TRUE(std::isfinite(y));
                            // The largest magnitude in the last 1000 samples is used, since a
                            // single sample of a ringing filter could happen to fall near a zero
                            // crossing.
                            if (i >= 39000)
                                tail = std::max(tail, std::fabs(y));
                        }
                        ASSERT_LT(tail, 1e-4f);
                    }
                }
            }
        }
    }
}

TEST(DspBiquadFilter, EveryCornerFromZeroToHalfTheRateDesignsAStableFilter)
{
    // Steps of 7 sample the table across its whole range while keeping the run short.
    for (int index = 0; index <= kDspTrigTableSteps; index += 7)
    {
        const float hz = 24000.0f * index / kDspTrigTableSteps;
        for (int type = 1; type <= 8; ++type)
        {
            for (float q : { 0.01f, 0.707f, 12.0f })
            {
                const cDspBiquadCoefficients k = dspDesignBiquad(type, hz, q, 12.0f, 24000.0f);
                ASSERT_TRUE(std::isfinite(k.b0) && std::isfinite(k.b1) && std::isfinite(k.b2)) << index;
                // Index 0 puts the poles of the plain types on z = 1 with a matching zero pair.
                if (index > 0)
                {
                    // This also covers a1 and a2 being finite, which the check above leaves out,
                    // because isStable rejects NaN and infinity.
                    ASSERT_TRUE(isStable(k)) << "index " << index << ", type " << type << ", q " << q;
                }
            }
        }
    }
}

TEST(DspFirstOrderFilter, LowAndHighPassAndAllPassAtTheEndsOfTheBand)
{
    for (double rate : kRates)
    {
        SCOPED_TRACE(rate);
        auto filter = filterAt<cDspFirstOrderFilter>(rate);
        filter.setFilter(cDspFirstOrderFilter::kLowPass, 1000.0f, 0.0f);
        // steadyGain resets its own copy, so each design here is measured without its glide even
        // though this filter is not reset between the designs.
        EXPECT_NEAR(steadyGain(filter, false), 1.0, 1e-5);
        EXPECT_NEAR(steadyGain(filter, true), 0.0, 1e-5);
        filter.setFilter(cDspFirstOrderFilter::kHighPass, 1000.0f, 0.0f);
        EXPECT_NEAR(steadyGain(filter, false), 0.0, 1e-5);
        EXPECT_NEAR(steadyGain(filter, true), 1.0, 1e-5);

        filter.setFilter(cDspFirstOrderFilter::kAllPass, 1000.0f, 0.0f);
        // measuredDb works on this very filter and not on a copy, so the change from the high-pass
        // has to be finished here.
        filter.reset();
        for (double hz : { 100.0, 1000.0, 5000.0 })
            EXPECT_NEAR(measuredDb([&](float x) { return filter.process(x); }, binFrequency(hz, rate), rate), 0.0,
                        0.01);
    }
}

TEST(DspFirstOrderFilter, ShelvesReachTheirGainAtTheFarEndAndUnityAtTheOther)
{
    struct Case
    {
        int type;
        float hz;
        float gainDb;
    };
    for (double rate : kRates)
    {
        for (const Case& c : { Case { cDspFirstOrderFilter::kLowShelf, 100.0f, 6.0f },
                               Case { cDspFirstOrderFilter::kLowShelf, 100.0f, -9.0f },
                               Case { cDspFirstOrderFilter::kHighShelf, 400.0f, 6.0f },
                               Case { cDspFirstOrderFilter::kHighShelf, 400.0f, -9.0f } })
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz rate, type " << c.type << ", " << c.gainDb << " dB");
            auto filter = filterAt<cDspFirstOrderFilter>(rate);
            filter.setFilter(c.type, c.hz, c.gainDb);
            const bool low = c.type == cDspFirstOrderFilter::kLowShelf;
            // The shelved end: 0 Hz for the low shelf, half the rate for the high shelf.
            EXPECT_NEAR(toDb(steadyGain(filter, !low)), c.gainDb, 0.3);
            // The flag is the opposite of the one above: a low shelf is checked at half the rate
            // here, and a high shelf at 0 Hz.
            EXPECT_NEAR(steadyGain(filter, low), 1.0, 1e-4);
        }
    }
}

TEST(DspFirstOrderFilter, ShelvesWithGainZeroAreFlat)
{
    for (int type : { cDspFirstOrderFilter::kLowShelf, cDspFirstOrderFilter::kHighShelf })
    {
        const auto k = cDspFirstOrderFilter::design(type, 0.1f, 0.0f);
        const float ez = dspExp(0.1f);
        // With b1 equal to a1 the zero falls on the pole and the two cancel, which leaves a gain
        // of 1 at every frequency.
        EXPECT_FLOAT_EQ(k.b0, 1.0f);
        EXPECT_FLOAT_EQ(k.b1, -ez);
        EXPECT_FLOAT_EQ(k.a1, -ez);
    }
}

TEST(DspFirstOrderFilter, ShelvesAtVeryLowCornersStayFiniteAndStable)
{
    for (int type : { cDspFirstOrderFilter::kLowShelf, cDspFirstOrderFilter::kHighShelf })
    {
        for (float hz : { 0.0f, 0.001f, 0.5f, 1.0f })
        {
            for (float gainDb : { -24.0f, -6.0f, 0.0f, 6.0f, 24.0f })
            {
                SCOPED_TRACE(testing::Message() << "type " << type << " at " << hz << " Hz, " << gainDb << " dB");
                cDspFirstOrderFilter filter;
                filter.setFilter(type, hz, gainDb);
                filter.reset();
                const auto& k = filter.getCurrent();
                ASSERT_TRUE(std::isfinite(k.b0) && std::isfinite(k.b1) && std::isfinite(k.a1));
                // The limit is strict because a corner of 0 Hz tends to put the pole on z = 1,
                // where a constant input could build up without end.
                ASSERT_LT(std::fabs(k.a1), 1.0f);
                float y = 0.0f;
                // Such low corners settle slowly. At a rate of 48 kHz the time constant for 0.5 Hz
                // is about 15000 samples, so this run spans some 13 of them.
                for (int i = 0; i < 200000; ++i)
                {
                    y = filter.process(1.0f);
                    ASSERT_TRUE(std::isfinite(y)) << i;
                }
                // The high shelf keeps 0 Hz at unity; the low shelf holds at most its boost there.
                if (type == cDspFirstOrderFilter::kHighShelf)
                {
                    EXPECT_NEAR(y, 1.0f, 1e-3f);
                }
                else
                {
                    // For a cut the limit is 0.1 dB and not the cut itself, because at the lowest
                    // corners the output may still be on its way down. For +24 dB it is 24.1 dB.
                    EXPECT_LE(toDb(std::fabs(y)), std::max(gainDb, 0.0f) + 0.1);
                }
            }
        }
    }
}

TEST(DspFirstOrderFilter, GlideReachesItsTargetExactlyAtSample64)
{
    cDspFirstOrderFilter filter;
    filter.setFilter(cDspFirstOrderFilter::kLowPass, 300.0f, 0.0f);
    filter.reset();
    filter.setFilter(cDspFirstOrderFilter::kHighShelf, 2000.0f, 6.0f);
    const cDspFirstOrderFilter::Coefficients target = filter.getTarget();
    for (int i = 1; i < 64; ++i)
    {
        filter.process(0.0f);
        // One coefficient is enough to show that the glide is still under way during the first 63
        // samples.
        ASSERT_NE(filter.getCurrent().a1, target.a1) << i;
    }
    filter.process(0.0f);
    EXPECT_EQ(filter.getGlideCount(), 0u);
    EXPECT_EQ(filter.getCurrent().b0, target.b0);
    EXPECT_EQ(filter.getCurrent().b1, target.b1);
    EXPECT_EQ(filter.getCurrent().a1, target.a1);

    filter.setFilter(99, 2000.0f, 6.0f);
    // Ends the glide from the shelf at once, so that the very next sample already passes
    // unchanged.
    filter.reset();
    EXPECT_EQ(filter.process(0.25f), 0.25f);
}

TEST(DspLR4Filter, ResponsesAreTheButterworthSquaredAndBothHalvesSumFlat)
{
    for (double rate : kRates)
    {
        for (float hz : { 500.0f, 2000.0f })
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz rate, corner " << hz << " Hz");
            auto low = filterAt<cDspLR4Filter>(rate);
            auto high = filterAt<cDspLR4Filter>(rate);
            low.setFilter(cDspLR4Filter::kLowPass, hz);
            high.setFilter(cDspLR4Filter::kHighPass, hz);
            // About 6 dB down at the corner.
            EXPECT_NEAR(measuredDb([&](float x) { return low.process(x); }, binFrequency(hz, rate), rate), -6.02, 0.1);
            for (double at : { hz / 4.0, hz / 2.0, static_cast<double>(hz), hz * 2.0, hz * 3.0 })
            {
                const double f = binFrequency(at, rate);
                // The LR4 response is that of two equal Butterworth sections in a row, so their
                // gains multiply and the level in dB doubles: -3.01 dB at the corner becomes -6.02
                // dB.
                const double lowDb = 2.0 * expectedDb(cDspBiquadFilter::kLowPass, hz, 0.707, 0.0, rate, f);
                const double highDb = 2.0 * expectedDb(cDspBiquadFilter::kHighPass, hz, 0.707, 0.0, rate, f);
                EXPECT_NEAR(measuredDb([&](float x) { return low.process(x); }, f, rate), lowDb, 0.05) << f;
                EXPECT_NEAR(measuredDb([&](float x) { return high.process(x); }, f, rate), highDb, 0.05) << f;
                // The low filter has processed one more tone than the high one, so both are
                // cleared to start the sum from the same state.
                low.reset();
                high.reset();
                // At the corner each half has a gain of 0.5 and the two are in phase, so they add
                // up to 1, or 0 dB. A phase error between the halves would show up as a dip.
                EXPECT_NEAR(measuredDb([&](float x) { return low.process(x) + high.process(x); }, f, rate), 0.0, 0.05)
                    << f;
            }
        }
    }
}

TEST(DspLR4Filter, OtherTypesPassTheSignalAndResetClearsTheState)
{
    cDspLR4Filter filter;
    filter.setFilter(cDspLR4Filter::kLowPass, 1000.0f);
    for (int i = 0; i < 100; ++i)
        filter.process(1.0f);
    filter.reset();
    EXPECT_EQ(filter.process(0.0f), 0.0f);
    // No reset follows, so the switch to pass-through has to act at once: the second sample, 0.3,
    // must already come out unchanged.
    filter.setFilter(2, 1000.0f);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(filter.process(0.3f * i), 0.3f * i);
}

TEST(DspCrossover, LowBandFromTheBiquadHighBandFromTheLR4AtOneFrequency)
{
    for (double rate : kRates)
    {
        SCOPED_TRACE(rate);
        cDspCrossover crossover;
        crossover.setSampleRate(static_cast<float>(rate));
        // The two filters report their rate differently, one in full and one as half, so this
        // confirms that a single setSampleRate reached both.
        EXPECT_EQ(crossover.getLowFilter().getSampleRate(), static_cast<float>(rate));
        EXPECT_EQ(crossover.getHighFilter().getHalfSampleRate(), static_cast<float>(rate / 2.0));
        crossover.setFrequency(800.0f);
        crossover.reset();
        auto low = [&](float x) { return crossover.processLow(x); };
        auto high = [&](float x) { return crossover.processHigh(x); };
        const double corner = binFrequency(800.0, rate);
        EXPECT_NEAR(measuredDb(low, corner, rate),
                    expectedDb(cDspBiquadFilter::kLowPass, 800.0, 0.707, 0.0, rate, corner), 0.02);
        EXPECT_NEAR(measuredDb(high, corner, rate),
                    2.0 * expectedDb(cDspBiquadFilter::kHighPass, 800.0, 0.707, 0.0, rate, corner), 0.05);
        // These fixed figures do not depend on expectedDb, so they guard against the same mistake
        // being made in both the filter and the reference. The tolerance is wider because the bin
        // lies beside 800 Hz, at 802.7 Hz for a 48 kHz rate.
        EXPECT_NEAR(measuredDb(low, corner, rate), -3.01, 0.1);
        EXPECT_NEAR(measuredDb(high, corner, rate), -6.02, 0.1);
        EXPECT_NEAR(measuredDb(low, binFrequency(50.0, rate), rate), 0.0, 0.01);
        EXPECT_NEAR(measuredDb(high, binFrequency(6400.0, rate), rate), 0.0, 0.05);
        // 6400 Hz is three octaves above the corner, where 12 dB per octave gives about -36 dB.
        // The high band falls twice as fast, so three octaves below the corner, at 100 Hz, it is
        // near -72 dB.
        EXPECT_LT(measuredDb(low, binFrequency(6400.0, rate), rate), -30.0);
        EXPECT_LT(measuredDb(high, binFrequency(100.0, rate), rate), -60.0);
    }
}
