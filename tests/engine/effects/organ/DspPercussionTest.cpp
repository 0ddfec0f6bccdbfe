#include "cDspEnvelope.h"
#include "cDspOrganTone.h"

#include "OrganSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::vector<float> runEnvelope(cDspEnvelope& envelope, size_t samples)
{
    std::vector<float> values(samples);
    for (float& v : values)
        v = envelope.process();
    return values;
}

float db(float x)
{
    return 20.0f * std::log10(x);
}

// First index at which values fall to level (after the peak), -1 if never.
long fallsTo(const std::vector<float>& values, float level)
{
    const auto top = std::max_element(values.begin(), values.end());
    for (auto it = top; it != values.end(); ++it)
    {
        if (*it <= level)
            return static_cast<long>(it - values.begin());
    }
    return -1;
}
} // namespace

// The attack takes 9 ms to reach full level; the decay loses 100 dB over 1.47 s (slow) or
// 0.43 s (fast), then the envelope rests at 0 until the next trigger.
TEST(DspPercussionEnvelope, AttackAndDecayTakeTheirTimes)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        for (bool fast : { false, true })
        {
            ScopedEngineRate engineRate(rate);
            cDspPercussionEnvelope envelope;
            const float decaySeconds = fast ? 0.43f : 1.47f;
            const auto attack = static_cast<std::uint32_t>(rate * 0.009f);
            const auto decay = static_cast<std::uint32_t>(rate * decaySeconds);
            EXPECT_EQ(envelope.getAttack().getLength(), attack);
            envelope.setFastDecay(fast);
            EXPECT_EQ(envelope.getDecay().getLength(), decay);
            envelope.restart();
            EXPECT_EQ(envelope.getValue(), 0.0f);
            envelope.trigger();
            const std::vector<float> v = runEnvelope(envelope, attack + decay + 100);
            // 60 dB of the attack's distance are covered within its length.
            EXPECT_NEAR(db(1.0f - v[attack - 1]), -60.0f, 1.0f) << rate << " " << fast;
            EXPECT_EQ(envelope.getSectionIndex(), cDspPercussionEnvelope::kEnd);
            // -60 dB after 60 % of the decay length.
            const long sixty = fallsTo(v, 0.001f * v[attack]);
            EXPECT_NEAR(static_cast<double>(sixty - attack), 0.6 * decay, 0.02 * decay) << rate << " " << fast;
            EXPECT_EQ(v.back(), 0.0f);
            EXPECT_TRUE(allClean(v));
        }
    }
}

// A trigger during the decay restarts the attack from the current value, not from 0.
TEST(DspPercussionEnvelope, RetriggerRestartsTheAttackFromTheCurrentValue)
{
    ScopedEngineRate engineRate(48000.0f);
    cDspPercussionEnvelope envelope;
    envelope.restart();
    envelope.trigger();
    runEnvelope(envelope, 24000);
    ASSERT_EQ(envelope.getSectionIndex(), cDspPercussionEnvelope::kDecay);
    const float before = envelope.getValue();
    ASSERT_GT(before, 0.01f);
    envelope.trigger();
    EXPECT_EQ(envelope.getSectionIndex(), cDspPercussionEnvelope::kAttack);
    const float first = envelope.process();
    EXPECT_GT(first, before);
    EXPECT_LT(first, before + 0.1f);
    runEnvelope(envelope, 432);
    EXPECT_GT(envelope.getValue(), 0.998f);
}

// Switching the decay while it runs restarts its count with the new length.
TEST(DspPercussionEnvelope, DecaySwitchRestartsTheDecayCount)
{
    ScopedEngineRate engineRate(48000.0f);
    cDspPercussionEnvelope envelope;
    envelope.restart();
    envelope.trigger();
    runEnvelope(envelope, 432 + 10000);
    ASSERT_EQ(envelope.getDecay().getCounter(), 10000u);
    envelope.setFastDecay(true);
    EXPECT_EQ(envelope.getDecay().getCounter(), 0u);
    runEnvelope(envelope, static_cast<size_t>(48000 * 0.43f) + 1);
    EXPECT_EQ(envelope.getSectionIndex(), cDspPercussionEnvelope::kEnd);
}

