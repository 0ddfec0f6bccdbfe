/*
 * Drives the voice envelopes one control step at a time and checks the stage index and value after
 * each step. setUp() writes the lengths, targets and levels into an ADSR envelope, start() enters
 * the first stage, and run() then steps it and records what came out. An envelope keeps its
 * position between run() calls, so a test can call jumpToStage() between two runs and go on from
 * the value reached. A stage of length n takes n steps plus one handover step that repeats the
 * last value, while a stage of length 0 takes no step at all.
 */
#include "cDspVoiceEnvADSR.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Length for a stage that must be left by jumpToStage() and not by running out, or that is the
// last one.
constexpr std::uint32_t kInfinite = cDspVoiceEnvBase::kInfinite;

// Filled by position in the tests: { 2, 4, 1, 3, 0.5f, 1, 2 } is delay 2, attack 4, hold 1, decay
// 3, sustain level 0.5, pre-release 1 and release 2 steps.
struct EnvelopeSteps
{
    std::uint32_t delay;
    std::uint32_t attack;
    std::uint32_t hold;
    std::uint32_t decay;
    // Becomes the target of the decay. The sustain stage gets no level of its own and holds
    // whatever the decay has reached.
    float sustainLevel;
    std::uint32_t preRelease;
    std::uint32_t release;
};

// The stage values a synth voice writes at note-on, with lengths in control steps.
void setUp(cDspVoiceEnvADSR& env, const EnvelopeSteps& s)
{
    env.getDelayStage().setLength(s.delay);
    env.getAttackStage().setLength(s.attack);
    env.getAttackStage().setTarget(1.0f);
    env.getHoldStage().setLength(s.hold);
    env.getDecayStage().setRange(100.0f);
    env.getDecayStage().setSteps(s.decay);
    env.getDecayStage().setTarget(s.sustainLevel);
    env.getSustainStage().setLength(kInfinite);
    env.getPreReleaseStage().setLength(s.preRelease);
    env.getReleaseStage().setRange(100.0f);
    env.getReleaseStage().setSteps(s.release);
    env.getReleaseStage().setTarget(0.0f);
    env.getEndStage().setFixedValue(0.0f);
    env.getEndStage().setLength(kInfinite);
}

// The index is read after the step, so a handover step already carries the number of the stage it
// enters.
struct Step
{
    int stage;
    float value;
};

// Entry 0 is the result of the first step made here; the value left by start() or jumpToStage() is
// not recorded.
std::vector<Step> run(cDspVoiceEnvelope& env, int steps)
{
    std::vector<Step> out;
    for (int i = 0; i < steps; ++i)
    {
        const float value = env.step();
        out.push_back({ env.getCurrentStageIndex(), value });
    }
    return out;
}

TEST(VoiceEnvelope, StagesRunTheirLengthsAndHandOverInAStepOfTheirOwn)
{
    cDspVoiceEnvADSR env;
    setUp(env, { 2, 4, 1, 3, 0.5f, 1, 2 });
    env.start();
    EXPECT_EQ(env.getCurrentStageIndex(), cDspVoiceEnvADSR::kDelay);
    EXPECT_EQ(env.getValue(), 0.0f);

    // The decay covers the share c of the remaining distance in each step. It ends by its count
    // and not on its target, so d3 is still above 0.5 and is what sustain has to hold.
    const float c = env.getDecayStage().getCoefficient();
    const float d1 = 1.0f + (0.5f - 1.0f) * c;
    const float d2 = d1 + (0.5f - d1) * c;
    const float d3 = d2 + (0.5f - d2) * c;
    const std::vector<Step> expected = {
        { 0, 0.0f },  { 0, 0.0f },                            // delay: 2 steps
        { 1, 0.0f },                                          // handover: value unchanged
        { 1, 0.25f }, { 1, 0.5f }, { 1, 0.75f }, { 1, 1.0f }, // attack: 4 steps of 0.25
        { 2, 1.0f },  { 2, 1.0f },                            // handover, hold 1 step
        { 3, 1.0f },  { 3, d1 },   { 3, d2 },    { 3, d3 },   // handover, decay 3 steps
        { 4, d3 },    { 4, d3 },   { 4, d3 },                 // handover, sustain holds
    };
    const std::vector<Step> got = run(env, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(got[i].stage, expected[i].stage) << "step " << i + 1;
        EXPECT_FLOAT_EQ(got[i].value, expected[i].value) << "step " << i + 1;
    }

    // Release: pre-release 1 step, release 2 steps, then the end stage holds 0 for ever.
    env.jumpToStage(cDspVoiceEnvADSR::kPreRelease);
    // With a target of 0 the same recursion shortens to v - v * r.
    const float r = env.getReleaseStage().getCoefficient();
    const float r1 = d3 - d3 * r;
    const float r2 = r1 - r1 * r;
    // The handover into the end stage still gives r2; the fixed 0 of that stage appears one step
    // later.
    const std::vector<Step> release = {
        { 5, d3 }, { 6, d3 }, { 6, r1 }, { 6, r2 }, { 7, r2 }, { 7, 0.0f }, { 7, 0.0f },
    };
    const std::vector<Step> gotRelease = run(env, static_cast<int>(release.size()));
    for (size_t i = 0; i < release.size(); ++i)
    {
        EXPECT_EQ(gotRelease[i].stage, release[i].stage) << "release step " << i + 1;
        EXPECT_FLOAT_EQ(gotRelease[i].value, release[i].value) << "release step " << i + 1;
    }
    const std::vector<Step> forever = run(env, 1000);
    EXPECT_EQ(forever.back().stage, cDspVoiceEnvADSR::kEnd);
    EXPECT_EQ(forever.back().value, 0.0f);
}

