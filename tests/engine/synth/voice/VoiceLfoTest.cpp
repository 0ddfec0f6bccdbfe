#include "cDspVoiceLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
// Control rate at 48 kHz: one step per 64-frame block.
constexpr float kControlRate = 750.0f;

cDspVoiceLfo makeLfo(int kind, float hz, bool bipolar = true, float delay = 0.0f, float fadeIn = 0.0f)
{
    cDspVoiceLfo lfo;
    lfo.setSampleRate(kControlRate);
    lfo.setMode(bipolar);
    lfo.setShape(kind);
    lfo.setDelay(delay);
    lfo.setFadeIn(fadeIn);
    lfo.setFrequency(hz);
    lfo.reset();
    return lfo;
}

std::vector<float> run(cDspVoiceLfo& lfo, int steps)
{
    std::vector<float> out(static_cast<size_t>(steps));
    for (float& v : out)
        lfo.process(v);
    return out;
}

// The ideal -1..1 shape at phase t (periods since start).
double idealShape(int kind, double t)
{
    const double p = t - std::floor(t);
    switch (kind)
    {
    case cDspVoiceLfo::kTriangle:
        return p < 0.25 ? 4.0 * p : (p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0);
    case cDspVoiceLfo::kSaw:
        return p <= 0.5 ? 2.0 * p : 2.0 * p - 2.0;
    case cDspVoiceLfo::kSquare:
        return p <= 0.5 ? 1.0 : -1.0;
    default:
        return std::sin(2.0 * kPi * p);
    }
}

struct ShapeCase
{
    int kind;
    double tolerance;
};

TEST(VoiceLfo, ShapesFollowTheirIdealCurveWithAPeriodOfRateOverFrequency)
{
    // 7.5 Hz at 750 steps/s: 100 steps per period. The fast sine is a parabolic approximation.
    const ShapeCase cases[] = {
        { cDspVoiceLfo::kTriangle, 1e-4 }, { cDspVoiceLfo::kSaw, 1e-4 },      { cDspVoiceLfo::kSquare, 0.0 },
        { cDspVoiceLfo::kSine, 1e-4 },     { cDspVoiceLfo::kSineFast, 2e-3 },
    };
    for (const ShapeCase& c : cases)
    {
        cDspVoiceLfo lfo = makeLfo(c.kind, 7.5f);
        const std::vector<float> v = run(lfo, 1000);
        for (int n = 0; n < 1000; ++n)
        {
            // Skip the saw's and square's edges, where float rounding picks the side.
            if ((c.kind == cDspVoiceLfo::kSaw || c.kind == cDspVoiceLfo::kSquare) && (n + 1) % 50 == 0)
                continue;
            ASSERT_NEAR(v[static_cast<std::size_t>(n)], idealShape(c.kind, (n + 1) / 100.0), c.tolerance)
                << "shape " << c.kind << " step " << n;
        }
    }
}

TEST(VoiceLfo, PeriodsAtSeveralFrequencies)
{
    // Rising zero crossings counted over 3000 steps: one per period of rate/f steps.
    for (const int kind : { cDspVoiceLfo::kTriangle, cDspVoiceLfo::kSine, cDspVoiceLfo::kSineFast })
        for (const float hz : { 0.5f, 3.0f, 12.5f, 60.0f })
        {
            cDspVoiceLfo lfo = makeLfo(kind, hz);
            const std::vector<float> v = run(lfo, 3000);
            int rising = 0;
            for (size_t n = 1; n < v.size(); ++n)
                if (v[n - 1] < 0.0f && v[n] >= 0.0f)
                    ++rising;
            EXPECT_NEAR(rising, 3000.0 * hz / kControlRate, 1.0) << "shape " << kind << " at " << hz << " Hz";
        }
}

TEST(VoiceLfo, DelayGivesZeroForItsSteps)
{
    // 0.1 s at 750 steps/s: steps 1..75 give 0, the LFO starts at step 76.
    for (const int kind : { 0, 1, 2, 3, 4, 5 })
    {
        cDspVoiceLfo lfo = makeLfo(kind, 10.0f, true, 0.1f);
        for (int step = 1; step <= 75; ++step)
        {
            float out = 1.0f;
            lfo.process(out);
            ASSERT_EQ(out, 0.0f) << "shape " << kind << " step " << step;
            ASSERT_EQ(lfo.getValue(), 0.0f);
        }
        float out = 0.0f;
        lfo.process(out);
        EXPECT_NE(out, 0.0f) << "shape " << kind;
        EXPECT_EQ(lfo.getValue(), out);
    }
}

TEST(VoiceLfo, FadeInRampsTheAmplitude)
{
    // Square: every raw value is ±1, so the output is the fade level. Times are given
    // half a step long, as the conversion truncates.
    {
        cDspVoiceLfo lfo = makeLfo(cDspVoiceLfo::kSquare, 1.0f, true, 0.0f, 0.0f);
        EXPECT_EQ(run(lfo, 1)[0], 1.0f);
    }
    {
        cDspVoiceLfo lfo = makeLfo(cDspVoiceLfo::kSquare, 1.0f, true, 0.0f, 1.5f / kControlRate);
        EXPECT_EQ(run(lfo, 1)[0], 1.0f);
    }
    {
        // 4 steps after a delay of 2: 0, 0, 0.25, 0.5, 0.75, 1, 1.
        cDspVoiceLfo lfo = makeLfo(cDspVoiceLfo::kSquare, 1.0f, true, 2.5f / kControlRate, 4.5f / kControlRate);
        const std::vector<float> v = run(lfo, 7);
        const float expected[] = { 0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f };
        for (int n = 0; n < 7; ++n)
            EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(n)], expected[n]) << "step " << n + 1;
    }
}

