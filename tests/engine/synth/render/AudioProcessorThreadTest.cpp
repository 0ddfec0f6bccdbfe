/*
 * Renders whole blocks on the test thread and checks the samples, job counts, log lines and
 * ownership that result. Calls such as addVoice, releaseEffect and setParameter queue a message,
 * commit hands the queued ones over, and the next process applies them before it renders. Two
 * probes feed the engine: a voice that writes a constant into the main lines and an effect unit
 * that records its calls and can send into the reverb. With a voice of 1.0 the output equals the
 * master gain, so samples can be compared exactly. An effect unit belongs to the engine once its
 * add is queued, while voices stay with the test.
 */
#include "cAudioProcessorThread.h"

#include "EngineRateGuard.h"
#include "support/CapturedLog.h"
#include "cDspEffectReverb.h"
#include "cDspVoice.h"
#include "cLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// One stereo block of output. Both checks compare with == on purpose: silence here means exact
// zeros, so a tiny leftover from a filter or a gain ramp counts as a failure.
struct Block
{
    std::array<float, kDspBlockSize> left;
    std::array<float, kDspBlockSize> right;

    bool isSilent() const
    {
        return std::all_of(left.begin(), left.end(), [](float x) { return x == 0.0f; }) &&
               std::all_of(right.begin(), right.end(), [](float x) { return x == 0.0f; });
    }
    bool isConstant(float value) const
    {
        return std::all_of(left.begin(), left.end(), [=](float x) { return x == value; }) &&
               std::all_of(right.begin(), right.end(), [=](float x) { return x == value; });
    }
};

// Built and started as the processor does: the calling thread runs every job.
std::unique_ptr<cAudioProcessorThread> makeEngine()
{
    auto engine = std::make_unique<cAudioProcessorThread>();
    // Set before the workers start, so the pool already knows that the calling thread takes part.
    engine->setMasterParticipates(true);
    engine->startWorkers();
    return engine;
}

Block render(cAudioProcessorThread& engine)
{
    Block block;
    block.left.fill(123.0f); // overwritten, never added to
    block.right.fill(123.0f);
    float* outputs[2] = { block.left.data(), block.right.data() };
    // A failed process does not end the test here. The block is still returned, and if nothing was
    // written it holds 123, which then fails the silence or constant check of the caller as well.
    EXPECT_EQ(engine.process(outputs), 0);
    return block;
}

