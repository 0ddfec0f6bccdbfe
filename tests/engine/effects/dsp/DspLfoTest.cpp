/*
 * Exercises the low-frequency oscillator by collecting its samples into vectors and checking
 * period, range, phase and shape. The oscillator holds several waveforms behind one shape
 * selector, and settings go to the selected waveform, which keeps its own phase and increment.
 * Several tests therefore depend on call order: a new sample rate has no effect until a frequency
 * is sent again, which a change of shape does. Noise differs from the periodic shapes in that it
 * needs a reset, which seeds it from the clock.
 */
#include "cDspLfo.h"

#include "cDspTables.h"
#include "cLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;

// The oscillator is taken by reference and advances, so a second run carries on where the first
// stopped.
std::vector<float> run(cDspLfoBase& lfo, int count)
{
    std::vector<float> values(static_cast<std::size_t>(count));
    for (float& v : values)
        lfo.process(&v);
    return values;
}

// Reset is not called here. The noise test relies on this, since a noise oscillator stays silent
// until it is reset.
cDspLfo makeLfo(int shape, float hz, std::uint32_t polarity = cDspLfoBase::kBipolar, float phase = 0.0f)
{
    cDspLfo lfo;
    lfo.setShape(shape);
    lfo.setPolarity(polarity);
    lfo.setFrequency(hz);
    lfo.setPhase(phase);
    return lfo;
}

// Samples between the first two upward crossings of the middle of the output range.
int measuredPeriod(const std::vector<float>& values, float middle)
{
    // A rise needs a sample strictly below the middle followed by one at or above it, so a sample
    // exactly on the middle counts once. With fewer than two rises the result is -1, which matches
    // no expected period.
    std::vector<int> rises;
    for (size_t i = 1; i < values.size() && rises.size() < 2; ++i)
    {
        if (values[i - 1] < middle && values[i] >= middle)
            rises.push_back(static_cast<int>(i));
    }
    return rises.size() == 2 ? rises[1] - rises[0] : -1;
}

const int kPeriodicShapes[] = { cDspLfo::kSaw,      cDspLfo::kTri,           cDspLfo::kSquare,    cDspLfo::kSine,
                                cDspLfo::kFastSine, cDspLfo::kSuperFastSine, cDspLfo::kSmoothSine };
} // namespace

TEST(DspLfo, EveryPeriodicShapeRepeatsAfterRateOverFrequencySamples)
{
    ASSERT_EQ(getEngineSampleRate(), kRate);
    for (int shape : kPeriodicShapes)
    {
        for (float hz : { 480.0f, 100.0f, 7.5f })
        {
            cDspLfo lfo = makeLfo(shape, hz);
            const int expected = static_cast<int>(kRate / hz);
            // Three periods hold two rises wherever in the cycle the output starts. At 7.5 Hz a
            // period is 48000 / 7.5 = 6400 samples, so 19200 are taken.
            const std::vector<float> values = run(lfo, 3 * expected);
            // Saw and square cross at the wrap or sign change; the others at their middle.
            EXPECT_NEAR(measuredPeriod(values, shape == cDspLfo::kSaw ? -0.5f : 0.0f), expected, 1)
                << "shape " << shape << " at " << hz << " Hz";
        }
    }
}

TEST(DspLfo, FrequencyIsLimitedToHalfTheRate)
{
    // Increment 1: the saw steps 1, 0, 1, 0 (period 2 samples).
    cDspLfo saw = makeLfo(cDspLfo::kSaw, 40000.0f);
    // The increment is the frequency over half the rate, so 40 kHz is held at 24000 / 24000 = 1.
    // From 0 the accumulator moves to 1, which is still in range, then to 2, which wraps by 2 back
    // to 0.
    const std::vector<float> values = run(saw, 8);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], i % 2 == 0 ? 1.0f : 0.0f) << i;

    // A negative frequency is held at 0, so the increment is 0 and the output stays at its phase
    // offset.
    cDspLfo still = makeLfo(cDspLfo::kSaw, -10.0f, cDspLfoBase::kBipolar, 1.0f);
    const std::vector<float> held = run(still, 100);
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [&](float v) { return v == held[0]; }));
}

TEST(DspLfo, PhaseAngleMapsMonotonicallyOntoTheCycle)
{
    struct Case
    {
        double angle;
        float offset;
    };
    // The offset is not linear in the angle. The cases fit sin(angle) / 2 up to π/2 and 1 -
    // sin(angle) / 2 beyond it, mirrored for negative angles: π/6 gives 0.5 / 2 = 0.25 and 5π/6
    // gives 1 - 0.25 = 0.75. Angles outside ±π are held at the ends.
    const Case cases[] = {
        { -kDspPi, -1.0f },
        { -kDspPi / 2, -0.5f },
        { 0.0, 0.0f },
        { kDspPi / 6, 0.25f },
        { kDspPi / 2, 0.5f },
        { 5 * kDspPi / 6, 0.75f },
        { -5 * kDspPi / 6, -0.75f },
        { kDspPi, 1.0f },
        { 4.0, 1.0f },
        { -4.0, -1.0f },
    };
    for (const Case& c : cases)
    {
        // At 0 Hz the saw holds its offset.
        cDspLfo lfo = makeLfo(cDspLfo::kSaw, 0.0f, cDspLfoBase::kBipolar, static_cast<float>(c.angle));
        EXPECT_NEAR(run(lfo, 1)[0], c.offset, 1e-6f) << c.angle;
    }

    // Starting below the lowest offset of -1 lets the first step pass without a special case.
    float previous = -2.0f;
    for (int step = -100; step <= 100; ++step)
    {
        cDspLfo lfo = makeLfo(cDspLfo::kSaw, 0.0f, cDspLfoBase::kBipolar, static_cast<float>(kDspPi * step / 100));
        const float offset = run(lfo, 1)[0];
        EXPECT_GE(offset, previous) << step;
        previous = offset;
    }
}