// Sections are entered only as far as they are registered: the last one holds, and an index
// past them is refused.
TEST(DspPercussionEnvelope, SectionIndexStaysWithinTheRegisteredSections)
{
    cDspPercussionEnvelope envelope;
    ASSERT_EQ(envelope.getSectionCount(), 4);
    envelope.restart();
    float value = 0.5f;
    for (int i = 0; i < 10; ++i)
        envelope.nextSection(value);
    EXPECT_EQ(envelope.getSectionIndex(), 3);
    EXPECT_FALSE(envelope.enterSection(4));
    EXPECT_FALSE(envelope.enterSection(-1));
    EXPECT_EQ(envelope.getSectionIndex(), 3);
    EXPECT_EQ(envelope.process(), 0.0f);

    cDspEnvelope empty;
    EXPECT_FALSE(empty.enterSection(0));
    empty.nextSection(value);
    EXPECT_EQ(empty.process(), 0.0f);
    // No more than six sections are taken.
    cDspEnvelopeConstant sections[8];
    for (cDspEnvelopeConstant& s : sections)
        empty.addSection(&s);
    EXPECT_EQ(empty.getSectionCount(), cDspEnvelope::kMaxSections);
}

// A section of length 0 jumps to its target at its start and hands over at its first sample.
TEST(DspPercussionEnvelope, ZeroLengthSectionJumpsAndHandsOver)
{
    cDspEnvelope envelope;
    cDspEnvelopeConstant rest(0.0f);
    cDspEnvelopeExponetial jump;
    cDspEnvelopeConstant hold(0.25f);
    envelope.addSection(&rest);
    envelope.addSection(&jump);
    envelope.addSection(&hold);
    jump.setTarget(0.8f);
    jump.setLengthSamples(0);
    envelope.restart();
    ASSERT_TRUE(envelope.enterSection(1));
    EXPECT_EQ(envelope.getValue(), 0.8f);
    envelope.process();
    EXPECT_EQ(envelope.getSectionIndex(), 2);
    EXPECT_EQ(envelope.getValue(), 0.25f);
}

TEST(DspPercussionFilter, ModesProgramTheirFiltersOnlyOnAChange)
{
    ScopedEngineRate engineRate(48000.0f);
    cDspPercussionFilter filter;
    EXPECT_EQ(filter.getMode(), 1);
    filter.reset();
    // Soft: flat highs, gentle low cut. Normal: thin and dull (shelf -19.5 dB above 2 kHz).
    const float softHigh = gainDb([&] {
        std::vector<float> out;
        for (float x : sine(6000.0f, 48000.0f, 9600))
            out.push_back(filter.process(x));
        return out;
    }());
    filter.setMode(0);
    filter.reset();
    std::vector<float> out;
    for (float x : sine(6000.0f, 48000.0f, 9600))
        out.push_back(filter.process(x));
    // The broad shelf (q 0.4) reaches most of its -19.5 dB at 6 kHz.
    EXPECT_LT(gainDb(out) - softHigh, -14.0f);
    EXPECT_GT(gainDb(out) - softHigh, -19.5f);
    filter.reset();
    filter.setMode(0);
    std::vector<float> again;
    for (float x : sine(6000.0f, 48000.0f, 9600))
        again.push_back(filter.process(x));
    EXPECT_EQ(maxDiff(again, out), 0.0f) << "the same mode leaves the filters untouched";
}