bool hasLine(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A voice that writes a constant into the main lines and stops at its release.
class ConstantVoice : public cDspVoice
{
public:
    // Places 0 and 1 of the bus name the two main output lines. process looks its lines up through
    // the same places, so the voice itself never deals in line numbers after this.
    explicit ConstantVoice(float value = 1.0f) : m_value(value)
    {
        cDspBusLine bus;
        bus.setLine(0, cAudioProcessorThread::kLineMainLeft);
        bus.setLine(1, cAudioProcessorThread::kLineMainRight);
        setBusLine(bus);
    }

    // Returns 0 to go on and 1 when finished. The releasing block counts in m_blocks too but
    // writes nothing, so a released voice falls silent in the very block that handles its release,
    // and the engine can drop the job after it.
    int process(int thread) override
    {
        ++m_blocks;
        if (m_releasePending)
        {
            m_releasePending = false;
            ++m_releases;
            m_finished = true;
            return 1;
        }
        for (int place = 0; place < 2; ++place)
        {
            // Samples are added to the thread's block, not assigned, because several voices may
            // share a line on one thread: 0.25 from one and 0.5 from the next leave 0.75.
            // Assigning would keep just the last voice.
            float* samples = m_mixerBuffer->getThreadBlock(m_busLine[place], thread, 0)->beginWrite();
            for (int i = 0; i < kDspBlockSize; ++i)
                samples[i] += m_value;
        }
        return 0;
    }

    float m_value;
    int m_blocks = 0;
    int m_releases = 0;
};

// An effect unit like an instrument's host: two own lines, sends on request.
class SendingEffect : public cDspEffect
{
public:
    // The flag behind deleted is set by the destructor, so it has to outlive the unit. With
    // takesLines false the unit acts as one that got no mixer lines.
    explicit SendingEffect(bool* deleted = nullptr, bool takesLines = true)
        : m_deleted(deleted), m_takesLines(takesLines)
    {
        setName("Probe");
    }
    // Gives the lines back to the allocator they came from. A unit that was never wired has no
    // allocator, and one that took no lines still holds -1 in both places, so neither case
    // releases anything. The flag is written last, after the lines are back.
    ~SendingEffect() override
    {
        if (m_mixerLine != nullptr)
        {
            for (int line : m_lines)
            {
                if (line >= 0)
                    m_mixerLine->releaseLine(line);
            }
        }
        if (m_deleted != nullptr)
            *m_deleted = true;
    }

    void allocateLines(const cDspBusLine& bus) override
    {
        // Recorded before the early return, so the bus passed in can be checked even for a unit
        // that takes no lines.
        m_allocateBus = bus;
        if (!m_takesLines)
            return;
        cDspBusLine lines;
        for (int place = 0; place < 2; ++place)
        {
            m_lines[place] = m_mixerLine->allocateLine();
            lines.setLine(place, m_lines[place]);
        }
        // The same two lines serve as source buses and as input bus: what is written to the unit's
        // own lines is what its render receives as inputs.
        setSourceBuses(lines);
        setInputBus(lines);
    }
    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override
    {
        ++m_renders;
        for (int place = 0; place < 2; ++place)
            inputs[place]->takeRead();
        if (m_sendNext > 0.0f)
        {
            fillFloatBlock(outputs[2]->beginWrite(), m_sendNext, kDspBlockSize);
            m_sendNext = 0.0f;
        }
    }
    void reset() override { ++m_resets; }
    void setParameter(int id, int value) override
    {
        m_lastId = id;
        m_lastValue = value;
    }

    bool* m_deleted;
    bool m_takesLines;
    int m_lines[2] = { -1, -1 };
    cDspBusLine m_allocateBus;
    float m_sendNext = 0.0f;
    int m_renders = 0;
    int m_resets = 0;
    int m_lastId = 0;
    int m_lastValue = 0;
};

class AudioProcessorThreadTest : public testing::Test
{
protected:
    // Voices outlive the renderer, as the voice factory's do.
    ConstantVoice& newVoice(float value = 1.0f)
    {
        // Each voice sits in its own allocation, so references handed out earlier and pointers
        // held by the engine stay valid when the vector grows.
        m_voices.push_back(std::make_unique<ConstantVoice>(value));
        return *m_voices.back();
    }

    // Declared before the engine because members are destroyed in reverse order: the engine goes
    // first, and its teardown still resets the job index of voices it holds.
    std::vector<std::unique_ptr<ConstantVoice>> m_voices;
    std::unique_ptr<cAudioProcessorThread> m_engine = makeEngine();
};
} // namespace

TEST_F(AudioProcessorThreadTest, FreshEngineRendersExactSilenceWithOnlyItsReverb)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(render(*m_engine).isSilent());
    // The single job is the master reverb, which is listed from construction on. It renders in
    // each block, yet the voice frame counter stays at 0 because that counts blocks with voices,
    // not blocks rendered.
    EXPECT_EQ(m_engine->getEffectsJobCount(), 1);
    EXPECT_EQ(m_engine->getPolyphonyJobCount(), 0);
    EXPECT_EQ(m_engine->getVoiceFrameCounter(), 0u);
    // A measured share of the block's time: its size is the benchmarks' business.
    EXPECT_GE(m_engine->getCpuLoad(), 0.0);
    EXPECT_TRUE(std::isfinite(m_engine->getCpuLoad()));
    EXPECT_EQ(m_engine->getBlockSize(), 64);
    EXPECT_DOUBLE_EQ(m_engine->getSampleRate(), 48000.0);
    EXPECT_FLOAT_EQ(m_engine->getMasterVolume(), 1.0f);
}