TEST(DspLfo, PhaseOffsetPushingPastTheEndWrapsOnce)
{
    // Increment 0.1 per sample; offset 0.5 (π/2).
    cDspLfo lfo = makeLfo(cDspLfo::kSaw, 2400.0f, cDspLfoBase::kBipolar, static_cast<float>(kDspPi / 2));
    // The accumulator and the offset are each at most 1, so their sum is at most 2 and subtracting
    // 2 once is enough to bring it back into range.
    const std::vector<float> values = run(lfo, 12);
    EXPECT_NEAR(values[3], 0.9f, 1e-5f);   // accumulator 0.4
    EXPECT_NEAR(values[5], -0.9f, 1e-5f);  // accumulator 0.6 + 0.5 wraps to -0.9
    EXPECT_NEAR(values[10], -0.4f, 1e-5f); // accumulator wrapped to -0.9, plus 0.5
    for (float v : values)
    {
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(DspLfo, PolaritySelectsBipolarOrUnipolarRange)
{
    for (int shape : kPeriodicShapes)
    {
        for (std::uint32_t polarity : { cDspLfoBase::kBipolar, cDspLfoBase::kUnipolar })
        {
            cDspLfo lfo = makeLfo(shape, 100.0f, polarity);
            // 960 samples are two full cycles at 100 Hz, so both extremes are reached. The 0.02
            // allows for peaks that fall between samples, while the tighter bounds below rule out
            // overshoot.
            const std::vector<float> values = run(lfo, 960);
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            const float bottom = polarity == cDspLfoBase::kUnipolar ? 0.0f : -1.0f;
            EXPECT_NEAR(*low, bottom, 0.02f) << "shape " << shape << " polarity " << polarity;
            EXPECT_NEAR(*high, 1.0f, 0.02f) << "shape " << shape << " polarity " << polarity;
            EXPECT_GE(*low, bottom - 1e-6f);
            EXPECT_LE(*high, 1.0f + 1e-6f);
        }
    }
}

TEST(DspLfo, TriangleAndSmoothSineTreatEveryNonZeroPolarityAsUnipolar)
{
    for (int shape : { cDspLfo::kTri, cDspLfo::kSmoothSine })
    {
        cDspLfo lfo = makeLfo(shape, 100.0f, 2);
        const std::vector<float> values = run(lfo, 960);
        EXPECT_GE(*std::min_element(values.begin(), values.end()), 0.0f) << shape;
    }
    // The others need exactly 1 to be unipolar.
    cDspLfo saw = makeLfo(cDspLfo::kSaw, 100.0f, 2);
    const std::vector<float> values = run(saw, 960);
    EXPECT_LT(*std::min_element(values.begin(), values.end()), -0.9f);
}

TEST(DspLfo, SineShapesFollowASineWave)
{
    struct Case
    {
        int shape;
        float tolerance;
    };
    const Case cases[] = { { cDspLfo::kSine, 1e-4f },
                           { cDspLfo::kFastSine, 0.002f },
                           { cDspLfo::kSuperFastSine, 0.06f } };
    const float hz = 100.0f;
    for (const Case& c : cases)
    {
        cDspLfo lfo = makeLfo(c.shape, hz);
        const std::vector<float> values = run(lfo, 480);
        float worst = 0.0f;
        for (int i = 0; i < 480; ++i)
        {
            // The oscillator advances before it writes, so sample 0 is already one increment into
            // the cycle, hence i + 1.
            const double angle = 2.0 * kDspPi * hz * (i + 1) / kRate;
            worst =
                std::max(worst, static_cast<float>(std::fabs(values[static_cast<std::size_t>(i)] - std::sin(angle))));
        }
        EXPECT_LT(worst, c.tolerance) << c.shape;
    }

    // The true sine takes its phase as the angle itself: π/2 starts on the cosine.
    cDspLfo cosine = makeLfo(cDspLfo::kSine, hz, cDspLfoBase::kBipolar, static_cast<float>(kDspPi / 2));
    const double first = 2.0 * kDspPi * hz / kRate;
    EXPECT_NEAR(run(cosine, 1)[0], std::cos(first), 1e-5);
}

TEST(DspLfo, ResetRestartsTheCycle)
{
    cDspLfo lfo = makeLfo(cDspLfo::kTri, 250.0f);
    const std::vector<float> first = run(lfo, 50);
    // Only 50 of the 192 samples in a 250 Hz cycle have passed, so without the reset the second
    // run would continue mid-cycle. Exact equality holds only if the accumulator returns to its
    // very starting value.
    lfo.reset();
    EXPECT_EQ(run(lfo, 50), first);
}

TEST(DspLfo, NoiseIsSilentUntilSeededAndRepeatsForTheSameMillisecond)
{
    cDspLfo unseeded = makeLfo(cDspLfo::kNoise, 5.0f);
    const std::vector<float> silent = run(unseeded, 32);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));

    // The seed is taken from the clock at reset. With the clock held still, a and b get the same
    // seed although they reset one after the other, and moving it by 1 ms gives c another. The
    // clock is released before the runs, which need only the seeds already taken.
    cCurTime::setManual(true);
    cCurTime::advanceManualMilliseconds(1234);
    cDspLfo a = makeLfo(cDspLfo::kNoise, 5.0f);
    cDspLfo b = makeLfo(cDspLfo::kNoise, 2000.0f, cDspLfoBase::kUnipolar);
    a.reset();
    b.reset();
    cCurTime::advanceManualMilliseconds(1);
    cDspLfo c = makeLfo(cDspLfo::kNoise, 5.0f);
    c.reset();
    cCurTime::setManual(false);

    const std::vector<float> va = run(a, 4800);
    EXPECT_EQ(run(b, 4800), va); // frequency and polarity do not apply
    EXPECT_NE(run(c, 4800), va);
    // A new value every sample, spread over -1..1.
    int changes = 0;
    for (size_t i = 1; i < va.size(); ++i)
        changes += va[i] != va[i - 1] ? 1 : 0;
    EXPECT_EQ(changes, static_cast<int>(va.size()) - 1);
    const auto [low, high] = std::minmax_element(va.begin(), va.end());
    EXPECT_LT(*low, -0.9f);
    EXPECT_GT(*high, 0.9f);
    EXPECT_GE(*low, -1.0f);
    EXPECT_LE(*high, 1.0f);
}

