/*
 * Drives one oscillator voice by hand, without an organ or engine, and checks its pitch, register
 * output, derived values and end. Tone and tuning come first, computePitch() turns them into a
 * whole number of steps per period and a step increment, and process() renders block by block onto
 * one mixer line per register. Samples and getters are compared with values worked out here from
 * the same inputs.
 */
#include "cDspFarfisaVoice.h"

#include "InstrumentTestSupport.h"
#include "cDspBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kFirstLine = 20;

// One voice alone on five lines of its own mixer buffer.
class FarfisaVoice : public testing::Test
{
protected:
    void setUpVoice(int oscillator, double tuning = 0.0)
    {
        m_voice.setTone(farfisaOscillatorRow(oscillator));
        m_voice.setTuningOffset(tuning);
        m_voice.computePitch();
        cDspBusLine bus;
        for (int r = 0; r < cDspFarfisaVoice::kRegisterCount; ++r)
            bus.setLine(r, kFirstLine + r);
        m_voice.setBusLine(bus);
        m_voice.setMixerBuffer(&m_buffer);
        m_voice.reset();
    }

    // The register line over that many blocks.
    std::vector<float> renderLine(int reg, int blocks)
    {
        std::vector<float> samples;
        // Each block is copied out before the next process() call renders onto the same line. A
        // return value of 0 means that the voice goes on.
        for (int b = 0; b < blocks; ++b)
        {
            EXPECT_EQ(m_voice.process(0), 0);
            cBlockBuffer* block = m_buffer.getThreadBlock(kFirstLine + reg, 0, 0);
            const float* data = block->takeRead();
            samples.insert(samples.end(), data, data + kDspBlockSize);
        }
        return samples;
    }

    // Declared before the voice, which is given its address, so it is destroyed after it.
    cDspMixerBuffer m_buffer;
    cDspFarfisaVoice m_voice;
};
} // namespace

TEST_F(FarfisaVoice, PitchOnItsRegisterLineMatchesTheTunedFrequency)
{
    struct Case
    {
        int oscillator;
        double tuning;
    };
    for (const Case c : { Case { 1, 0.0 }, Case { 25, 0.0 }, Case { 25, 0.5 }, Case { 49, -0.25 }, Case { 62, 0.0 },
                          Case { 73, 0.0 }, Case { 73, 0.3 } })
    {
        SCOPED_TRACE(std::to_string(c.oscillator) + " " + std::to_string(c.tuning));
        setUpVoice(c.oscillator, c.tuning);
        m_voice.setRegisterGain(1, 1.0f);
        const std::vector<float> line = renderLine(1, 750); // one second
        // A tuning of 0.5 raises 261.63 Hz to about 269.30 Hz.
        const double expected = farfisaOscillatorRow(c.oscillator).frequency * std::pow(2.0, c.tuning / 12.0);
        const double cents = 1200.0 * std::log2(risingCrossingsHz(line) / expected);
        EXPECT_NEAR(cents, 0.0, 0.5);
    }
}

TEST_F(FarfisaVoice, WritesOneSignalIntoEachRegisterAtItsGain)
{
    setUpVoice(25);
    m_voice.setRegisterGain(0, 0.5f);
    m_voice.setRegisterGain(3, 0.25f);
    EXPECT_EQ(m_voice.process(0), 0);
    const float* r0 = m_buffer.getThreadBlock(kFirstLine, 0, 0)->takeRead();
    const float* r3 = m_buffer.getThreadBlock(kFirstLine + 3, 0, 0)->takeRead();
    EXPECT_FALSE(m_buffer.getThreadBlock(kFirstLine + 1, 0, 0)->isValid()) << "gain 0 writes nothing";
    float peak = 0.0f;
    for (int i = 0; i < kDspBlockSize; ++i)
    {
        EXPECT_FLOAT_EQ(r3[i], 0.5f * r0[i]) << i;
        peak = std::max(peak, std::fabs(r0[i]));
    }
    // Guards the comparison above, which silence would pass as well.
    EXPECT_GT(peak, 0.05f);
    EXPECT_EQ(m_voice.getAge(), 64u);
}