TEST(AudioProcessorThread, ConstructionTakesLinesZeroToEightAndListsTheReverb)
{
    // Capturing has to begin before the engine exists, as the expected lines are written while it
    // is built. Level 1 collects the INFO lines; other tests use 3 for the ERROR lines.
    CapturedLog log({ 1 });
    auto engine = makeEngine();
    const Lines lines = log.lines();
    for (int line = 0; line < cAudioProcessorThread::kFixedLines; ++line)
        EXPECT_TRUE(hasLine(lines, "INFO Allocate new DSP mixer line: " + std::to_string(line))) << line;
    EXPECT_TRUE(hasLine(lines, "INFO Effects-add: 1"));
    EXPECT_EQ(engine->getMasterReverb()->getName(), "Reverb");

    struct Bus
    {
        int bus, left, right, third;
    };
    for (const Bus b :
         { Bus { 0, 0, 1, 2 }, Bus { 1, 0, 1, 5 }, Bus { 2, 8, 5, 5 }, Bus { 3, 0, 1, 5 }, Bus { 4, 6, 7, 5 } })
    {
        const cDspBusLine& bus = engine->getBusLine(b.bus);
        EXPECT_EQ(bus[0], b.left) << b.bus;
        EXPECT_EQ(bus[1], b.right) << b.bus;
        EXPECT_EQ(bus[2], b.third) << b.bus;
        // Places past the third are unused and have to read -1, the value for no line.
        for (int place = 3; place < cDspBusLine::kSize; ++place)
            EXPECT_EQ(bus[place], -1) << b.bus;
    }
}

TEST(AudioProcessorThread, RefusesMissingOutputsAndOtherBlockSizes)
{
    auto engine = makeEngine();
    float left[kDspBlockSize];
    float* onlyLeft[2] = { left, nullptr };
    // Both channels may share one buffer here because just the return code is looked at. The four
    // calls cover no array, an array without a right channel, a wrong size of 32, and the valid
    // size of 64.
    float* both[2] = { left, left };
    EXPECT_EQ(engine->process(nullptr), -1);
    EXPECT_EQ(engine->process(onlyLeft), -1);
    EXPECT_EQ(engine->process(both, 32), -1);
    EXPECT_EQ(engine->process(both, 64), 0);
}

TEST_F(AudioProcessorThreadTest, VoiceIsSilentUntilCommitThenSoundsFromTheNextBlock)
{
    ConstantVoice& voice = newVoice();
    // addVoice hands over the mixer buffer at once, but the voice is not processed until the
    // message is committed and a block begins. The block in between proves it: silent output and
    // m_blocks still 0.
    ASSERT_EQ(m_engine->addVoice(&voice), 0);
    EXPECT_EQ(voice.getMixerBuffer(), m_engine->getMixerBuffer());
    EXPECT_TRUE(render(*m_engine).isSilent());
    EXPECT_EQ(voice.m_blocks, 0);

    EXPECT_EQ(m_engine->commit(), 1u);
    EXPECT_EQ(m_engine->getPolyphonyJobCount(), 0) << "not before the next block";
    EXPECT_TRUE(render(*m_engine).isConstant(1.0f));
    EXPECT_EQ(m_engine->getPolyphonyJobCount(), 1);
    EXPECT_TRUE(render(*m_engine).isConstant(1.0f));
    // Two blocks of 64 frames had a voice in them. The silent block before the commit is not
    // counted, otherwise this would be 192.
    EXPECT_EQ(m_engine->getVoiceFrameCounter(), 128u);

    // Removal, unlike release, gives the voice no last block. The next render drops the job before
    // it sounds, sets its index back to -1 and returns the frame counter to 0.
    m_engine->removeVoice(&voice);
    m_engine->commit();
    EXPECT_TRUE(render(*m_engine).isSilent());
    EXPECT_EQ(m_engine->getPolyphonyJobCount(), 0);
    EXPECT_EQ(voice.getJobIndex(), -1);
    EXPECT_EQ(m_engine->getVoiceFrameCounter(), 0u);
}

TEST_F(AudioProcessorThreadTest, VoicesOnTheSameLinesSum)
{
    // 0.25, 0.5 and their sum 0.75 are exact in binary floating point, so the exact comparison
    // holds without a tolerance.
    ConstantVoice& a = newVoice(0.25f);
    ConstantVoice& b = newVoice(0.5f);
    m_engine->addVoice(&a);
    m_engine->addVoice(&b);
    m_engine->commit();
    EXPECT_TRUE(render(*m_engine).isConstant(0.75f));
}

TEST_F(AudioProcessorThreadTest, VoiceAddedAndReleasedInOneDrainNeverSounds)
{
    ConstantVoice& voice = newVoice();
    m_engine->addVoice(&voice);
    m_engine->releaseVoice(&voice);
    m_engine->commit();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(render(*m_engine).isSilent());
    EXPECT_EQ(voice.m_blocks, 0);
    // Finished without process having run once: the release was applied to a voice that had not
    // started, so it never became a job. Waiting for its next block instead would leave it
    // unfinished.
    EXPECT_TRUE(voice.isFinished());
    EXPECT_EQ(m_engine->getPolyphonyJobCount(), 0);
}