TEST(VoiceEnvelope, ZeroLengthStagesPassWithinTheSameStep)
{
    // Attack 0: 1.0 at once and the decay already running at start.
    {
        // The attack target has to be taken over within start() itself, before any step is made.
        cDspVoiceEnvADSR env;
        setUp(env, { 0, 0, 0, 10, 0.5f, 0, 10 });
        env.start();
        EXPECT_EQ(env.getCurrentStageIndex(), cDspVoiceEnvADSR::kDecay);
        EXPECT_EQ(env.getValue(), 1.0f);
        EXPECT_LT(env.step(), 1.0f);
    }
    // A delay running out enters a zero attack and a zero hold in one step.
    {
        cDspVoiceEnvADSR env;
        setUp(env, { 3, 0, 0, 10, 0.5f, 0, 10 });
        env.start();
        // Three steps use up the delay but do not leave it. The fourth is its handover, which
        // passes through attack and hold and lands in the decay with the attack target 1.0.
        run(env, 3);
        EXPECT_EQ(env.getCurrentStageIndex(), cDspVoiceEnvADSR::kDelay);
        EXPECT_EQ(env.step(), 1.0f);
        EXPECT_EQ(env.getCurrentStageIndex(), cDspVoiceEnvADSR::kDecay);
    }
    // A zero pre-release goes straight into the release; a zero release straight to the end.
    {
        cDspVoiceEnvADSR env;
        setUp(env, { 0, 0, 0, 10, 0.5f, 0, 10 });
        env.start();
        env.jumpToStage(cDspVoiceEnvADSR::kPreRelease);
        EXPECT_EQ(env.getCurrentStageIndex(), cDspVoiceEnvADSR::kRelease);

        // Rewrites the stages while the envelope is in its release, then jumps back. With both
        // lengths 0 the jump alone reaches the end stage and its value 0.
        setUp(env, { 0, 0, 0, 10, 0.5f, 0, 0 });
        env.jumpToStage(cDspVoiceEnvADSR::kPreRelease);
        EXPECT_EQ(env.getCurrentStageIndex(), cDspVoiceEnvADSR::kEnd);
        EXPECT_EQ(env.getValue(), 0.0f);
    }
}

TEST(VoiceEnvelope, LinearStageEndsOnItsTargetFromWhereItWasEntered)
{
    // The decay here is linear: its step is worked out on entry as (target - value) / length, so
    // (1.0 - 0.3) / 7 = 0.1. Taking the distance from 0 or from a full attack would miss the
    // target.
    cDspVoiceModEnvADSR env;
    env.getDelayStage().setLength(0);
    env.getAttackStage().setLength(3);
    env.getAttackStage().setTarget(0.3f);
    env.getHoldStage().setLength(0);
    env.getDecayStage().setLength(7);
    env.getDecayStage().setTarget(1.0f);
    env.getSustainStage().setLength(kInfinite);
    env.start();
    run(env, 4); // attack to 0.3, then the handover into the decay
    EXPECT_EQ(env.getCurrentStageIndex(), cDspVoiceModEnvADSR::kDecay);
    EXPECT_FLOAT_EQ(env.getValue(), 0.3f);
    EXPECT_FLOAT_EQ(env.getDecayStage().getStep(), 0.1f);
    // The seventh step lands on 1.0 with the decay still current; the next step hands over to
    // sustain.
    run(env, 7);
    EXPECT_FLOAT_EQ(env.getValue(), 1.0f);
    env.step();
    EXPECT_EQ(env.getCurrentStageIndex(), cDspVoiceModEnvADSR::kSustain);
}

TEST(VoiceEnvelope, ExponentialDecayOver100StepsFalls94Point7Decibels)
{
    cDspVoiceEnvADSR env;
    setUp(env, { 0, 0, 0, 100, 0.5f, 0, 10 });
    // Each step leaves 1 - 0.10324 = 0.89676 of the distance. After 100 steps that is about
    // 1.85e-5 of it, and of the 0.5 between peak and sustain level 9.3e-6 remains.
    EXPECT_NEAR(env.getDecayStage().getCoefficient(), 0.10324f, 1e-5f);
    env.start();
    run(env, 100);
    EXPECT_EQ(env.getCurrentStageIndex(), cDspVoiceEnvADSR::kDecay);
    const float end = env.getValue();
    // Floats just above 0.5 lie about 6e-8 apart, so rounding over 100 steps shows in so small a
    // remainder; the tolerances allow for it.
    EXPECT_NEAR(end - 0.5f, 9.3e-6f, 0.4e-6f);
    EXPECT_NEAR(20.0 * std::log10((end - 0.5) / 0.5), -94.7, 0.3);
    const std::vector<Step> held = run(env, 50);
    EXPECT_EQ(held.back().stage, cDspVoiceEnvADSR::kSustain);
    EXPECT_EQ(held.back().value, end);
}

