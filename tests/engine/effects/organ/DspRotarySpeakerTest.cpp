/*
 * Drives both rotary speaker models through their control updates and their audio path, and checks
 * rotor speeds, modulation depths and output. Speed tests advance only the control side with
 * updateBlock, record the speeds after each block and compare the landing block with a time turned
 * into blocks. Audio tests bring the rotors to a known speed first, then render samples with one
 * updateBlock per 64 and measure the result with the helpers from OrganSignals.h. The engine rate
 * is global state, so a test that sets it does so before it builds a speaker.
 */
#include "cDspRotarySpeaker3.h"
#include "cDspRotarySpeaker4.h"

#include "OrganSignals.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace
{
enum class Model
{
    k3,
    k4
};

// Returns a speaker that has been reset and has run one control block, so it stands on its slow
// speeds (0.612 horn, 0.568 bass) before a test calls a setter. The engine rate must be set before
// the call. The common base type lets the same test body run on both models.
std::unique_ptr<cDspRotarySpeakerCommon> makeSpeaker(Model model)
{
    std::unique_ptr<cDspRotarySpeakerCommon> speaker;
    if (model == Model::k3)
        speaker.reset(new cDspRotarySpeaker3());
    else
        speaker.reset(new cDspRotarySpeaker4());
    speaker->reset();
    speaker->updateBlock();
    return speaker;
}

const char* nameOf(Model model)
{
    return model == Model::k3 ? "model 3" : "model 4";
}

// Runs blocks and returns the horn and bass speeds after each.
struct SpeedTrace
{
    std::vector<float> horn;
    std::vector<float> bass;
};

// Entry i holds the speeds after block i + 1. No audio is processed, which keeps glides of several
// seconds cheap. The speaker keeps its state, so a second call continues where the first ended; 0
// blocks gives empty traces.
SpeedTrace runBlocks(cDspRotarySpeakerBase& speaker, int blocks)
{
    SpeedTrace trace;
    for (int b = 0; b < blocks; ++b)
    {
        speaker.updateBlock();
        trace.horn.push_back(speaker.getHornSpeed());
        trace.bass.push_back(speaker.getBassSpeed());
    }
    return trace;
}

// First block (1-based) after which the trace sits on target, -1 if never.
int arrival(const std::vector<float>& trace, float target)
{
    for (size_t i = 0; i < trace.size(); ++i)
    {
        // Exact comparison on purpose: a glide has to end on the target value itself, and a speed
        // that only comes close counts as not arrived.
        if (trace[i] == target)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

// Block-by-block moves towards the target, never past it, and then holds on it.
void expectMonotoneLanding(const std::vector<float>& trace, float from, float target, const std::string& what)
{
    // The sign folds rising and falling glides into one pair of checks: 0.612 to 6.849 gives +1,
    // 0.612 to 0 gives -1. The trace must not be empty, since its last entry is read at the end. A
    // failed ASSERT leaves only this helper, not the calling test.
    const float direction = target >= from ? 1.0f : -1.0f;
    float previous = from;
    for (size_t i = 0; i < trace.size(); ++i)
    {
        ASSERT_GE((trace[i] - previous) * direction, 0.0f) << what << " block " << i;
        ASSERT_LE((trace[i] - target) * direction, 0.0f) << what << " past the target at block " << i;
        previous = trace[i];
    }
    EXPECT_EQ(trace.back(), target) << what;
}

// One block is 64 samples and a part block is dropped: 1.5 s is exactly 1125 blocks at 48000 Hz,
// but 66150 / 64 = 1033.6 gives 1033 at 44100 Hz.
int blocksFor(float seconds, float rate)
{
    return static_cast<int>(seconds * rate * (1.0f / 64.0f));
}

// Control and audio run interleaved: updateBlock comes before samples 0, 64, 128 and so on. The
// count starts anew with each call, so a length that is no multiple of 64 makes the last block of
// that call a short one. The right channel is computed in any case and kept only if a vector is
// passed.
std::vector<float> renderLeft(cDspRotarySpeakerBase& speaker, const std::vector<float>& in,
                              std::vector<float>* right = nullptr)
{
    std::vector<float> left(in.size());
    if (right != nullptr)
        right->resize(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (i % 64 == 0)
            speaker.updateBlock();
        float r;
        speaker.process(&in[i], &left[i], &r);
        if (right != nullptr)
            (*right)[i] = r;
    }
    return left;
}
} // namespace

// The speed switch glides the horn and the bass with their own times and lands exactly,
// at both engine rates and for both models.
TEST(DspRotarySpeaker, SpeedGlidesTakeTheirTimesAndLandOnTarget)
{
    struct Case
    {
        const char* name;
        int fast;
        int stop;
        float hornTarget, bassTarget;
        float hornSeconds, bassSeconds;
    };
    // From slow: fast uses the accelerations, stop the stop (= deceleration) times.
    const Case cases[] = {
        { "fast", 1, 0, 6.849f, 6.452f, 1.5f, 6.0f },
        { "stop", 0, 1, 0.0f, 0.0f, 1.5f, 4.0f },
        { "stop wins over fast", 1, 1, 0.0f, 0.0f, 1.5f, 4.0f },
    };
    for (Model model : { Model::k3, Model::k4 })
    {
        for (float rate : { 44100.0f, 48000.0f })
        {
            // Lives for one pass of the rate loop, so the saved rate is back before the next one
            // is set. The speakers are built inside its scope.
            ScopedEngineRate engineRate(rate);
            for (const Case& c : cases)
            {
                const std::string what = std::string(nameOf(model)) + " " + c.name + " @" + std::to_string(rate);
                auto speaker = makeSpeaker(model);
                // All expected times count from the slow speed, so a different starting point
                // would make the arrival checks below meaningless.
                ASSERT_FLOAT_EQ(speaker->getHornSpeed(), 0.612f) << what;
                speaker->setStop(c.stop);
                speaker->setFast(c.fast);
                // Long enough for the bass, the slower rotor, plus 50 blocks in which it must
                // hold. At 48 kHz the fast case runs 4500 + 50 blocks, and the horn, there after
                // 1125, has to hold for the rest.
                const SpeedTrace trace = runBlocks(*speaker, blocksFor(c.bassSeconds, rate) + 50);
                EXPECT_EQ(arrival(trace.horn, c.hornTarget), blocksFor(c.hornSeconds, rate)) << what;
                EXPECT_EQ(arrival(trace.bass, c.bassTarget), blocksFor(c.bassSeconds, rate)) << what;
                expectMonotoneLanding(trace.horn, 0.612f, c.hornTarget, what + " horn");
                expectMonotoneLanding(trace.bass, 0.568f, c.bassTarget, what + " bass");
            }
        }
    }
}

TEST(DspRotarySpeaker, BackToSlowUsesTheDecelerationTimes)
{
    ScopedEngineRate engineRate(44100.0f);
    for (Model model : { Model::k3, Model::k4 })
    {
        auto speaker = makeSpeaker(model);
        speaker->setHornDecelTime(20); // 2.0 s
        speaker->setBassDecelTime(30); // 3.0 s
        speaker->setFast(1);
        // Both rotors must be at full speed before the switch goes back. The bass needs 6 s for
        // that, the horn only 1.5 s.
        runBlocks(*speaker, blocksFor(6.0f, 44100.0f) + 1);
        speaker->setFast(0);
        const SpeedTrace trace = runBlocks(*speaker, blocksFor(3.0f, 44100.0f) + 10);
        // The set times replace the defaults of 1.5 s and 4 s: 2.0 s is 1378 blocks at 44100 Hz
        // and 3.0 s is 2067.
        EXPECT_EQ(arrival(trace.horn, 0.612f), blocksFor(2.0f, 44100.0f)) << nameOf(model);
        EXPECT_EQ(arrival(trace.bass, 0.568f), blocksFor(3.0f, 44100.0f)) << nameOf(model);
        expectMonotoneLanding(trace.horn, 6.849f, 0.612f, nameOf(model));
    }
}

// However the switch is toggled, a speed stays between slow and fast and ends on the target.
TEST(DspRotarySpeaker, TogglingMidGlideNeverRunsPastATarget)
{
    ScopedEngineRate engineRate(48000.0f);
    // The fixed seed gives the same toggle pattern on every run. The generator is not restarted
    // per model, so the two models get different patterns.
    std::mt19937 random(7);
    for (Model model : { Model::k3, Model::k4 })
    {
        auto speaker = makeSpeaker(model);
        int fast = 0;
        for (int toggle = 0; toggle < 200; ++toggle)
        {
            fast = 1 - fast;
            speaker->setFast(fast);
            // 0 to 399 blocks are at most 0.53 s at 48 kHz, less than the 1.5 s of the horn glide,
            // so the switch flips again while the speeds still move. With 0 blocks two flips
            // follow each other with no update between them.
            const int blocks = static_cast<int>(random() % 400);
            const SpeedTrace trace = runBlocks(*speaker, blocks);
            for (size_t i = 0; i < trace.horn.size(); ++i)
            {
                ASSERT_GE(trace.horn[i], 0.612f) << nameOf(model);
                ASSERT_LE(trace.horn[i], 6.849f) << nameOf(model);
                ASSERT_GE(trace.bass[i], 0.568f) << nameOf(model);
                ASSERT_LE(trace.bass[i], 6.452f) << nameOf(model);
            }
        }
        // A restart begins at the current speed, with the new time.
        speaker->setFast(1);
        // 200 flips end on slow, so the switch to fast just above starts a new glide from wherever
        // the speeds stand. The 1000 blocks beyond the 6 s of the bass leave room to look back 500
        // entries and find the horn already on its target.
        const SpeedTrace trace = runBlocks(*speaker, blocksFor(6.0f, 48000.0f) + 1000);
        EXPECT_EQ(trace.horn.back(), 6.849f) << nameOf(model);
        EXPECT_EQ(trace.bass.back(), 6.452f) << nameOf(model);
        EXPECT_EQ(trace.horn[trace.horn.size() - 500], 6.849f) << nameOf(model) << " holds on the target";
    }
}

TEST(DspRotarySpeaker, SpeedSettersClampTheirRanges)
{
    // No rate is set in this test, so the block count for 0.2 s further down depends on the engine
    // standing at 48000 Hz.
    auto speaker = makeSpeaker(Model::k4);
    speaker->setHornSlowRpm(10);
    // The target getters are read without an updateBlock in between: they show the clamped setting
    // at once, not the gliding speed. They follow the switch, so the slow limits are checked
    // before setFast(1) and the fast ones after it. Speeds are set in rpm and read in revolutions
    // per second: 10 rpm is raised to 20, which reads as 0.333.
    EXPECT_NEAR(speaker->getHornTarget(), 20.0f / 60.0f, 1e-6f);
    speaker->setBassSlowRpm(200);
    EXPECT_NEAR(speaker->getBassTarget(), 100.0f / 60.0f, 1e-6f);
    speaker->setHornFastRpm(600);
    speaker->setBassFastRpm(100);
    speaker->setFast(1);
    EXPECT_NEAR(speaker->getHornTarget(), 500.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(speaker->getBassTarget(), 300.0f / 60.0f, 1e-6f);
    // Times: 1 tenth acts as 2 (0.2 s); the fast flag counts only as exactly 1.
    speaker->setFast(0);
    speaker->setHornAccelTime(1);
    speaker->setFast(1);
    const SpeedTrace trace = runBlocks(*speaker, 200);
    // 0.2 s is 9600 samples, or 150 blocks; an unclamped 0.1 s would arrive after 75.
    EXPECT_EQ(arrival(trace.horn, 500.0f / 60.0f), blocksFor(0.2f, 48000.0f));
    // Any value but 1 means slow, so 2 has to switch back from fast rather than count as true.
    speaker->setFast(2);
    EXPECT_EQ(speaker->getSpeedMode(), cDspRotarySpeakerCommon::kSlow);
}

// Model 4 glides its depths with the horn speed: at the last block of a 1.5 s glide at 48 kHz
// (1125 blocks) the horn level depth is 0.3 and both Doppler depths are 1 ms.
TEST(DspRotarySpeaker, Model4DepthsGlideWithTheSpeed)
{
    ScopedEngineRate engineRate(48000.0f);
    // Built directly, with the same reset and first update as makeSpeaker, because the depth
    // getters are called on the concrete type.
    cDspRotarySpeaker4 speaker;
    speaker.reset();
    speaker.updateBlock();
    EXPECT_FLOAT_EQ(speaker.getHornAmplitudeDepth(), 0.6f);
    EXPECT_FLOAT_EQ(speaker.getHornDopplerDepth(), 0.002f);
    speaker.setFast(1);
    // Blocks 1 to 1124 have to stay above the fast depth. The update after the loop is number
    // 1125, and depths and speed must reach their targets on that same block.
    for (int b = 1; b < 1125; ++b)
    {
        speaker.updateBlock();
        ASSERT_GT(speaker.getHornAmplitudeDepth(), 0.3f) << b;
    }
    speaker.updateBlock();
    EXPECT_EQ(speaker.getHornAmplitudeDepth(), 0.3f);
    EXPECT_EQ(speaker.getHornDopplerDepth(), 0.001f);
    EXPECT_EQ(speaker.getHornSpeed(), 6.849f);
    // The bass depth moves with the slower bass glide, so it is read only after a further 6 s.
    runBlocks(speaker, blocksFor(6.0f, 48000.0f));
    EXPECT_EQ(speaker.getBassDopplerDepth(), 0.001f);
    // Stop: back to the slow depths.
    speaker.setStop(1);
    // 4 s is the longer of the two stop times, so both rotors have come to rest. The depths return
    // to their slow values although the speed goes to 0 and not to the slow speed.
    runBlocks(speaker, blocksFor(4.0f, 48000.0f) + 1);
    EXPECT_EQ(speaker.getHornAmplitudeDepth(), 0.6f);
    EXPECT_EQ(speaker.getBassDopplerDepth(), 0.002f);
    EXPECT_EQ(speaker.getHornSpeed(), 0.0f);
}

// The level of a horn tone swings at the horn speed and its pitch too (Doppler); a bass tone
// swings at the bass speed. Measured once the rotors run fast.
TEST(DspRotarySpeaker, LevelAndPitchSwingAtTheRotorSpeeds)
{
    const float rate = 48000.0f;
    ScopedEngineRate engineRate(rate);
    struct Case
    {
        float toneHz;
        bool horn;
    };
    for (Model model : { Model::k3, Model::k4 })
    {
        for (const Case c : { Case { 3000.0f, true }, Case { 150.0f, false } })
        {
            const std::string what = std::string(nameOf(model)) + (c.horn ? " horn" : " bass");
            auto speaker = makeSpeaker(model);
            speaker->setRotaryOn(1);
            speaker->setHornFastRpm(360); // 6 Hz
            speaker->setBassFastRpm(330); // 5.5 Hz
            speaker->setHornAccelTime(2);
            speaker->setBassAccelTime(2);
            speaker->setFast(1);
            // 0.5 s is well over the 0.2 s glide set above, so the rotors turn at a constant speed
            // while the tone is measured. A speed still gliding would smear the repetition.
            runBlocks(*speaker, blocksFor(0.5f, rate));
            const float rotorHz = c.horn ? speaker->getHornSpeed() : speaker->getBassSpeed();
            ASSERT_FLOAT_EQ(rotorHz, c.horn ? 6.0f : 5.5f);

            const std::vector<float> in = sine(c.toneHz, rate, static_cast<size_t>(rate * 4.0f), 0.5f);
            const std::vector<float> left = renderLeft(*speaker, in);
            // Drops the first half second, so that the start of the tone and the switch to rotary
            // do not enter the measurement. 3.5 s remain, about 21 horn turns or 19 bass turns.
            const std::vector<float> steady(left.begin() + static_cast<long>(rate * 0.5f), left.end());
            // Level: the peak of every tone period; it repeats once per revolution.
            const size_t window = static_cast<size_t>(rate / c.toneHz) + 1;
            // The window is one tone period plus a sample, 17 at 3000 Hz and 321 at 150 Hz, so
            // each window holds a full period and its peak follows the level, not the waveform.
            const std::vector<float> level = envelope(steady, window);
            // Length of one turn counted in windows: 48000 / 6 / 17 = 470.6 for the horn and 48000
            // / 5.5 / 321 = 27.2 for the bass.
            const double revolution = rate / rotorHz / static_cast<double>(window);
            EXPECT_NEAR(static_cast<double>(repeatLag(level, revolution)), revolution, revolution * 0.03)
                << what << " level";
            // The lag search returns a best lag even for a series that hardly repeats, so the
            // strength of the repetition is checked as well.
            EXPECT_GT(correlation(level, static_cast<size_t>(revolution + 0.5)), 0.8) << what << " level";
            if (c.horn)
            {
                // Pitch: the length of every tone period; it too repeats once per revolution.
                const std::vector<float> pitch = periods(steady);
                // The pitch series has one entry per tone period, so a turn is 3000 / 6 = 500
                // entries.
                const double cycles = c.toneHz / rotorHz;
                EXPECT_NEAR(static_cast<double>(repeatLag(pitch, cycles)), cycles, cycles * 0.03) << what << " pitch";
                const auto [shortest, longest] = std::minmax_element(pitch.begin(), pitch.end());
                EXPECT_GT(*longest - *shortest, 0.05f) << what << " the pitch moves";
            }
        }
    }
}

TEST(DspRotarySpeaker, RotaryOffPassesTheInputOnceTheFadeHasSettled)
{
    const float rate = 44100.0f;
    ScopedEngineRate engineRate(rate);
    for (Model model : { Model::k3, Model::k4 })
    {
        auto speaker = makeSpeaker(model);
        speaker->setRotaryOn(1);
        const std::vector<float> in = sine(440.0f, rate, static_cast<size_t>(rate * 2.0f), 0.7f);
        std::vector<float> right;
        std::vector<float> left = renderLeft(*speaker, in, &right);
        // Shows that the effect really alters the sound; without this the bypass check below could
        // pass on a speaker that never did anything.
        EXPECT_GT(maxDiff(left, in), 0.05f) << nameOf(model) << " rotary on colours the sound";
        speaker->setRotaryOn(0);
        // The same speaker goes on with the same input. 2 s of 440 Hz are 880 whole cycles, so the
        // sine joins its own start without a jump.
        left = renderLeft(*speaker, in, &right);
        float worst = 0.0f;
        // Only the last half second counts, after the fade. The comparison is sample by sample on
        // both channels, so even a delay of one sample would fail.
        for (size_t i = static_cast<size_t>(rate * 1.5f); i < in.size(); ++i)
            worst = std::fmax(worst, std::fmax(std::fabs(left[i] - in[i]), std::fabs(right[i] - in[i])));
        EXPECT_LT(worst, 1e-4f) << nameOf(model);
    }
}

// A rotor at speed 0 holds its angle: after a stop the Doppler delay and level are constant,
// so a steady tone leaves with a steady level.
TEST(DspRotarySpeaker, StoppedRotorsHoldTheirAngle)
{
    const float rate = 48000.0f;
    ScopedEngineRate engineRate(rate);
    for (Model model : { Model::k3, Model::k4 })
    {
        auto speaker = makeSpeaker(model);
        speaker->setRotaryOn(1);
        speaker->setHornDecelTime(2);
        speaker->setBassDecelTime(2);
        speaker->setStop(1);
        // The stop uses the deceleration times, here 0.2 s or 150 blocks; 225 blocks are run.
        runBlocks(*speaker, blocksFor(0.3f, rate));
        ASSERT_EQ(speaker->getHornSpeed(), 0.0f);
        const std::vector<float> left = renderLeft(*speaker, sine(3000.0f, rate, 48000, 0.5f));
        // The first half second is left out. 64 samples are four whole periods of 3 kHz at 48 kHz,
        // so each window sees the same points of the wave and a steady tone gives equal peaks.
        const std::vector<float> e = envelope(std::vector<float>(left.begin() + 24000, left.end()), 64);
        const auto [low, high] = std::minmax_element(e.begin(), e.end());
        EXPECT_LT(*high - *low, 0.02f * *high) << nameOf(model);
        // The spread above is relative to the peak, so a tone that had almost vanished could still
        // pass; this asks for an audible one.
        EXPECT_GT(*high, 0.01f) << nameOf(model);
    }
}

TEST(DspRotarySpeaker, FiniteAndFreeOfDenormalsOnSilenceFullScaleAndAfterReset)
{
    const float rate = 48000.0f;
    ScopedEngineRate engineRate(rate);
    for (Model model : { Model::k3, Model::k4 })
    {
        // Covers the bypassed and the active path, each with the rotors speeding up during the
        // silence.
        for (int on : { 0, 1 })
        {
            auto speaker = makeSpeaker(model);
            speaker->setRotaryOn(on);
            speaker->setFast(1);
            std::vector<float> right;
            std::vector<float> silence(static_cast<size_t>(rate * 2.0f), 0.0f);
            EXPECT_TRUE(allClean(renderLeft(*speaker, silence, &right))) << nameOf(model);
            EXPECT_TRUE(allClean(right));
            std::vector<float> full(static_cast<size_t>(rate), 1.0f);
            for (size_t i = 0; i < full.size(); i += 2)
                full[i] = -1.0f; // full scale at the Nyquist frequency, then DC below
            std::fill(full.begin() + static_cast<long>(full.size() / 2), full.end(), 1.0f);
            const std::vector<float> loud = renderLeft(*speaker, full, &right);
            EXPECT_TRUE(allClean(loud) && allClean(right)) << nameOf(model);
            // A generous bound that catches a filter running away, not a limit on the normal
            // level.
            EXPECT_LT(peak(loud), 8.0f) << nameOf(model);
            {
                // The tail after full scale decays to silence, run as the processor runs
                // the engine: the shared filters' states rely on flush-to-zero.
                FlushDenormals flush;
                // Flush-to-zero holds for this scope only; the renders before and after it are
                // checked without that help.
                const std::vector<float> tail =
                    renderLeft(*speaker, std::vector<float>(static_cast<size_t>(rate * 20.0f)), &right);
                EXPECT_TRUE(allClean(tail) && allClean(right)) << nameOf(model) << " on " << on;
                if (on == 1)
                {
                    EXPECT_GT(peak(tail), 0.0f) << nameOf(model) << " the tail ran";
                }
                // The last 0.1 s of the 20 s has to be practically zero, so no state may ring on
                // or settle on an offset.
                EXPECT_LT(peak(std::vector<float>(tail.end() - 4800, tail.end())), 1e-30f) << nameOf(model);
            }
            // The speaker is reused after loud input and a long tail, so reset has to leave it fit
            // for normal sound.
            speaker->reset();
            EXPECT_TRUE(allClean(renderLeft(*speaker, sine(200.0f, rate, 9600), &right))) << nameOf(model);
        }
    }
}