TEST(DspOrganExpression, TargetsFollowModeValueAndMinimum)
{
    struct Case
    {
        int mode, value, minimum;
        float direct, filtered;
    };
    const Case cases[] = {
        { 0, 127, 26, 1.0000000f, 0.0f },      { 0, 0, 26, 0.0419121f, 0.0f },   { 0, 64, 0, 0.2539525f, 0.0f },
        { 0, 100, 50, 0.7502015f, 0.0f },      { 1, 127, 26, 1.0000000f, 0.0f }, { 1, 0, 26, 0.0f, 1.0f },
        { 1, 64, 52, 0.5059760f, 0.4940240f }, { 1, 127, 127, 1.0f, 0.0f },      { 1, 64, 10, 0.2162192f, 0.7837808f },
        { 1, 20, 10, 0.0f, 0.7159763f },       { 1, 13, 0, 0.0f, 0.25f },        { 1, 0, 0, 0.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        cDspOrganExpression expression;
        expression.setMode(c.mode);
        expression.setValue(c.value);
        expression.setMinimum(c.minimum);
        expression.update();
        EXPECT_NEAR(expression.getDirectTarget(), c.direct, 1e-6f) << c.mode << " " << c.value << " " << c.minimum;
        EXPECT_NEAR(expression.getFilteredTarget(), c.filtered, 1e-6f) << c.mode << " " << c.value << " " << c.minimum;
    }
}

// With the value falling below the knee the filtered path fades as (j / 26)², a fraction:
// the level goes down in steps, not at once.
TEST(DspOrganExpression, TonalFadeBelowTheKneeIsGradual)
{
    cDspOrganExpression expression;
    expression.setMode(1);
    expression.setMinimum(0);
    float previous = 0.0f;
    for (int value = 1; value < 26; ++value)
    {
        expression.setValue(value);
        expression.update();
        EXPECT_GE(expression.getFilteredTarget(), previous) << value;
        previous = expression.getFilteredTarget();
    }
    EXPECT_GT(previous, 0.8f);
}

// The tonal path keeps the lows and highs while the middle drops.
TEST(DspOrganExpression, FilteredPathKeepsLowsAndHighs)
{
    ScopedEngineRate engineRate(48000.0f);
    cDspOrganExpression expression;
    expression.setMode(1);
    expression.setMinimum(26);
    expression.setValue(0);
    expression.update();
    auto level = [&](float hz) {
        expression.reset();
        std::vector<float> out;
        for (float x : sine(hz, 48000.0f, 24000))
            out.push_back(expression.process(x));
        return gainDb(out);
    };
    const float middle = level(1000.0f);
    EXPECT_LT(middle, -15.0f);
    EXPECT_GT(level(40.0f) - middle, 8.0f);
    EXPECT_GT(level(15000.0f) - middle, 8.0f);
}

TEST(DspVolumeFilter, OnCutsByTheShelfAndTheScale)
{
    ScopedEngineRate engineRate(48000.0f);
    auto level = [](bool on, float hz) {
        cDspVolumeFilter filter;
        filter.setOn(on);
        filter.reset();
        std::vector<float> out;
        for (float x : sine(hz, 48000.0f, 24000))
            out.push_back(filter.process(x));
        return gainDb(out);
    };
    EXPECT_NEAR(level(false, 1000.0f), 0.0f, 0.05f);
    EXPECT_NEAR(level(true, 30.0f), 20.0f * std::log10(0.53703f), 0.5f);
    EXPECT_NEAR(level(true, 8000.0f), 20.0f * std::log10(0.53703f) - 5.6f, 0.5f);
}

TEST(DspOrganToneStages, FiniteAndFreeOfDenormalsOnSilenceFullScaleAndAfterReset)
{
    ScopedEngineRate engineRate(48000.0f);
    cDspPercussionFilter percussion;
    cDspOrganExpression expression;
    cDspVolumeFilter volume;
    expression.setMode(1);
    expression.setValue(60);
    expression.update();
    volume.setOn(true);
    percussion.reset();
    expression.reset();
    volume.reset();
    auto run = [&](const std::vector<float>& in) {
        std::vector<float> out;
        for (float x : in)
            out.push_back(volume.process(expression.process(percussion.process(x))));
        return out;
    };
    const std::vector<float> silence = run(std::vector<float>(9600, 0.0f));
    EXPECT_TRUE(allClean(silence));
    EXPECT_EQ(peak(silence), 0.0f);
    std::vector<float> full(48000, 1.0f);
    for (size_t i = 0; i < full.size(); i += 2)
        full[i] = -1.0f;
    EXPECT_TRUE(allClean(run(full)));
    {
        FlushDenormals flush;
        const std::vector<float> tail = run(std::vector<float>(480000, 0.0f));
        EXPECT_TRUE(allClean(tail));
        EXPECT_GT(peak(tail), 0.0f);
    }
    percussion.reset();
    expression.reset();
    volume.reset();
    EXPECT_TRUE(allClean(run(sine(300.0f, 48000.0f, 4800))));
}