TEST(DspLfo, SameShapeSendsNothingAndAnotherShapeResendsItsSettings)
{
    const float hz = 100.0f;
    cDspLfo lfo = makeLfo(cDspLfo::kSine, hz);
    // The rate only reaches the waveform: its increment keeps the old rate until the next frequency.
    lfo.setSampleRate(kRate / 2);
    // Selecting the current shape sends nothing, so the sine keeps the increment set at 48 kHz and
    // its period stays 48000 / 100 = 480.
    lfo.setShape(cDspLfo::kSine);
    EXPECT_EQ(measuredPeriod(run(lfo, 2000), 0.0f), 480);

    // Going to another shape and back sends the frequency to the sine again, now at 24 kHz: 24000
    // / 100 = 240 samples.
    lfo.setShape(cDspLfo::kSaw);
    lfo.setShape(cDspLfo::kSine);
    EXPECT_EQ(measuredPeriod(run(lfo, 2000), 0.0f), 240);
}

TEST(DspLfo, UnknownShapeIsStoredButKeepsThePreviousWaveform)
{
    cDspLfo lfo = makeLfo(cDspLfo::kSquare, 100.0f);
    lfo.setSampleRate(kRate / 2);
    lfo.setShape(8);
    EXPECT_EQ(lfo.getShape(), 8);
    const std::vector<float> values = run(lfo, 2000);
    // Output of nothing but 1 and -1 shows that the square is still the waveform running.
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](float v) { return v == 1.0f || v == -1.0f; }));
    // The frequency was re-sent to the square after its rate changed.
    EXPECT_EQ(measuredPeriod(values, 0.0f), 240);
}

TEST(DspLfo, SwitchingShapesKeepsEachWaveformsPhase)
{
    cDspLfo lfo = makeLfo(cDspLfo::kSaw, 480.0f);
    cDspLfo reference = makeLfo(cDspLfo::kSaw, 480.0f);
    run(lfo, 10);
    lfo.setShape(cDspLfo::kSquare);
    run(lfo, 5);
    lfo.setShape(cDspLfo::kSaw);
    // The saw stands still while the square runs, so its next sample is the eleventh of an
    // uninterrupted saw, index 10.
    const std::vector<float> expected = run(reference, 11);
    EXPECT_FLOAT_EQ(run(lfo, 1)[0], expected[10]);
}

TEST(DspLfo, FastSineCanRunAlone)
{
    cDspLfoFastSine rotor;
    rotor.setPolarity(cDspLfoBase::kUnipolar);
    rotor.setFrequency(50.0f);
    const std::vector<float> values = run(rotor, 2000);
    // The unipolar range is 0 to 1, so the crossing level is 0.5 instead of 0, and the period is
    // 48000 / 50 = 960.
    EXPECT_EQ(measuredPeriod(values, 0.5f), 960);
    EXPECT_GE(*std::min_element(values.begin(), values.end()), 0.0f);
}