TEST_F(AudioProcessorThreadTest, ReleaseOfARenderingVoiceActsAtItsNextBlock)
{
    ConstantVoice& voice = newVoice();
    m_engine->addVoice(&voice);
    m_engine->commit();
    render(*m_engine);

    m_engine->releaseVoice(&voice);
    EXPECT_FALSE(voice.isReleasePending()) << "queued, not applied";
    m_engine->commit();
    // The whole release happens in this one block: the pending flag is set from the queue, process
    // sees it and returns 1, and the job is gone when the block ends.
    EXPECT_TRUE(render(*m_engine).isSilent());
    EXPECT_EQ(voice.m_releases, 1);
    EXPECT_EQ(m_engine->getPolyphonyJobCount(), 0);

    // Releases that arrive too late or carry a null pointer are logged and dropped. The lines are
    // compared as a whole list, so their order matters and an extra error would fail too.
    CapturedLog log({ 3 });
    m_engine->releaseVoice(&voice);
    m_engine->releaseVoice(nullptr);
    m_engine->commit();
    render(*m_engine);
    EXPECT_EQ(log.lines(),
              (Lines { "ERROR Release voice already finished.", "ERROR Release voice with null pointer." }));
}

TEST_F(AudioProcessorThreadTest, MasterVolumeIsClampedToZeroToTwo)
{
    struct Case
    {
        float gain;
        float stored;
    };
    // NaN is the case to watch when changing the clamp: it compares false with both bounds, so a
    // plain min and max clamp can let it through, and it would then spread into the output. It has
    // to be stored as 0, while infinity ends at the upper bound 2.
    const Case cases[] = {
        { 3.0f, 2.0f },
        { -1.0f, 0.0f },
        { 1.5f, 1.5f },
        { 0.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 2.0f },
    };
    for (const Case& c : cases)
    {
        m_engine->setMasterVolume(c.gain);
        // Read back with no block rendered in between, so this is the stored target and not the
        // gain that the output ramp has reached.
        EXPECT_EQ(m_engine->getMasterVolume(), c.stored) << c.gain;
    }
}

// The output gain moves along the 0.012 s one-pole ramp, frame by frame, never in a step.
TEST(AudioProcessorThread, MasterGainFollowsItsOnePoleRampAtEveryRate)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        // The rate has to be in place before the engine is built. The guard is also declared
        // first, so it is undone last, after the engine and the voice are gone.
        EngineRateGuard engineRate(rate);
        ConstantVoice voice;
        auto engine = makeEngine();
        engine->addVoice(&voice);
        engine->commit();
        // Shows that the gain starts settled at 1.0, which is the starting point the expected ramp
        // below assumes.
        ASSERT_TRUE(render(*engine).isConstant(1.0f));

        engine->setMasterVolume(0.5f);
        // At 44100 Hz, 0.012 * 44100 = 529.2 is cut to 529 samples. 529 / (43.8 / 8.6859) is about
        // 104.9, so the coefficient is 1 / 105.9, about 0.00944, and the first frame falls from
        // 1.0 to about 0.9953.
        const double samples = std::trunc(0.012 * rate);
        const float coefficient = static_cast<float>(1.0 / (samples / (43.8 / 8.6859) + 1.0));
        float expected = 1.0f;
        float previous = 1.0f;
        float remainingAfterFadeTime = 0.0f;
        int frame = 0;
        // Twelve blocks are 768 frames, enough to pass the fade time at both rates. Were it never
        // reached, remainingAfterFadeTime would stay 0 and the dB check would fail.
        for (int blockIndex = 0; blockIndex < 12; ++blockIndex)
        {
            const Block block = render(*engine);
            for (int i = 0; i < kDspBlockSize; ++i)
            {
                // The gain moves before it is applied, so frame 0 of the first block is already
                // one step down. expected runs on across blocks, which catches a ramp that
                // restarts at a block boundary.
                expected += (0.5f - expected) * coefficient;
                ASSERT_FLOAT_EQ(block.left[static_cast<std::size_t>(i)], expected)
                    << rate << " Hz, block " << blockIndex << " frame " << i;
                ASSERT_EQ(block.right[static_cast<std::size_t>(i)], block.left[static_cast<std::size_t>(i)]);
                ASSERT_LE(block.left[static_cast<std::size_t>(i)], previous);
                ASSERT_GE(block.left[static_cast<std::size_t>(i)], 0.5f);
                // The first step is the largest, half the coefficient, because a one-pole step
                // shrinks with the distance left. The factor 1.001 leaves room for float rounding.
                ASSERT_LT(previous - block.left[static_cast<std::size_t>(i)], 0.5f * coefficient * 1.001f);
                previous = block.left[static_cast<std::size_t>(i)];
                if (++frame == static_cast<int>(samples))
                    remainingAfterFadeTime = block.left[static_cast<std::size_t>(i)] - 0.5f;
            }
        }
        // One fade time takes about 43.8 dB off the distance still to go.
        EXPECT_NEAR(20.0 * std::log10(remainingAfterFadeTime / 0.5), -43.8, 0.5) << rate;
    }
}