TEST(VoiceLfo, PolarityMapsToZeroOne)
{
    // The square alternates between -1 and 1, or 0 and 1 when unipolar, half a period each.
    cDspVoiceLfo bipolar = makeLfo(cDspVoiceLfo::kSquare, 7.5f, true);
    cDspVoiceLfo unipolar = makeLfo(cDspVoiceLfo::kSquare, 7.5f, false);
    const std::vector<float> b = run(bipolar, 400);
    const std::vector<float> u = run(unipolar, 400);
    int high = 0;
    for (size_t n = 0; n < b.size(); ++n)
    {
        ASSERT_TRUE(b[n] == 1.0f || b[n] == -1.0f) << n;
        ASSERT_EQ(u[n], b[n] * 0.5f + 0.5f) << n;
        high += b[n] > 0.0f ? 1 : 0;
    }
    EXPECT_NEAR(high, 200, 4);

    cDspVoiceLfo sine = makeLfo(cDspVoiceLfo::kSine, 7.5f, false);
    for (const float v : run(sine, 200))
    {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(VoiceLfo, FrequencyAboveHalfTheControlRateIsLimited)
{
    // 1000 Hz acts as 375 Hz: the triangle reflects back to 0 at every step, the saw alternates 1, 0.
    cDspVoiceLfo tri = makeLfo(cDspVoiceLfo::kTriangle, 1000.0f);
    for (const float v : run(tri, 10))
        EXPECT_EQ(v, 0.0f);
    cDspVoiceLfo saw = makeLfo(cDspVoiceLfo::kSaw, 1000.0f);
    const std::vector<float> v = run(saw, 6);
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(v[static_cast<std::size_t>(n)], n % 2 == 0 ? 1.0f : 0.0f);
}

TEST(VoiceLfo, NoiseDrawsAValuePerStepAndKeepsItsSequenceAcrossResets)
{
    cDspVoiceLfo noise = makeLfo(cDspVoiceLfo::kNoise, 1.0f);
    const std::vector<float> first = run(noise, 3);
    EXPECT_NEAR(first[0], 16807.0 * 4.656613e-10, 1e-12);
    EXPECT_NEAR(first[1], static_cast<std::int32_t>(16807u * 16807u) * 4.656613e-10, 1e-7);
    noise.reset();
    EXPECT_EQ(noise.getValue(), 0.0f);
    const std::vector<float> after = run(noise, 1);
    EXPECT_NE(after[0], first[0]);
    EXPECT_NEAR(after[0], static_cast<std::int32_t>(16807u * 16807u * 16807u * 16807u) * 4.656613e-10, 1e-6);

    double sum = 0.0, sumSquares = 0.0;
    const std::vector<float> many = run(noise, 20000);
    for (const float v : many)
    {
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
        sumSquares += double(v) * v;
    }
    EXPECT_NEAR(sum / many.size(), 0.0, 0.03);
    EXPECT_NEAR(sumSquares / many.size(), 1.0 / 3.0, 0.03); // uniform on -1..1
}

TEST(VoiceLfo, FastSineKeepsItsHalfCycleAcrossResets)
{
    // 500 steps at 1 Hz are two thirds of a period: the fast sine is in its second
    // (negative) half-cycle, and starts there again after the reset.
    cDspVoiceLfo lfo = makeLfo(cDspVoiceLfo::kSineFast, 1.0f);
    run(lfo, 500);
    lfo.reset();
    const std::vector<float> v = run(lfo, 10);
    EXPECT_LT(v[9], 0.0f);

    cDspVoiceLfo sine = makeLfo(cDspVoiceLfo::kSine, 1.0f);
    run(sine, 500);
    sine.reset();
    EXPECT_GT(run(sine, 10)[9], 0.0f);
}

TEST(VoiceLfo, SetShape)
{
    // Same kind: nothing changes, the phase runs on.
    cDspVoiceLfo lfo = makeLfo(cDspVoiceLfo::kTriangle, 7.5f);
    run(lfo, 10);
    lfo.setShape(cDspVoiceLfo::kTriangle);
    EXPECT_FLOAT_EQ(run(lfo, 1)[0], 0.44f);

    // Kind 6 keeps the triangle selected.
    lfo.setShape(6);
    EXPECT_EQ(lfo.getShape(), 6);
    EXPECT_FLOAT_EQ(run(lfo, 1)[0], 0.48f);

    // A newly selected shape takes over the rate, polarity, frequency, delay and fade-in.
    cDspVoiceLfo other;
    other.setSampleRate(kControlRate);
    other.setMode(false);
    other.setFrequency(7.5f);
    other.setDelay(2.5f / kControlRate);
    other.setShape(cDspVoiceLfo::kSine);
    other.reset();
    const std::vector<float> v = run(other, 27);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_NEAR(v[26], 1.0f, 1e-4f); // a quarter period (25 steps) after the delay
}
} // namespace
