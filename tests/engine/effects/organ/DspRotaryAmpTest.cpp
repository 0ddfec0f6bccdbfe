/*
 * Feeds a rotary speaker's amplifier stage with constants, sines and silence and compares what
 * comes out with table values, a closed formula or a measured reference gain. Signal tests set the
 * engine rate before the amplifier is built, and most then bring it to a neutral setting and let
 * it settle before measuring. The amplifier keeps its state from one run to the next, so a
 * settling run has to come between a parameter change and the measurement. Clamping is checked
 * through getters, log lines and the static drive table.
 */
#include "cDspRotaryAmp.h"

#include "support/CapturedLog.h"
#include "OrganSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kRate = 48000.0f;

std::vector<float> run(cDspRotaryAmp& amp, const std::vector<float>& in)
{
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        amp.process(&in[i], &out[i]);
    return out;
}

// Switched on, flat: tone at 10 kHz, shelves at 0 dB, full level, ramps settled.
void flat(cDspRotaryAmp& amp, int drive)
{
    amp.setAmpPrmSwitch(1);
    amp.setAmpPrmDrive(drive);
    amp.setAmpPrmTone(100);
    amp.setAmpPrmLevel(100);
    amp.setAmpPrmLowGain(0);
    amp.setAmpPrmHighGain(0);
    amp.reset();
    // 4800 samples are 100 ms, well past the 22 ms switch glide; the output is thrown away.
    run(amp, std::vector<float>(4800, 0.0f));
}

// Holds a constant input for 200 ms and takes the last sample, so that filter transients have died
// away and only the static curve remains.
float steady(cDspRotaryAmp& amp, float x)
{
    return run(amp, std::vector<float>(9600, x)).back();
}
} // namespace

TEST(DspRotaryAmp, DriveTableRowsAndClamps)
{
    struct Row
    {
        int index;
        float drive, compensation;
    };
    // Indices -5 and 101 must give the values of rows 1 and 100. Index 34 lies between table
    // points: from 10 at 31 to 20 at 51 the drive rises 0.5 per step, so 10 + 3 × 0.5 = 11.5.
    const Row rows[] = {
        { -5, 1.0f, 1.0f },   { 0, 1.0f, 1.0f },      { 1, 1.0f, 1.0f },      { 2, 1.2f, 0.97f },
        { 11, 3.0f, 0.6f },   { 21, 5.0f, 0.4f },     { 31, 10.0f, 0.3f },    { 34, 11.5f, 0.295f },
        { 51, 20.0f, 0.25f }, { 61, 25.0f, 0.234f },  { 65, 29.0f, 0.222f },  { 71, 35.0f, 0.21f },
        { 81, 50.0f, 0.2f },  { 89, 66.0f, 0.2f },    { 91, 72.0f, 0.2f },    { 92, 75.0f, 0.19f },
        { 99, 96.0f, 0.19f }, { 100, 100.0f, 0.19f }, { 101, 100.0f, 0.19f },
    };
    for (const Row& r : rows)
    {
        EXPECT_FLOAT_EQ(cDspRotaryAmp::driveOf(r.index), r.drive) << r.index;
        EXPECT_FLOAT_EQ(cDspRotaryAmp::compensationOf(r.index), r.compensation) << r.index;
    }
}

// atan(x·drive)/atan(drive) × compensation: full scale stays full scale (times the
// compensation), lower inputs are lifted the more, the more drive.
TEST(DspRotaryAmp, DriveCurveKeepsFullScaleAndCompensatesLevel)
{
    ScopedEngineRate engineRate(kRate);
    for (int drive : { 1, 11, 31, 65, 100 })
    {
        cDspRotaryAmp amp;
        flat(amp, drive);
        const float d = cDspRotaryAmp::driveOf(drive);
        const float k = cDspRotaryAmp::compensationOf(drive);
        for (float x : { 1.0f, 0.5f, 0.1f, -0.25f })
        {
            // Drive 11 has d = 3 and k = 0.6: x = 1 gives 0.6, while x = 0.1 gives 0.291 / 1.249 ×
            // 0.6 = 0.14, louder than it went in. The negative input checks that the curve is
            // symmetric.
            const float expected = std::atan(x * d) / std::atan(d) * k;
            EXPECT_NEAR(steady(amp, x), expected, 2e-4f) << "drive " << drive << " x " << x;
        }
    }
}

TEST(DspRotaryAmp, ToneIsATwoSectionLowPass)
{
    ScopedEngineRate engineRate(kRate);
    cDspRotaryAmp amp;
    flat(amp, 1);
    amp.setAmpPrmTone(10); // 1000 Hz
    run(amp, std::vector<float>(2048, 0.0f));
    // Small signals see the drive curve as a straight line.
    const float low = gainDb(run(amp, sine(100.0f, kRate, 48000, 0.01f)));
    const float corner = gainDb(run(amp, sine(1000.0f, kRate, 48000, 0.01f)));
    const float high = gainDb(run(amp, sine(4000.0f, kRate, 48000, 0.01f)));
    // Each of the two sections is about 3 dB down at the corner. Measuring against 100 Hz cancels
    // the gain of the drive curve.
    EXPECT_NEAR(corner - low, -6.0f, 0.5f);
    // Two second-order sections: about 48 dB less two octaves above the corner.
    EXPECT_LT(high - low, -40.0f);
}