TEST_F(AudioProcessorThreadTest, EffectUnitIsWiredAtOnceAndJoinsAtTheNextBlock)
{
    // Not deleted in the test: once addEffect has returned 0, the engine owns the unit.
    auto* effect = new SendingEffect();
    ASSERT_EQ(m_engine->addEffect(effect), 0);
    EXPECT_EQ(effect->getMixerBuffer(), m_engine->getMixerBuffer());
    EXPECT_EQ(effect->m_lines[0], 9) << "lines 0 to 8 belong to the renderer";
    EXPECT_EQ(effect->m_lines[1], 10);
    // Wiring is done inside addEffect on the calling thread: buses, mixer buffer and lines are set
    // before anything is committed. Joining the job list is the part that waits, so the count is
    // still 1 afterwards.
    for (int place = 0; place < 3; ++place)
    {
        EXPECT_EQ(effect->getOutputBus()[place], m_engine->getBusLine(0)[place]);
        EXPECT_EQ(effect->getSendBus()[place], m_engine->getBusLine(4)[place]);
        EXPECT_EQ(effect->m_allocateBus[place], m_engine->getBusLine(4)[place]);
    }
    EXPECT_EQ(m_engine->getEffectsJobCount(), 1);

    m_engine->commit();
    render(*m_engine);
    EXPECT_EQ(m_engine->getEffectsJobCount(), 2);
    // The unit is reset once on joining and already renders in that same block.
    EXPECT_EQ(effect->m_resets, 1);
    EXPECT_EQ(effect->m_renders, 1);
}

TEST_F(AudioProcessorThreadTest, ReverbSendOfOneBlockReachesTheReverbInputOneBlockLater)
{
    auto* effect = new SendingEffect();
    m_engine->addEffect(effect);
    m_engine->commit();
    // Lets the unit join first, so that the send below falls in a block of its own.
    render(*m_engine);

    cDspMixerBuffer& mixer = *m_engine->getMixerBuffer();
    effect->m_sendNext = 0.25f;
    render(*m_engine); // block n: the unit sends into line 2
    const cBlockBuffer* reverbInput = mixer.getBlock(cAudioProcessorThread::kLineReverbInput, 0);
    ASSERT_TRUE(reverbInput->isValid());
    EXPECT_FLOAT_EQ(reverbInput->getData()[0], 0.25f);
    // At the end of block n the send has moved from the send line to the reverb's input line. The
    // send line is empty again, ready for new sends, and the reverb reads the moved block in n +
    // 1. This order keeps the delay at one block whichever job runs first.
    EXPECT_FALSE(mixer.getBlock(cAudioProcessorThread::kLineReverbSend, 0)->isValid());

    render(*m_engine); // block n + 1: the reverb has read it; nothing new was sent
    EXPECT_FALSE(mixer.getBlock(cAudioProcessorThread::kLineReverbInput, 0)->isValid());

    // The reverb heard it: its tail reaches the output later on.
    bool heard = false;
    // The tail needs time to pass the pre-delay and the combs, so up to 200 blocks, 12800 frames,
    // are tried and the loop ends at the first one that is not silent.
    for (int i = 0; i < 200 && !heard; ++i)
        heard = !render(*m_engine).isSilent();
    EXPECT_TRUE(heard);
}