TEST(VoiceEnvelope, ReleaseDuringAttackStartsFromTheAttackValue)
{
    cDspVoiceEnvADSR env;
    setUp(env, { 0, 10, 0, 10, 0.5f, 0, 5 });
    env.start();
    // With a delay of 0 the attack runs from the first step, so four of its ten steps give 4 * 0.1
    // = 0.4.
    run(env, 4);
    EXPECT_FLOAT_EQ(env.getValue(), 0.4f);
    env.jumpToStage(cDspVoiceEnvADSR::kPreRelease);
    EXPECT_EQ(env.getCurrentStageIndex(), cDspVoiceEnvADSR::kRelease);
    const float r = env.getReleaseStage().getCoefficient();
    // The first release step scales the 0.4 reached, not the attack peak or the sustain level.
    EXPECT_FLOAT_EQ(env.step(), 0.4f * (1.0f - r));
}

TEST(VoiceEnvelope, ModulationEnvelopeEndHoldsItsReleaseLevel)
{
    cDspVoiceModEnvADSR env;
    // Delay and hold keep their initial settings, which must pass at once for start() to arrive at
    // 0.8.
    env.getAttackStage().setLength(0);
    env.getAttackStage().setTarget(1.0f);
    env.getDecayStage().setLength(0);
    env.getDecayStage().setTarget(0.8f);
    env.getSustainStage().setLength(kInfinite);
    env.getReleaseStage().setLength(4);
    env.getReleaseStage().setTarget(0.2f);
    // Equal to the release target, so the level does not jump once the end stage applies its fixed
    // value.
    env.getEndStage().setFixedValue(0.2f);
    env.getEndStage().setLength(kInfinite);
    env.start();
    EXPECT_FLOAT_EQ(env.getValue(), 0.8f);
    env.jumpToStage(cDspVoiceModEnvADSR::kRelease);
    const std::vector<Step> steps = run(env, 500);
    // Four steps of (0.2 - 0.8) / 4 = -0.15 end on 0.2 at index 3; index 4 is the handover.
    EXPECT_FLOAT_EQ(steps[3].value, 0.2f);
    EXPECT_EQ(steps[4].stage, cDspVoiceModEnvADSR::kEnd);
    EXPECT_EQ(steps.back().stage, cDspVoiceModEnvADSR::kEnd);
    EXPECT_FLOAT_EQ(steps.back().value, 0.2f);
}

TEST(VoiceEnvelope, PortamentoGlidesFromOneToZeroAfterItsHold)
{
    cDspVoicePortEnvADSR env;
    env.getHoldStage().setFixedValue(1.0f);
    env.getHoldStage().setLength(2);
    env.getGlideStage().setLength(4);
    env.getGlideStage().setTarget(0.0f);
    env.getRestStage().setFixedValue(0.0f);
    env.getRestStage().setLength(kInfinite);
    env.start();
    const std::vector<Step> steps = run(env, 10);
    // Two hold steps and the handover at 1.0, four glide steps of 0.25 down to 0, then the
    // handover and the rest stage at 0.
    const float expected[] = { 1.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(steps[static_cast<std::size_t>(i)].value, expected[i]) << "step " << i + 1;
    EXPECT_EQ(steps.back().stage, cDspVoicePortEnvADSR::kRest);
}

TEST(VoiceEnvelope, StartRestartsFromZeroAtTheFirstStage)
{
    cDspVoiceEnvADSR env;
    setUp(env, { 5, 10, 0, 10, 0.5f, 0, 5 });
    env.start();
    // Five delay steps, one handover and six attack steps of 0.1 bring the value to about 0.6.
    run(env, 12);
    EXPECT_GT(env.getValue(), 0.0f);
    env.start();
    EXPECT_EQ(env.getCurrentStageIndex(), cDspVoiceEnvADSR::kDelay);
    EXPECT_EQ(env.getValue(), 0.0f);
    // A counter left over from the first run would shorten the delay of the next note.
    EXPECT_EQ(env.getDelayStage().getCounter(), 0u);
}

TEST(VoiceEnvelope, SampleRateReachesEveryStage)
{
    cDspVoiceEnvADSR env;
    env.setSampleRate(750.0f);
    EXPECT_EQ(env.getSampleRate(), 750.0f);
    EXPECT_EQ(env.getHalfSampleRate(), 375.0f);
    EXPECT_EQ(env.getAttackStage().getSampleRate(), 750.0f);
    EXPECT_EQ(env.getEndStage().getSampleRate(), 750.0f);
    EXPECT_EQ(env.getStageCount(), 8);
    // Indices count from 0, so the release is stage 6 of the 8 and the end stage 7.
    EXPECT_EQ(env.getReleaseStage().getIndex(), cDspVoiceEnvADSR::kRelease);
}
} // namespace