TEST(DspRotaryAmp, ShelvesLiftAndCutTheirBands)
{
    ScopedEngineRate engineRate(kRate);
    cDspRotaryAmp amp;
    flat(amp, 1);
    // Even at drive 1 a small signal gains about 2.1 dB, since 1 / atan(1) = 1.27, so the shelves
    // are judged against this level and not against 0 dB.
    const float reference = gainDb(run(amp, sine(1000.0f, kRate, 24000, 0.01f)));
    amp.setAmpPrmLowFreq(4); // 200 Hz
    amp.setAmpPrmLowGain(12);
    amp.setAmpPrmHighFreq(9); // 8000 Hz
    // Beyond the range on purpose: the getter below must report the clamped -12 dB.
    amp.setAmpPrmHighGain(-20);
    EXPECT_FLOAT_EQ(amp.getHighShelfHz(), 8000.0f);
    EXPECT_FLOAT_EQ(amp.getHighShelfDb(), -12.0f);
    run(amp, std::vector<float>(2048, 0.0f));
    const float bass = gainDb(run(amp, sine(30.0f, kRate, 48000, 0.01f)));
    const float middle = gainDb(run(amp, sine(1000.0f, kRate, 24000, 0.01f)));
    EXPECT_NEAR(bass - reference, 12.0f, 1.0f);
    EXPECT_NEAR(middle - reference, 0.0f, 1.0f);
    amp.setAmpPrmLowGain(-20);
    EXPECT_FLOAT_EQ(amp.getLowShelfDb(), -12.0f);
}

TEST(DspRotaryAmp, SettersClampAndLogWhatTheyApplied)
{
    cDspRotaryAmp amp;
    // Has to exist before the setters run, or their lines would not be captured.
    CapturedLog log;
    amp.setAmpPrmLevel(150);
    amp.setAmpPrmSwitch(5);
    amp.setAmpPrmSwitch(-1);
    amp.setAmpPrmDrive(0);
    amp.setAmpPrmLowGain(-20);
    // Index 9 is past the end and is applied as 7, which the log line shows together with its
    // frequency.
    amp.setAmpPrmHighFreq(9);
    const std::string text = log.text();
    EXPECT_NE(text.find("setAmpPrmLevel: (100) 100 %"), std::string::npos) << text;
    EXPECT_NE(text.find("setAmpPrmSwitch: (ON)"), std::string::npos) << text;
    EXPECT_NE(text.find("setAmpPrmSwitch: (OFF)"), std::string::npos) << text;
    EXPECT_NE(text.find("setAmpPrmDrive: (1) 1.00"), std::string::npos) << text;
    EXPECT_NE(text.find("setAmpPrmLowGain: (-12) -12 dB"), std::string::npos) << text;
    EXPECT_NE(text.find("setAmpPrmHighFreq: (7) 8000.00 Hz"), std::string::npos) << text;
    EXPECT_FLOAT_EQ(amp.getLevelTarget(), 1.0f);
    // The last switch call was -1, clamped to off, so the target is 0 despite the earlier 5.
    EXPECT_FLOAT_EQ(amp.getSwitchTarget(), 0.0f);
}

// Off passes the input; switching glides over 22 ms.
TEST(DspRotaryAmp, SwitchFadesBetweenInputAndAmplifier)
{
    ScopedEngineRate engineRate(kRate);
    cDspRotaryAmp amp;
    amp.reset();
    const std::vector<float> in = sine(440.0f, kRate, 4800, 0.9f);
    // Exact equality: while switched off, the input must come through unchanged to the last bit.
    EXPECT_EQ(maxDiff(run(amp, in), in), 0.0f);
    amp.setAmpPrmSwitch(1);
    const std::vector<float> out = run(amp, std::vector<float>(4800, 1.0f));
    const float amplified = 0.25f; // drive 25 with its start compensation
    // About sample 1056, where 99.4 % of the way from 1.0 to 0.25 is covered: 1 - 0.75 × 0.994 =
    // 0.2545.
    EXPECT_NEAR(out[static_cast<size_t>(kRate * 0.022f)], 1.0f - (1.0f - amplified) * 0.994f, 0.02f);
    EXPECT_NEAR(out.back(), 0.25f, 0.01f);
}

TEST(DspRotaryAmp, FiniteAndFreeOfDenormalsOnSilenceFullScaleAndAfterReset)
{
    ScopedEngineRate engineRate(kRate);
    cDspRotaryAmp amp;
    flat(amp, 100);
    amp.setAmpPrmLowGain(12);
    amp.setAmpPrmHighGain(12);
    const std::vector<float> silence = run(amp, std::vector<float>(9600, 0.0f));
    EXPECT_TRUE(allClean(silence));
    // Alternating -1 and 1 is full scale at half the sample rate, here with full drive and both
    // shelves at their maximum.
    std::vector<float> full(48000, 1.0f);
    for (size_t i = 0; i < full.size(); i += 2)
        full[i] = -1.0f;
    EXPECT_TRUE(allClean(run(amp, full)));
    {
        FlushDenormals flush;
        const std::vector<float> tail = run(amp, std::vector<float>(480000, 0.0f));
        EXPECT_TRUE(allClean(tail));
        // A tail above zero proves that the filters were still ringing when the silence began, so
        // the check before it saw a real decay.
        EXPECT_GT(peak(tail), 0.0f);
    }
    amp.reset();
    EXPECT_TRUE(allClean(run(amp, sine(300.0f, kRate, 4800))));
}