TEST_F(AudioProcessorThreadTest, ReleasedUnitFinishesAfterItsTailAndIsDeleted)
{
    bool deleted = false;
    auto* effect = new SendingEffect(&deleted);
    m_engine->addEffect(effect);
    m_engine->commit();
    render(*m_engine);

    CapturedLog log({ 1, 3 });
    // Release is not deletion. The unit gets one more block to find its tail over, and the block
    // after that removes it, so owners must not count on it being gone after the first render.
    m_engine->releaseEffect(effect);
    m_engine->commit();
    render(*m_engine); // released, silent: tail of 0 blocks
    EXPECT_FALSE(deleted);
    render(*m_engine); // finished, removed and deleted
    EXPECT_TRUE(deleted);
    EXPECT_EQ(m_engine->getEffectsJobCount(), 1);

    // Its lines went back to the allocator, and a late message finds nothing.
    m_engine->setParameter(effect, 3, 4);
    m_engine->commit();
    render(*m_engine);
    const Lines lines = log.lines();
    EXPECT_TRUE(hasLine(lines, "INFO Release dsp effect..."));
    EXPECT_TRUE(hasLine(lines, "INFO Release DSP mixer line: 9"));
    EXPECT_TRUE(hasLine(lines, "INFO Release DSP mixer line: 10"));
    // The late parameter message carries a pointer to a deleted unit. It is looked up in the job
    // list, not found and reported, so no parameter is set and the INFO line for id=3 is absent.
    EXPECT_TRUE(hasLine(lines, "ERROR Check job that is not in list"));
    EXPECT_FALSE(hasLine(lines, "INFO Set (Probe) Parameter: id=3 value=4"));
}

// A unit without its lines renders nothing and stays until its owner releases it,
// so the owner's messages before the release never reach a deleted unit.
TEST_F(AudioProcessorThreadTest, UnitWithoutLinesWaitsForItsRelease)
{
    bool deleted = false;
    auto* effect = new SendingEffect(&deleted, false);
    m_engine->addEffect(effect);
    m_engine->commit();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(render(*m_engine).isSilent());
    EXPECT_FALSE(deleted);
    EXPECT_EQ(m_engine->getEffectsJobCount(), 2);
    EXPECT_EQ(effect->m_renders, 0);

    m_engine->setParameter(effect, 1, 2);
    m_engine->releaseEffect(effect);
    m_engine->commit();
    // The parameter message was queued ahead of the release and is applied while the unit still
    // lives. One block is enough for deletion here, against two for a unit with lines, as there is
    // no tail to wait for.
    render(*m_engine);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(m_engine->getEffectsJobCount(), 1);
}

TEST_F(AudioProcessorThreadTest, ParameterMessagesReachTheUnitAndTheReverbByName)
{
    auto* effect = new SendingEffect();
    m_engine->addEffect(effect);
    // Queued right behind the add, without a commit between them. One drain handles both in order,
    // so the unit is in the list by the time its parameter is looked up.
    m_engine->setParameter(effect, 17, -3);
    m_engine->setReverbParameter(cDspEffectReverb::kLevel, 127);
    {
        CapturedLog log({ 1 });
        m_engine->commit();
        render(*m_engine);
        const Lines lines = log.lines();
        EXPECT_TRUE(hasLine(lines, "INFO Set (Probe) Parameter: id=17 value=-3"));
        EXPECT_TRUE(hasLine(lines, "INFO Set (Reverb) Parameter: id=0 value=127"));
    }
    EXPECT_EQ(effect->m_lastId, 17);
    EXPECT_EQ(effect->m_lastValue, -3);
    // The level maps 127 to the full wet gain of 2.0; the reverb starts at 30, which gives about
    // 0.47.
    EXPECT_FLOAT_EQ(m_engine->getMasterReverb()->getWet(), 2.0f);
}

// addEffect says when its message was dropped, so the owner can delete the unit.
TEST_F(AudioProcessorThreadTest, AddEffectReportsAFullQueue)
{
    // Fills the queue to its last slot without a commit, so nothing is drained. The same voice can
    // serve for each message because no block is rendered.
    ConstantVoice& voice = newVoice();
    for (std::uint32_t i = 0; i < cAudioMessageFifo::kSize; ++i)
        ASSERT_EQ(m_engine->addVoice(&voice), 0);

    bool deleted = false;
    auto* effect = new SendingEffect(&deleted);
    CapturedLog log({ 3 });
    EXPECT_EQ(m_engine->addEffect(effect), -1);
    EXPECT_EQ(m_engine->releaseEffect(effect), -1);
    EXPECT_EQ(log.lines(), (Lines { "ERROR AudioMessageFifo is full!!!", "ERROR AudioMessageFifo is full!!!" }));

    // The failed add had already given the unit its lines, and ownership stays with the caller.
    // Line number and allocator are copied out first, because after the delete they can no longer
    // be read from the unit.
    const int line = effect->m_lines[0];
    cDspMixerLine* allocator = effect->getMixerLine();
    delete effect;
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(allocator->isLineAllocated(line));
}