TEST_F(FarfisaVoice, DerivedValuesFollowTheVoicing)
{
    setUpVoice(73);
    const double rate = getEngineSampleRate();
    // Widened from a float to carry the same rounding as the voice's frequency. The double 4186.01
    // would miss the 1e-9 tolerance of the increment.
    const double f = 4186.01f;
    // At 48000 Hz the period is 11.47 samples, rounded to 11 steps, and the duty 11 * 0.504 =
    // 5.54, rounded to 6. The increment makes up for the rounded period: 4186.01 * 11 / 48000 is
    // about 0.959 steps per sample.
    EXPECT_EQ(m_voice.getPeriodSteps(), static_cast<int>(std::lround(rate / f)));
    EXPECT_EQ(m_voice.getDutySteps(),
              static_cast<int>(std::lround(static_cast<double>(m_voice.getPeriodSteps()) * 0.504f)));
    EXPECT_NEAR(m_voice.getStepIncrement(), f * m_voice.getPeriodSteps() / rate, 1e-9);
    const double k = cDspFarfisaVoice::kSlopeScale;
    EXPECT_NEAR(m_voice.getRiseCoefficient(), 1.0 / (0.504f * (1.0 / f) * 0.1f * rate / k + 1.0), 1e-9);
    EXPECT_NEAR(m_voice.getFallCoefficient(), 1.0 / ((1.0 - 0.504f) * (1.0 / f) * 0.7f * rate / k + 1.0), 1e-9);
    EXPECT_NEAR(m_voice.getOffset(), (2.0 * 0.504f - 1.0) * 1.25, 1e-9);
    setUpVoice(1);
    EXPECT_DOUBLE_EQ(m_voice.getRiseCoefficient(), 1.0) << "factor 0: the edge jumps";
}

// The step counter wraps at the period written >=: a voice retuned upwards while its counter
// is past the new, shorter period goes on from step 0.
TEST_F(FarfisaVoice, AlignmentAndRetuningKeepTheStepCounterInsideThePeriod)
{
    setUpVoice(1);
    const std::uint64_t large = (std::uint64_t(1) << 40) + 12345;
    m_voice.alignTo(large);
    // Near 2^40 a double resolves only about 0.00024, so the tolerance of 1e-6 below in effect
    // asks the voice for this same product.
    const double x = m_voice.getStepIncrement() * static_cast<double>(large);
    EXPECT_EQ(m_voice.getStepCounter(),
              static_cast<int>(static_cast<std::int64_t>(std::floor(x)) % m_voice.getPeriodSteps()));
    EXPECT_NEAR(m_voice.getPhase() - m_voice.getStepCounter(), x - std::floor(x), 1e-6);
    // Puts the counter near the end of the long period, at step 732 of 734 for 48000 Hz. Three
    // octaves up the period is only 92 steps.
    m_voice.alignTo(static_cast<std::uint64_t>(m_voice.getPeriodSteps() - 2));
    ASSERT_GT(m_voice.getStepCounter(), 100);
    m_voice.setTuningOffset(36.0);
    m_voice.computePitch();
    ASSERT_LT(m_voice.getPeriodSteps(), m_voice.getStepCounter());
    m_voice.setRegisterGain(0, 1.0f);
    const std::vector<float> line = renderLine(0, 4);
    for (float sample : line)
        ASSERT_TRUE(std::isfinite(sample));
    EXPECT_GE(m_voice.getStepCounter(), 0);
    EXPECT_LT(m_voice.getStepCounter(), m_voice.getPeriodSteps());
}

TEST_F(FarfisaVoice, WithoutItsLinesOrWhenFlaggedItReportsFinished)
{
    setUpVoice(25);
    m_voice.setRegisterGain(1, 1.0f);
    EXPECT_EQ(m_voice.start(0), 0);
    cDspBusLine four;
    for (int r = 0; r < 4; ++r)
        four.setLine(r, kFirstLine + r);
    m_voice.setBusLine(four);
    // Only register 1 has a gain, yet the voice ends: each register needs a line, used or not.
    EXPECT_EQ(m_voice.process(0), 1) << "the pedal line is unassigned";
    EXPECT_TRUE(m_voice.isFinished());
    EXPECT_EQ(m_voice.start(0), 1);

    // Set up anew with all five lines, so the absent buffer is what ends the voice.
    setUpVoice(25);
    m_voice.setMixerBuffer(nullptr);
    EXPECT_EQ(m_voice.process(0), 1);
    setUpVoice(25);
    m_voice.setFinished();
    EXPECT_EQ(m_voice.process(0), 1) << "flagged: it renders its block and ends";
}
