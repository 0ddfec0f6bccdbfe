#include "cDspScanner.h"

#include "OrganSignals.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kRate = 48000.0f;

std::vector<float> run(cDspScanner& scanner, const std::vector<float>& in)
{
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        scanner.process(&in[i], &out[i]);
    return out;
}

// A scanner settled on mode: mix, taps and shelf at their targets.
void settle(cDspScanner& scanner, int mode)
{
    scanner.setMode(mode);
    scanner.reset();
    scanner.reset();
}

// Largest sample-to-sample change of the scanner's sweep, per sample.
float maxSweepSlope()
{
    cDspLfoSmoothSine lfo;
    lfo.setPolarity(cDspLfoBase::kUnipolar);
    lfo.setFrequency(cDspScanner::kRateHz);
    float previous = lfo.next();
    float slope = 0.0f;
    for (int i = 0; i < static_cast<int>(kRate); ++i)
    {
        const float v = lfo.next();
        slope = std::fmax(slope, std::fabs(v - previous));
        previous = v;
    }
    return slope;
}
} // namespace

// Every mode: the first output sample of an impulse is the dry gain (the delayed path arrives
// two samples later) through the shelf; a long DC step gives dry + wet (the shelf and the
// low-pass pass DC unchanged). The pitch of a tone swings by depth × sweep slope.
TEST(DspScanner, ModesGiveTheirMixAndVibratoDepth)
{
    ScopedEngineRate engineRate(kRate);
    struct Case
    {
        int mode;
        float dry, wet, depth, shelfDb;
    };
    const Case cases[] = {
        { 0, 0.062105f, 1.2421f, 0.00029f, 1.0f },
        { 1, 0.919908f, 0.413292f, 0.00029f, 4.0f },
        { 2, 0.062105f, 1.2421f, 0.00057f, 1.0f },
        { 3, 0.919908f, 0.413292f, 0.00057f, 3.0f },
        { 4, 0.12421f, 1.2421f, 0.00081f, 1.0f },
        { 5, 0.93324f, 0.39996f, 0.00081f, 3.0f },
        { 6, 0.0f, 1.0f, 0.0f, 0.0f },
        { -1, 0.0f, 1.0f, 0.0f, 0.0f },
    };
    const float slope = maxSweepSlope();
    for (const Case& c : cases)
    {
        cDspScanner scanner;
        settle(scanner, c.mode);
        EXPECT_FLOAT_EQ(scanner.getDepth(), c.depth) << c.mode;

        std::vector<float> impulse(64, 0.0f);
        impulse[0] = 1.0f;
        const std::vector<float> response = run(scanner, impulse);
        const float b0 = dspDesignBiquad(cDspBiquadFilter::kHighShelf, 1700.0f, 1.0f, c.shelfDb, kRate / 2.0f).b0;
        EXPECT_NEAR(response[0], c.dry * b0, 1e-5f) << "dry of mode " << c.mode;
        EXPECT_NE(response[2], 0.0f) << "the delayed path two samples late, mode " << c.mode;

        scanner.reset();
        const std::vector<float> step = run(scanner, std::vector<float>(static_cast<size_t>(kRate), 1.0f));
        EXPECT_NEAR(step.back(), c.dry + c.wet, 2e-3f) << "dry + wet of mode " << c.mode;

        scanner.reset();
        const float toneHz = 1000.0f;
        const std::vector<float> out = run(scanner, sine(toneHz, kRate, static_cast<size_t>(kRate)));
        const std::vector<float> p = periods(std::vector<float>(out.begin() + 4800, out.end()));
        const auto [shortest, longest] = std::minmax_element(p.begin(), p.end());
        const float nominal = kRate / toneHz;
        // The period stretches by the delay's growth over one period, at most
        // depth × rate × slope per sample; the moving low-pass adds a little phase swing.
        const float swing = c.depth * kRate * slope * nominal;
        if (c.mode >= 0 && c.mode <= 5 && c.mode % 2 == 0)
        {
            EXPECT_NEAR(*longest - nominal, swing, swing * 0.25f) << "vibrato of mode " << c.mode;
            EXPECT_NEAR(nominal - *shortest, swing, swing * 0.25f) << "vibrato of mode " << c.mode;
        }
        else if (c.depth == 0.0f)
        {
            EXPECT_LT(*longest - *shortest, 0.2f) << "only the low-pass moves in mode " << c.mode;
        }
    }
}

TEST(DspScanner, PlainModeIsTheInputTwoSamplesLate)
{
    ScopedEngineRate engineRate(kRate);
    cDspScanner scanner;
    settle(scanner, 9);
    std::vector<float> impulse(16, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> out = run(scanner, impulse);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_GT(out[2], 0.1f);
}

// A mode change during a running cross-fade waits until the fade has ended, then fades again.
TEST(DspScanner, ADepthChangeWaitsForTheRunningCrossfade)
{
    ScopedEngineRate engineRate(kRate);
    cDspScanner scanner;
    settle(scanner, 0);
    const float x = 0.0f;
    float y;
    scanner.setMode(2);
    scanner.process(&x, &y);
    EXPECT_EQ(scanner.getCrossfade().getState(), cDspTapCrossfade::kFadeToB);
    for (int i = 0; i < 480; ++i)
        scanner.process(&x, &y);
    scanner.setMode(1);
    int samples = 0;
    while (scanner.getCrossfade().getState() == cDspTapCrossfade::kFadeToB && samples < 96000)
    {
        EXPECT_TRUE(scanner.getCrossfade().isChangePending());
        scanner.process(&x, &y);
        ++samples;
    }
    EXPECT_GT(samples, 960);
    EXPECT_LT(samples, 96000);
    scanner.process(&x, &y);
    EXPECT_EQ(scanner.getCrossfade().getState(), cDspTapCrossfade::kFadeToA);
    EXPECT_FALSE(scanner.getCrossfade().isChangePending());
}

TEST(DspScanner, FiniteAndFreeOfDenormalsOnSilenceFullScaleAndAfterReset)
{
    ScopedEngineRate engineRate(kRate);
    for (int mode = 0; mode < 6; ++mode)
    {
        cDspScanner scanner;
        settle(scanner, mode);
        const std::vector<float> silence = run(scanner, std::vector<float>(9600, 0.0f));
        EXPECT_TRUE(allClean(silence)) << mode;
        EXPECT_EQ(peak(silence), 0.0f) << mode;
        std::vector<float> full(48000, 1.0f);
        for (size_t i = 0; i < full.size() / 2; i += 2)
            full[i] = -1.0f;
        const std::vector<float> loud = run(scanner, full);
        EXPECT_TRUE(allClean(loud)) << mode;
        EXPECT_LT(peak(loud), 4.0f) << mode;
        {
            FlushDenormals flush;
            const std::vector<float> tail = run(scanner, std::vector<float>(480000, 0.0f));
            EXPECT_TRUE(allClean(tail)) << mode;
            EXPECT_GT(peak(tail), 0.0f) << mode;
        }
        scanner.reset();
        EXPECT_TRUE(allClean(run(scanner, sine(300.0f, kRate, 4800)))) << mode;
    }
}