TEST(AudioProcessorThread, TeardownDeletesEffectUnitsButNotVoices)
{
    bool effectDeleted = false;
    ConstantVoice voice;
    {
        auto engine = makeEngine();
        engine->addVoice(&voice);
        engine->addEffect(new SendingEffect(&effectDeleted));
        engine->commit();
        render(*engine);
        ASSERT_EQ(voice.getJobIndex(), 0);
        // Stopping twice has to be harmless, as the destructor follows on an engine that is
        // already stopped.
        engine->stop();
        engine->stop();
    }
    EXPECT_TRUE(effectDeleted);
    // Teardown resets the job index of the voice but does not delete it. It therefore touches
    // voices that have been rendered, and those have to outlive the engine, which the inner scope
    // ensures.
    EXPECT_EQ(voice.getJobIndex(), -1);
}

TEST(AudioProcessorThread, TeardownDeletesUnitsWhoseAddIsStillQueued)
{
    bool committedDeleted = false;
    bool uncommittedDeleted = false;
    {
        auto engine = makeEngine();
        // A queued voice of a factory that is already gone is never touched.
        {
            ConstantVoice gone;
            engine->addVoice(&gone);
        }
        // One add is committed and the other is not, and no block is rendered for either. Teardown
        // has to find units in both parts of the queue, since nobody else holds a pointer to them.
        ASSERT_EQ(engine->addEffect(new SendingEffect(&committedDeleted)), 0);
        engine->commit();
        ASSERT_EQ(engine->addEffect(new SendingEffect(&uncommittedDeleted)), 0);
    }
    EXPECT_TRUE(committedDeleted);
    EXPECT_TRUE(uncommittedDeleted);
}

TEST(AudioProcessorThread, CpuLoadStaysAtZeroWhileTheClockStandsStill)
{
    // Switched before the engine is built, so each time it takes comes from the standing clock.
    // The setting is shared by the whole process and is put back before the check, so later tests
    // run on real time.
    cCurTime::setManual(true);
    auto engine = makeEngine();
    for (int i = 0; i < 10; ++i)
        render(*engine);
    cCurTime::setManual(false);
    EXPECT_EQ(engine->getCpuLoad(), 0.0);
}

// Each engine counts its own frames with voices, in 64 bits: a second engine without voices
// keeps its count at 0 and leaves the first one's alone, which runs on past 2^32.
TEST(AudioProcessorThread, EachEngineCountsItsFramesWithVoicesPastThirtyTwoBits)
{
    ConstantVoice voice;
    auto playing = makeEngine();
    auto silent = makeEngine();
    // 2^32 - 64 = 4294967232. Three blocks add 192 and give 4294967424, where a 32-bit counter
    // would have wrapped to 128.
    const std::uint64_t nearWrap = (std::uint64_t(1) << 32) - kDspBlockSize;
    // Set before the first render with a voice. A block rendered without one in between would put
    // the counter back to 0.
    playing->setVoiceFrameCounter(nearWrap);
    playing->addVoice(&voice);
    playing->commit();
    for (int block = 0; block < 3; ++block)
    {
        // The engines take turns, so a counter shared between them would be cleared by the silent
        // one or advance there.
        render(*playing);
        render(*silent);
    }
    EXPECT_EQ(playing->getVoiceFrameCounter(), nearWrap + 3 * kDspBlockSize);
    EXPECT_GE(playing->getVoiceFrameCounter(), std::uint64_t(1) << 32);
    EXPECT_EQ(silent->getVoiceFrameCounter(), 0u);
    playing->removeVoice(&voice);
    playing->commit();
    render(*playing);
    EXPECT_EQ(playing->getVoiceFrameCounter(), 0u) << "back to 0 after a block without voices";
}
