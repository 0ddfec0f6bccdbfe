/*
 * Checks the voice's biquad filter, its faster forms and the value ramp used for gliding
 * parameters. The filter is tested in two ways: by computing the frequency response from its
 * designed coefficients, and by running samples through it. New coefficients become targets that
 * the current set approaches over 128 samples, so makeFilter() jumps to them wherever a steady
 * filter is needed. The four-sample and side-by-side forms are fed the same input as a plain
 * filter and compared with it after each run, along with the state they carry on. The noise comes
 * from fixed seeds, so the input repeats from one execution to the next.
 */
#include "cDspVoiceBiquad.h"
#include "cDspVoiceIntp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <complex>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr float kRate = 48000.0f;

// |H(e^jω)| in dB of a coefficient set, at hz.
double responseDb(const cDspVoiceBiquad::Coefficients& k, double hz, double rate = kRate)
{
    // Evaluated in double: close to a notch or a sharp peak the terms nearly cancel, and float
    // rounding would show in the result.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h =
        (double(k.b0) + double(k.b1) * z1 + double(k.b2) * z2) / (1.0 + double(k.a1) * z1 + double(k.a2) * z2);
    return 20.0 * std::log10(std::abs(h));
}

// A filter set to its target at once.
cDspVoiceBiquad makeFilter(int type, float hz, float q, float gainDb = 0.0f)
{
    cDspVoiceBiquad filter;
    filter.setSampleRate(kRate);
    filter.setCoefficients(type, hz, q, gainDb);
    filter.jumpToTargets();
    return filter;
}

// Compares without a tolerance. That works where both sets come from the same design with the same
// effective arguments, and then even a difference in the last bit counts.
bool sameCoefficients(const cDspVoiceBiquad::Coefficients& a, const cDspVoiceBiquad::Coefficients& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

struct ResponseCase
{
    const char* name;
    int type;
    float hz;
    float q;
    float gainDb;
    double probeHz;
    double expectedDb;
    // Wide where the depth hangs on rounding: the notch null expects -80 with a tolerance of 60,
    // so anything from -140 to -20 dB passes.
    double toleranceDb;
};

// Expected values of the analogue prototypes; cutoffs are quantised to π/8192 (about 3 Hz
// at 48 kHz), so probes at the cutoff sit at 998..999 Hz.
const ResponseCase kResponseCases[] = {
    { "low-pass passband", cDspVoiceBiquad::kLowPass, 1000.0f, 0.7071f, 0.0f, 50.0, 0.0, 0.01 },
    { "low-pass cutoff -3 dB", cDspVoiceBiquad::kLowPass, 1000.0f, 0.7071f, 0.0f, 999.0, -3.01, 0.05 },
    // Three octaves up, steeper than the analogue -36.1 dB by the bilinear warping.
    { "low-pass stopband", cDspVoiceBiquad::kLowPass, 1000.0f, 0.7071f, 0.0f, 8000.0, -37.8, 0.1 },
    { "high-pass stopband", cDspVoiceBiquad::kHighPass, 1000.0f, 0.7071f, 0.0f, 125.0, -36.1, 1.0 },
    { "high-pass cutoff -3 dB", cDspVoiceBiquad::kHighPass, 1000.0f, 0.7071f, 0.0f, 999.0, -3.01, 0.05 },
    { "high-pass passband", cDspVoiceBiquad::kHighPass, 1000.0f, 0.7071f, 0.0f, 20000.0, 0.0, 0.05 },
    { "band-pass 0 dB peak", cDspVoiceBiquad::kBandPass, 2000.0f, 2.0f, 0.0f, 1998.0, 0.0, 0.01 },
    { "band-pass skirt", cDspVoiceBiquad::kBandPass, 2000.0f, 2.0f, 0.0f, 200.0, -26.0, 1.0 },
    { "notch null", cDspVoiceBiquad::kNotch, 2000.0f, 1.0f, 0.0f, 1998.0, -80.0, 60.0 },
    { "notch passband", cDspVoiceBiquad::kNotch, 2000.0f, 1.0f, 0.0f, 100.0, 0.0, 0.05 },
    { "all-pass flat low", cDspVoiceBiquad::kAllPass, 2000.0f, 1.0f, 0.0f, 300.0, 0.0, 0.001 },
    { "all-pass flat at f0", cDspVoiceBiquad::kAllPass, 2000.0f, 1.0f, 0.0f, 2000.0, 0.0, 0.001 },
    { "peaking boost", cDspVoiceBiquad::kPeaking, 3000.0f, 1.0f, 9.0f, 2998.0, 9.0, 0.02 },
    { "peaking cut", cDspVoiceBiquad::kPeaking, 3000.0f, 1.0f, -9.0f, 2998.0, -9.0, 0.02 },
    { "peaking far away", cDspVoiceBiquad::kPeaking, 3000.0f, 1.0f, 9.0f, 30.0, 0.0, 0.05 },
    { "low shelf low end", cDspVoiceBiquad::kLowShelf, 500.0f, 0.7071f, 6.0f, 10.0, 6.0, 0.05 },
    { "low shelf high end", cDspVoiceBiquad::kLowShelf, 500.0f, 0.7071f, 6.0f, 20000.0, 0.0, 0.05 },
    { "high shelf high end", cDspVoiceBiquad::kHighShelf, 5000.0f, 0.7071f, -6.0f, 23000.0, -6.0, 0.05 },
    { "high shelf low end", cDspVoiceBiquad::kHighShelf, 5000.0f, 0.7071f, -6.0f, 20.0, 0.0, 0.05 },
};

TEST(VoiceFilter, ResponseOfEveryType)
{
    for (const ResponseCase& c : kResponseCases)
    {
        const cDspVoiceBiquad filter = makeFilter(c.type, c.hz, c.q, c.gainDb);
        // Reads the targets, so this judges the design alone; no sample is processed.
        EXPECT_NEAR(responseDb(filter.getTargetCoefficients(), c.probeHz), c.expectedDb, c.toleranceDb) << c.name;
    }
}

TEST(VoiceFilter, UnknownTypesAndTypeZeroPassTheSignalUnchanged)
{
    for (const int type : { 0, 9, 42, -1 })
    {
        // The cutoff, Q and gain given here would change the sound under a real type, so they also
        // show that these types ignore them.
        cDspVoiceBiquad filter = makeFilter(type, 1000.0f, 3.0f, 6.0f);
        for (int i = 0; i < 50; ++i)
        {
            const float x = std::sin(0.37f * static_cast<float>(i)) * 1000.0f;
            // Exact equality holds only if the signal is multiplied by one and nothing from
            // earlier samples is added.
            ASSERT_EQ(filter.process(x), x) << "type " << type;
        }
    }
}

TEST(VoiceFilter, FrequencyIsLimitedToTheDesignRange)
{
    const cDspVoiceBiquad aboveHalfRate = makeFilter(cDspVoiceBiquad::kLowPass, 100000.0f, 0.7f);
    const cDspVoiceBiquad atHalfRate = makeFilter(cDspVoiceBiquad::kLowPass, 24000.0f, 0.7f);
    // At 48 kHz the upper limit is 0.99812 * 24000 = 23954.88 Hz, so half the rate itself is
    // already beyond it.
    const cDspVoiceBiquad atLimit = makeFilter(cDspVoiceBiquad::kLowPass, 0.99812f * 24000.0f, 0.7f);
    EXPECT_TRUE(sameCoefficients(aboveHalfRate.getTargetCoefficients(), atLimit.getTargetCoefficients()));
    EXPECT_TRUE(sameCoefficients(atHalfRate.getTargetCoefficients(), atLimit.getTargetCoefficients()));

    const cDspVoiceBiquad atZero = makeFilter(cDspVoiceBiquad::kLowPass, 0.0f, 0.7f);
    // The lower limit is 0.0008 * 24000 = 19.2 Hz.
    const cDspVoiceBiquad atLowLimit = makeFilter(cDspVoiceBiquad::kLowPass, 0.0008f * 24000.0f, 0.7f);
    EXPECT_TRUE(sameCoefficients(atZero.getTargetCoefficients(), atLowLimit.getTargetCoefficients()));

    // The voice's default filter (13824 cents, about 24 kHz) is open across the audio band.
    EXPECT_NEAR(responseDb(atHalfRate.getTargetCoefficients(), 15000.0), 0.0, 0.5);
}

TEST(VoiceFilter, QBelowMinimumActsAsMinimum)
{
    const cDspVoiceBiquad tiny = makeFilter(cDspVoiceBiquad::kBandPass, 1000.0f, 0.0001f);
    // A negative Q would put the poles outside the unit circle and let the output grow without
    // end, so it has to end at 0.01 like any other value below that.
    const cDspVoiceBiquad negative = makeFilter(cDspVoiceBiquad::kBandPass, 1000.0f, -5.0f);
    const cDspVoiceBiquad minimum = makeFilter(cDspVoiceBiquad::kBandPass, 1000.0f, 0.01f);
    EXPECT_TRUE(sameCoefficients(tiny.getTargetCoefficients(), minimum.getTargetCoefficients()));
    EXPECT_TRUE(sameCoefficients(negative.getTargetCoefficients(), minimum.getTargetCoefficients()));
}

TEST(VoiceFilter, NewCoefficientsGlideOver128Samples)
{
    cDspVoiceBiquad filter;
    // Read from the new filter and not assumed, as the glide starts from whatever set it holds.
    const float start = filter.getCurrentCoefficients().b0;
    filter.setCoefficients(cDspVoiceBiquad::kLowPass, 1000.0f, 0.7071f, 0.0f);
    const float first = filter.getTargetCoefficients().b0;
    EXPECT_EQ(filter.getRampCounter(), 128);

    // Silence is enough here: the ramp advances with each processed sample, whatever its value.
    for (int i = 0; i < 64; ++i)
        filter.process(0.0f);
    const float halfway = filter.getCurrentCoefficients().b0;
    // The glide is linear, so 64 of 128 samples cover half the distance. The tolerance takes up
    // the rounding of 64 additions.
    EXPECT_NEAR(halfway, start + (first - start) * 0.5f, 1e-5f);

    // A second change during the ramp starts a fresh 128-sample ramp from where it is.
    filter.setCoefficients(cDspVoiceBiquad::kHighPass, 5000.0f, 0.7071f, 0.0f);
    const float second = filter.getTargetCoefficients().b0;
    EXPECT_EQ(filter.getRampCounter(), 128);
    for (int i = 0; i < 64; ++i)
        filter.process(0.0f);
    EXPECT_NEAR(filter.getCurrentCoefficients().b0, halfway + (second - halfway) * 0.5f, 1e-5f);
    // Brings the second ramp to 127 samples, one short of its end.
    for (int i = 0; i < 63; ++i)
        filter.process(0.0f);
    EXPECT_NE(filter.getCurrentCoefficients().b0, second);
    filter.process(0.0f);
    // The 128th sample must land on the target exactly. A remainder from summing the increments
    // would stay in the filter for as long as no new targets came.
    EXPECT_TRUE(sameCoefficients(filter.getCurrentCoefficients(), filter.getTargetCoefficients()));
    EXPECT_EQ(filter.getRampCounter(), 0);
}

// Asking again for the set designed last still starts a fresh glide from where the
// coefficients are; any other argument, the rate included, designs anew.
TEST(VoiceFilter, TheSameDesignAskedAgainRestartsTheGlide)
{
    cDspVoiceBiquad filter;
    filter.setSampleRate(kRate);
    filter.setCoefficients(cDspVoiceBiquad::kLowPass, 1000.0f, 0.7071f, 0.0f);
    const cDspVoiceBiquad::Coefficients target = filter.getTargetCoefficients();
    for (int i = 0; i < 64; ++i)
        filter.process(0.0f);
    const float halfway = filter.getCurrentCoefficients().b0;

    // Had the repeated call been ignored, the next 64 samples would finish the first ramp.
    // Restarted, they cover half of what is left and reach three quarters of the way in all.
    filter.setCoefficients(cDspVoiceBiquad::kLowPass, 1000.0f, 0.7071f, 0.0f);
    EXPECT_TRUE(sameCoefficients(filter.getTargetCoefficients(), target));
    EXPECT_EQ(filter.getRampCounter(), 128);
    for (int i = 0; i < 64; ++i)
        filter.process(0.0f);
    EXPECT_NEAR(filter.getCurrentCoefficients().b0, halfway + (target.b0 - halfway) * 0.5f, 1e-6f);

    // A filter without any history gives the same set, so the repeated call did not return
    // something left over from the glide.
    const cDspVoiceBiquad::Coefficients fresh =
        makeFilter(cDspVoiceBiquad::kLowPass, 1000.0f, 0.7071f).getTargetCoefficients();
    EXPECT_TRUE(sameCoefficients(fresh, target));
    // Only the rate differs from the last design. Reusing that design because the four arguments
    // match would leave the cutoff an octave off.
    filter.setSampleRate(kRate / 2.0f);
    filter.setCoefficients(cDspVoiceBiquad::kLowPass, 1000.0f, 0.7071f, 0.0f);
    EXPECT_FALSE(sameCoefficients(filter.getTargetCoefficients(), target));
    filter.setSampleRate(kRate);
    filter.setCoefficients(cDspVoiceBiquad::kHighPass, 1000.0f, 0.7071f, 0.0f);
    EXPECT_FALSE(sameCoefficients(filter.getTargetCoefficients(), target));
    // Going back to the first arguments after another design must give the first set again, not
    // the high-pass designed last.
    filter.setCoefficients(cDspVoiceBiquad::kLowPass, 1000.0f, 0.7071f, 0.0f);
    EXPECT_TRUE(sameCoefficients(filter.getTargetCoefficients(), target));
}

// Four samples a step give what one at a time gives, within float rounding, also for slow
// poles close to the unit circle and over many runs that carry the state between them.
TEST(VoiceFilter, FourSampleStepsMatchSingleSteps)
{
    struct FourCase
    {
        const char* name;
        int type;
        float hz;
        float q;
        float gainDb;
    };
    const FourCase cases[] = {
        { "open low-pass", cDspVoiceBiquad::kLowPass, 19900.0f, 0.7071f, 0.0f },
        { "resonant low-pass", cDspVoiceBiquad::kLowPass, 60.0f, 30.0f, 0.0f },
        { "high-pass", cDspVoiceBiquad::kHighPass, 3000.0f, 2.0f, 0.0f },
        { "band-pass", cDspVoiceBiquad::kBandPass, 800.0f, 8.0f, 0.0f },
        { "peaking", cDspVoiceBiquad::kPeaking, 2500.0f, 1.0f, 12.0f },
        { "high shelf", cDspVoiceBiquad::kHighShelf, 5000.0f, 0.7071f, -9.0f },
        { "thru", cDspVoiceBiquad::kThru, 0.0f, 0.0f, 0.0f },
    };
    for (const FourCase& c : cases)
    {
        cDspVoiceBiquad single = makeFilter(c.type, c.hz, c.q, c.gainDb);
        cDspVoiceBiquad four = makeFilter(c.type, c.hz, c.q, c.gainDb);
        // Built once from the current coefficients and used for all the runs, which is valid only
        // because makeFilter() left no ramp that would change them.
        const cDspVoiceBiquadFour form(four.getCurrentCoefficients());
        const cDspVoiceBiquad::Coefficients k = four.getCurrentCoefficients();
        // State of a reference filter in double. It has the same float coefficients, so what it
        // differs by is the rounding of the sample arithmetic and not of the design.
        double z1 = 0.0;
        double z2 = 0.0;
        std::uint32_t noise = 12345;
        double worstFour = 0.0;
        double worstSingle = 0.0;
        double peak = 0.0;
        for (int run = 0; run < 400; ++run)
        {
            // A run of 64 samples: a full-scale noise burst, then a tail of silence.
            float input[64];
            for (float& x : input)
            {
                // Unsigned arithmetic wraps at 32 bits by definition. Read as a signed number and
                // scaled by 2^-31, the value lies between -1 and 1.
                noise = noise * 1664525u + 1013904223u;
                // One run in four is noise, so each burst of 64 samples is followed by 192 of
                // silence in which a resonant filter rings on from its carried state alone.
                x = run % 4 == 0 ? static_cast<float>(static_cast<std::int32_t>(noise)) * 0x1p-31f : 0.0f;
            }
            float expected[64];
            for (int i = 0; i < 64; ++i)
                expected[i] = single.process(input[i]);

            float got[64];
            cDspVoiceBiquad::cRun filter(four);
            cDspVoiceBiquadFour::cRun steady(form, filter);
            for (int i = 0; i < 64; i += 4)
                steady.process(input + i, got + i);
            // steady was built on top of filter, so it commits first and filter then writes to the
            // filter object. The next run starts from that state; the other way round it would
            // miss these 64 samples.
            steady.commit();
            filter.commit();
            for (int i = 0; i < 64; ++i)
            {
                // The same coefficients in double: the exact response.
                const double exact = k.b0 * double(input[i]) + z1;
                // z1 has to be updated first, as it needs z2 from the previous sample.
                z1 = k.b1 * double(input[i]) - k.a1 * exact + z2;
                z2 = k.b2 * double(input[i]) - k.a2 * exact;
                worstFour = std::max(worstFour, std::fabs(double(got[i]) - exact));
                worstSingle = std::max(worstSingle, std::fabs(double(expected[i]) - exact));
                peak = std::max(peak, std::fabs(exact));
            }
        }
        // The errors are measured against this peak; a form that put out next to nothing would
        // make the ratios below meaningless.
        ASSERT_GT(peak, 0.1) << c.name;
        // An error of exactly zero, as a filter passing its input through can have, would give a
        // logarithm of minus infinity; the floor keeps both figures finite.
        const double fourDb = 20.0 * std::log10(std::max(worstFour, 1e-30) / peak);
        const double singleDb = 20.0 * std::log10(std::max(worstSingle, 1e-30) / peak);
        EXPECT_LT(fourDb, -85.0) << c.name;
        // The 1 dB margin also lets equal errors pass, which a strict comparison would otherwise
        // refuse.
        EXPECT_LT(fourDb, singleDb + 1.0) << c.name << ": no further from the exact response than one at a time";
    }
}

// Four samples held in locals are the same steps as four single ones, bit for bit, also
// when a ramp ends or a new one starts inside the four.
TEST(VoiceFilter, FourSamplesInARowMatchSingleStepsWhileGliding)
{
    // Both filters start alike and get the same targets at the same sample, so any later
    // difference comes from the grouping.
    cDspVoiceBiquad single = makeFilter(cDspVoiceBiquad::kLowPass, 300.0f, 6.0f);
    cDspVoiceBiquad grouped = makeFilter(cDspVoiceBiquad::kLowPass, 300.0f, 6.0f);
    std::uint32_t noise = 777;
    int rampsEnded = 0;
    for (int block = 0; block < 24; ++block)
    {
        // Every third block leaves the ramp running to its end; 0..3 single samples after the
        // groups move the ends and starts across the four places.
        if (block % 3 != 2)
            for (cDspVoiceBiquad* f : { &single, &grouped })
                f->setCoefficients(cDspVoiceBiquad::kLowPass, 300.0f * static_cast<float>(block % 5 + 1), 6.0f, 0.0f);
        constexpr int kGroups = 16;
        // In block 1 a new ramp runs for 64 + 1 samples and has 63 left. Block 2 sets no targets,
        // so the ramp ends on its 63rd sample, the third place of the last group. Block 4 runs 64
        // samples and leaves 64, so in block 5 the ramp ends on a fourth place.
        const int extra = block % 4;
        float input[4 * kGroups + 3];
        for (float& x : input)
        {
            noise = noise * 1664525u + 1013904223u;
            x = static_cast<float>(static_cast<std::int32_t>(noise)) * 0x1p-31f;
        }
        float expected[4 * kGroups + 3];
        float got[4 * kGroups + 3];
        cDspVoiceBiquad::cRun a(single);
        cDspVoiceBiquad::cRun b(grouped);
        for (int i = 0; i < 4 * kGroups; i += 4)
        {
            for (int n = 0; n < 4; ++n)
                expected[i + n] = a.process(input[i + n]);
            b.processFour(input + i, got + i);
        }
        // Both sides take the leftover samples singly, which also shows that a run may switch from
        // groups to single samples without losing its place.
        for (int i = 4 * kGroups; i < 4 * kGroups + extra; ++i)
        {
            expected[i] = a.process(input[i]);
            got[i] = b.process(input[i]);
        }
        // Commit before the filters are asked for coefficients and counters, since the runs work
        // on their own copies until then.
        a.commit();
        b.commit();
        for (int i = 0; i < 4 * kGroups + extra; ++i)
            ASSERT_EQ(got[i], expected[i]) << "block " << block << ", sample " << i;
        ASSERT_TRUE(sameCoefficients(grouped.getCurrentCoefficients(), single.getCurrentCoefficients()));
        ASSERT_EQ(grouped.getRampCounter(), single.getRampCounter());
        rampsEnded += single.getRampCounter() == 0 ? 1 : 0;
    }
    // Each third block ends a ramp. If none ended, the exact comparison would say nothing about a
    // ramp ending inside a group.
    EXPECT_GT(rampsEnded, 0);
}

// Filters side by side give what each gives alone, bit for bit: for every company size, with
// ramps that end on any frame of a block, start anew, or have ended, and other filter types;
// in the widest registers the CPU has and in 128-bit ones.
class VoiceFilterLanes : public ::testing::TestWithParam<cDspVoiceBiquadLanes::Registers>
{};

TEST_P(VoiceFilterLanes, MatchEachFilterAlone)
{
    constexpr int kMost = cDspVoiceBiquadLanes::kMaxFilters;
    // Filter i takes type i % 4, so from two filters on a company mixes types and no lane can
    // borrow the coefficients of its neighbour unnoticed.
    const int types[] = { cDspVoiceBiquad::kLowPass, cDspVoiceBiquad::kHighPass, cDspVoiceBiquad::kBandPass,
                          cDspVoiceBiquad::kPeaking };
    std::uint32_t noise = 4242;
    int landed = 0;
    for (int count = 1; count <= kMost; ++count)
    {
        cDspVoiceBiquad alone[kMost];
        cDspVoiceBiquad lanes[kMost];
        for (int i = 0; i < count; ++i)
        {
            alone[i] = makeFilter(types[i % 4], 200.0f * static_cast<float>(i + 1), 2.0f, 6.0f);
            // A copy carries coefficients, state and ramp, so each pair starts out identical.
            lanes[i] = alone[i];
        }
        for (int block = 0; block < 12; ++block)
        {
            float expected[kMost][kDspBlockSize];
            float got[kMost][kDspBlockSize];
            cDspVoiceBiquad* filters[kMost];
            float* samples[kMost];
            for (int i = 0; i < count; ++i)
            {
                // Filter i takes new targets in blocks (i + block) % 3 == 0, so that ramps
                // of 128 end in the middle of a block; a run of single samples before the
                // block moves the ends to other frames.
                if ((i + block) % 3 == 0)
                {
                    const float hz = 150.0f * static_cast<float>((i + block) % 7 + 1);
                    alone[i].setCoefficients(types[i % 4], hz, 3.0f, 6.0f);
                    lanes[i].setCoefficients(types[i % 4], hz, 3.0f, 6.0f);
                    // Both filters of a pair take these samples one at a time. Filter 1 in block
                    // 2, for example, runs 1 * 5 + 2 = 7 of them and enters the block with 121
                    // ramp samples left.
                    for (int n = 0; n < i * 5 + block; ++n)
                    {
                        alone[i].process(0.25f);
                        lanes[i].process(0.25f);
                    }
                }
                for (int n = 0; n < kDspBlockSize; ++n)
                {
                    noise = noise * 1664525u + 1013904223u;
                    expected[i][n] = got[i][n] = static_cast<float>(static_cast<std::int32_t>(noise)) * 0x1p-31f;
                }
                // Taken before the block, so that only ramps running at its start and ended within
                // it are counted.
                const int rampBefore = alone[i].getRampCounter();
                alone[i].processBlock(expected[i], kDspBlockSize);
                landed += rampBefore > 0 && alone[i].getRampCounter() == 0 ? 1 : 0;
                filters[i] = &lanes[i];
                samples[i] = got[i];
            }
            // Works in place on the arrays in samples, each paired by index with its filter.
            cDspVoiceBiquadLanes::process(filters, samples, count, GetParam());
            for (int i = 0; i < count; ++i)
            {
                for (int n = 0; n < kDspBlockSize; ++n)
                    ASSERT_EQ(got[i][n], expected[i][n])
                        << count << " filters, block " << block << ", filter " << i << ", frame " << n;
                ASSERT_TRUE(sameCoefficients(lanes[i].getCurrentCoefficients(), alone[i].getCurrentCoefficients()));
                ASSERT_EQ(lanes[i].getRampCounter(), alone[i].getRampCounter());
                // The filter memory cannot be read directly, so one more sample is sent through to
                // make it show in the output. Both filters of the pair take it and stay in step
                // for the next block.
                ASSERT_EQ(lanes[i].process(1.0f), alone[i].process(1.0f)) << "state after the block";
            }
        }
    }
    // Guards the test itself: with too few ramps ending inside a block, the hardest case for the
    // lanes would go by untested.
    EXPECT_GT(landed, 20);
}

INSTANTIATE_TEST_SUITE_P(Registers, VoiceFilterLanes,
                         ::testing::Values(cDspVoiceBiquadLanes::Registers::kWidest,
                                           cDspVoiceBiquadLanes::Registers::kNarrow),
                         [](const ::testing::TestParamInfo<cDspVoiceBiquadLanes::Registers>& param) {
                             // The names become part of the test names, where only letters, digits
                             // and underscores are allowed.
                             return param.param == cDspVoiceBiquadLanes::Registers::kWidest ? "Widest" : "Narrow";
                         });

TEST(VoiceFilter, JumpToTargetsClearsStateAndRamp)
{
    cDspVoiceBiquad filter;
    filter.setCoefficients(cDspVoiceBiquad::kLowPass, 500.0f, 4.0f, 0.0f);
    // Large input into a resonant filter that is still gliding leaves both memory and ramp well
    // away from zero.
    for (int i = 0; i < 20; ++i)
        filter.process(10000.0f);
    filter.jumpToTargets();
    EXPECT_EQ(filter.getRampCounter(), 0);
    EXPECT_TRUE(sameCoefficients(filter.getCurrentCoefficients(), filter.getTargetCoefficients()));
    // No memory of the old input: silence in, silence out.
    EXPECT_EQ(filter.process(0.0f), 0.0f);
    // The second sample is needed as well: the older of the two stored values reaches the output
    // only one sample after the first.
    EXPECT_EQ(filter.process(0.0f), 0.0f);
}

TEST(VoiceFilter, ResonanceToQ)
{
    // 1 / sqrt(2) is the largest Q at which a low-pass has no peak above its passband, so it
    // stands for 0 dB of resonance.
    EXPECT_NEAR(cDspVoiceBiquad::resonanceToQ(0.0f), 0.70711f, 1e-5f);
    EXPECT_EQ(cDspVoiceBiquad::resonanceToQ(-12.0f), cDspVoiceBiquad::resonanceToQ(0.0f));

    // Finite and rising over every value the zone generator can give (0..960 cB).
    float previous = 0.0f;
    // The argument is in decibels, hence the division by 10. Starting previous at 0 makes the
    // first comparison demand a Q above zero too.
    for (int centibels = 0; centibels <= 960; ++centibels)
    {
        const float q = cDspVoiceBiquad::resonanceToQ(static_cast<float>(centibels) / 10.0f);
        ASSERT_TRUE(std::isfinite(q)) << centibels << " cB";
        ASSERT_GT(q, previous) << centibels << " cB";
        previous = q;
    }
    // 96 dB: about 10^(96/20) = 63096 (the low-pass peak height), not infinite.
    EXPECT_NEAR(previous, 63096.0f, 100.0f);
}

TEST(VoiceFilter, ResonanceRaisesTheLowPassPeakByItsDecibels)
{
    // The peak of a second-order low-pass is Q / sqrt(1 - 1 / (4 * Q^2)), which is 1 at Q = 0.7071
    // and close to Q itself when Q is large. A plain 10^(dB/20) would therefore raise low
    // resonances too far.
    for (const float resonanceDb : { 3.0f, 6.0f, 12.0f, 24.0f, 40.0f })
    {
        const cDspVoiceBiquad filter =
            makeFilter(cDspVoiceBiquad::kLowPass, 500.0f, cDspVoiceBiquad::resonanceToQ(resonanceDb));
        double peak = -1000.0;
        // The peak lies below the cutoff for a small Q, at about 420 Hz for 3 dB, so the search
        // begins well under 500 Hz. At 40 dB it is only some 5 Hz wide, which calls for the fine
        // step.
        for (double hz = 300.0; hz < 700.0; hz += 0.05)
            peak = std::max(peak, responseDb(filter.getTargetCoefficients(), hz));
        EXPECT_NEAR(peak, resonanceDb, 0.1) << resonanceDb << " dB";
    }
}

TEST(VoiceValueRamp, TimeAndRange)
{
    cDspVoiceIntp ramp;
    ramp.setSampleRate(750.0f);
    // With no time set the coefficient is 0, and stepping would leave the value where it is.
    EXPECT_EQ(ramp.getCoefficient(), 0.0f);

    // 0.05 s at 750 steps/s: 37 steps; about 43.8 dB closer in them, exactly so in the limit.
    ramp.setTime(0.05f);
    // 0.05 * 750 = 37.5 is cut to 37. 8.6859 is 20 / ln(10), the decibels in one time constant, so
    // 43.8 dB are 5.04 time constants and the coefficient comes to about 0.12.
    EXPECT_NEAR(ramp.getCoefficient(), 1.0f / (37.0f / (43.8f / 8.6859f) + 1.0f), 1e-7f);

    // 2 s are 1500 steps, enough for the formula to come close to its limit; the 37 steps above
    // would get only about 41 dB closer.
    ramp.setTime(2.0f);
    ramp.setTarget(1.0f);
    for (int i = 0; i < 1500; ++i)
        ramp.step();
    EXPECT_NEAR(20.0 * std::log10(1.0 - ramp.getCurrent()), -43.8, 0.1);

    // A coefficient of 1 covers the whole distance, so the next step arrives at the target.
    ramp.setTime(0.0f);
    EXPECT_EQ(ramp.getCoefficient(), 1.0f);
}

TEST(VoiceValueRamp, ResetAndStepTowards)
{
    cDspVoiceIntp ramp;
    ramp.setSampleRate(750.0f);
    ramp.setTime(0.1f);
    ramp.setTarget(1.0f);
    // Takes the target over at once, without any steps.
    ramp.reset();
    EXPECT_EQ(ramp.getCurrent(), 1.0f);

    // Following another value leaves the target alone, so reset still returns to it.
    const float c = ramp.getCoefficient();
    EXPECT_FLOAT_EQ(ramp.stepTowards(0.0f), 1.0f - c);
    EXPECT_EQ(ramp.getTarget(), 1.0f);
    // Back towards the stored target 1: the distance is now c, and the share c of it is added.
    // With c about 0.063 the value goes from 0.937 to 0.941.
    EXPECT_FLOAT_EQ(ramp.step(), (1.0f - c) + c * c);
    ramp.reset();
    EXPECT_EQ(ramp.getCurrent(), 1.0f);
}
} // namespace
