/*
 * Feeds a processor blocks of audio and timed MIDI, then checks what its engine is told, what its
 * parameters become and which samples come out. Many tests use a RecordingProcessor, whose take()
 * hands back a journal of text entries such as "noteOn 60 100" or "render 0 64" and leaves it
 * empty for the next comparison. The fixture runs one block first and drops its entries, so a
 * journal holds just what the test's own blocks caused. News from the audio thread reaches
 * parameters and listeners when a test calls handleAudioThreadMessages, which stands in for the
 * message thread.
 */
#include "ProcessorTestSupport.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Stands outside the namespaces because C++ accepts a replacement operator new at global scope
// only. ABlockAllocatesNothing relies on it for its count.
Q8M_COUNTING_OPERATOR_NEW

namespace q8m_test
{
namespace
{
using Journal = std::vector<std::string>;
using Events = std::vector<std::pair<int, juce::MidiMessage>>;

// The journals below spell this number out, as in "noteOn 60 100", so changing it means changing
// those strings too.
constexpr std::uint8_t kVelocity = 100; // the linear curve keeps it

juce::MidiMessage noteOn(int key, std::uint8_t velocity = kVelocity, int channel = 1)
{
    // The std::uint8_t velocity picks JUCE's overload for raw values from 0 to 127; a float would
    // pick the one that scales 0.0 to 1.0.
    return juce::MidiMessage::noteOn(channel, key, velocity);
}

juce::MidiMessage noteOff(int key, std::uint8_t velocity)
{
    return juce::MidiMessage::noteOff(1, key, velocity);
}

juce::MidiMessage controller(int number, int value)
{
    return juce::MidiMessage::controllerEvent(1, number, value);
}

class ProcessorAudioPathTest : public ProcessorTest
{
protected:
    // Prepared, and the first block (fonts, full state) already behind.
    std::unique_ptr<RecordingProcessor> makeRunningProcessor(int blockSize = 512, bool recordRenders = true)
    {
        auto processor = std::make_unique<RecordingProcessor>();
        processor->prepareToPlay(48000.0, blockSize);
        runBlock(*processor, blockSize);
        // Drops the entries of the first block; otherwise its full state would stand in front of
        // what a test expects.
        processor->take();
        processor->recordRenders = recordRenders;
        return processor;
    }
};

TEST_F(ProcessorAudioPathTest, BlocksSplitOnlyWhereAnEventLiesAWholeEngineBlockPastTheSegmentStart)
{
    struct Case
    {
        int blockSize;
        std::vector<int> positions; // one note-on each, on keys 40, 41, ...
        Journal expected;           // "N" is the next of those note-ons
    };
    // A segment ends at an event 64 or more frames after the segment's start; nearer events are
    // delivered early, before the segment is rendered. In the 1000-frame case, 100 ends the first
    // segment. 150 and 163 lie 50 and 63 frames past it and join the second, while 164 lies
    // exactly 64 past it and splits again. An event at or beyond the block's length, such as 512
    // in a block of 512, is not delivered at all.
    const Case cases[] = {
        { 1, { 0 }, { "N", "render 0 1" } },
        { 63, { 0, 62 }, { "N", "N", "render 0 63" } },
        { 64, { 63, 64 }, { "N", "render 0 64" } },
        { 65, { 64 }, { "render 0 64", "N", "render 64 1" } },
        { 512, {}, { "render 0 512" } },
        { 512, { 10, 30 }, { "N", "N", "render 0 512" } },
        { 512, { 100 }, { "render 0 100", "N", "render 100 412" } },
        { 512, { 200, 200 }, { "render 0 200", "N", "N", "render 200 312" } },
        { 512, { 512 }, { "render 0 512" } },
        { 1000,
          { 100, 150, 163, 164, 999 },
          { "render 0 100", "N", "N", "N", "render 100 64", "N", "render 164 835", "N", "render 999 1" } },
    };

    for (const Case& test : cases)
    {
        // A new processor for each case, because a key left sounding by the case before would add
        // a noteOff entry ahead of its next noteOn.
        auto processor = makeRunningProcessor(test.blockSize);
        Events events;
        for (std::size_t i = 0; i < test.positions.size(); ++i)
            events.push_back({ test.positions[i], noteOn(40 + static_cast<int>(i)) });
        runBlock(*processor, test.blockSize, events);

        Journal expected;
        // Counts up only at an "N", so the expected keys follow the input order: the first
        // delivered note is 40, the second 41. Undelivered events come last in the table and leave
        // no gap.
        int key = 40;
        for (const std::string& entry : test.expected)
            expected.push_back(entry == "N" ? "noteOn " + std::to_string(key++) + " 100" : entry);
        std::string positions;
        for (int position : test.positions)
            positions += std::to_string(position) + " ";
        EXPECT_EQ(processor->take(), expected) << test.blockSize << " frames, events at " << positions;
    }
}

TEST_F(ProcessorAudioPathTest, ChannelMessagesShorterThanTheirStatusPlayNothingButSplitTheBlock)
{
    // Note, controller, poly pressure and bend messages need two data bytes, program change and
    // channel pressure one; each entry lacks at least one of them.
    const std::vector<std::vector<std::uint8_t>> truncated = {
        { 0x90, 60 }, { 0x90 }, { 0x80, 60 }, { 0xB0, 7 }, { 0xA0, 60 }, { 0xE0, 0 }, { 0xC0 }, { 0xD0 },
    };
    for (const std::vector<std::uint8_t>& bytes : truncated)
    {
        auto processor = makeRunningProcessor(512);
        juce::MidiBuffer midi;
        midi.addEvent(bytes.data(), static_cast<int>(bytes.size()), 100);
        // These two checks make sure that the buffer kept the shortened message as it is. Had it
        // been dropped or padded, the test would no longer show how the processor treats it.
        ASSERT_EQ(midi.getNumEvents(), 1);
        ASSERT_EQ((*midi.begin()).numBytes, static_cast<int>(bytes.size()));
        // A complete note 100 frames later shows that the rest of the block still plays after the
        // shortened message. The journal has no entry at frame 100, only the split.
        midi.addEvent(noteOn(40), 200);
        runBlock(*processor, 512, midi);
        EXPECT_EQ(processor->take(), Journal({ "render 0 100", "render 100 100", "noteOn 40 100", "render 200 312" }))
            << "status " << int(bytes[0]) << ", " << bytes.size() << " bytes";
    }
}

TEST_F(ProcessorAudioPathTest, HostBlockSizeDoesNotChangeASingleSample)
{
    constexpr int kTotalFrames = 4800; // 0.1 s
    const auto render = [](int blockSize) {
        // Each block size gets its own processor, so no voice or effect tail carries over from one
        // rendering to the next.
        AudioPluginAudioProcessor processor;
        processor.prepareToPlay(48000.0, blockSize);
        juce::AudioBuffer<float> output(2, kTotalFrames);
        for (int done = 0; done < kTotalFrames; done += blockSize)
        {
            // The last block may be shorter: with 1000 frames per block, four full blocks are
            // followed by one of 800.
            const int frames = std::min(blockSize, kTotalFrames - done);
            juce::MidiBuffer midi;
            // The note goes into the first block alone, at frame 0, so it starts at the same place
            // for every block size.
            if (done == 0)
                midi.addEvent(noteOn(60), 0);
            const juce::AudioBuffer<float> block = runBlock(processor, frames, midi);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom(channel, done, block, channel, 0, frames);
        }
        return output;
    };

    const juce::AudioBuffer<float> reference = render(64);
    // Silence would match silence, so the reference has to contain finite and clearly audible
    // samples before a comparison means anything.
    float peak = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < kTotalFrames; ++i)
        {
            ASSERT_TRUE(std::isfinite(reference.getSample(channel, i)));
            peak = std::max(peak, std::abs(reference.getSample(channel, i)));
        }
    ASSERT_GT(peak, 0.01f) << "the held note sounds";

    for (int blockSize : { 1, 63, 65, 100, 512, 1000 })
    {
        const juce::AudioBuffer<float> output = render(blockSize);
        // Samples are compared for exact equality, without a tolerance. The search stops at the
        // first frame where either channel differs, and -1 means there is none.
        int firstDifference = -1;
        for (int i = 0; i < kTotalFrames && firstDifference < 0; ++i)
            if (output.getSample(0, i) != reference.getSample(0, i) ||
                output.getSample(1, i) != reference.getSample(1, i))
                firstDifference = i;
        EXPECT_EQ(firstDifference, -1) << "host blocks of " << blockSize << " frames";
    }
}

TEST_F(ProcessorAudioPathTest, MidiBecomesEngineEventsOnChannelZero)
{
    struct Case
    {
        const char* name;
        std::vector<juce::MidiMessage> input;
        Journal expected;
    };
    const std::uint8_t sysex[] = { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xF7 };
    // The wheel's 14-bit value is moved down by 8192, so 0, 8192 and 16383 become -8192, 0 and
    // 8191. The two "forgets" cases show the effect in the second note-on: no noteOff comes before
    // it, unlike in the first case, where the key was still held.
    const Case cases[] = {
        { "a key that still sounds is ended first",
          { noteOn(60), noteOn(60, 90) },
          { "noteOn 60 100", "noteOff 60 64", "noteOn 60 90" } },
        { "velocity 0 is a note off with velocity 64",
          { noteOn(61), noteOn(61, 0) },
          { "noteOn 61 100", "noteOff 61 64" } },
        { "a note off keeps its velocity",
          { noteOn(62), noteOff(62, 30), noteOn(62) },
          { "noteOn 62 100", "noteOff 62 30", "noteOn 62 100" } },
        { "every channel reaches engine channel 0", { noteOn(63, kVelocity, 16) }, { "noteOn 63 100" } },
        { "pitch wheel centred on 0",
          { juce::MidiMessage::pitchWheel(1, 0), juce::MidiMessage::pitchWheel(1, 8192),
            juce::MidiMessage::pitchWheel(1, 16383) },
          { "bend -8192", "bend 0", "bend 8191" } },
        { "pressures",
          { juce::MidiMessage::aftertouchChange(1, 64, 50), juce::MidiMessage::channelPressureChange(1, 70) },
          { "polyPressure 64 50", "pressure 70" } },
        { "controllers pass", { controller(7, 100), controller(64, 127) }, { "cc 7 100", "cc 64 127" } },
        { "all notes off forgets the sounding keys",
          { noteOn(65), controller(123, 0), noteOn(65) },
          { "noteOn 65 100", "cc 123 0", "noteOn 65 100" } },
        { "all sound off too",
          { noteOn(66), controller(120, 0), noteOn(66) },
          { "noteOn 66 100", "cc 120 0", "noteOn 66 100" } },
        { "program change and SysEx never reach the engine",
          { juce::MidiMessage::programChange(1, 5), juce::MidiMessage(sysex, sizeof(sysex)),
            juce::MidiMessage::midiClock() },
          {} },
    };

    // One processor serves all the cases, so held keys carry over from one to the next. That is
    // why each case with notes has a key of its own, from 60 to 66; a shared key would bring in an
    // extra noteOff.
    auto processor = makeRunningProcessor(512, false);
    for (const Case& test : cases)
    {
        Events events;
        for (const juce::MidiMessage& message : test.input)
            events.push_back({ 0, message });
        // All messages sit at frame 0, where a MidiBuffer keeps them in the order they were added.
        runBlock(*processor, 512, events);
        EXPECT_EQ(processor->take(), test.expected) << test.name;
    }
}

TEST_F(ProcessorAudioPathTest, ExpressionDrivesTheEffectManualWhenAssigned)
{
    auto processor = makeRunningProcessor(512, false);
    setParameter(*processor, "exprAssign", 1.0f);
    runBlock(*processor, 512, { { 0, controller(11, 100) } });
    // With the assignment on, the controller's value 100 moves to controller 95 and expression
    // itself is sent as 127. With it off, controller 11 passes unchanged.
    EXPECT_EQ(processor->take(), Journal({ "cc 11 127", "cc 95 100" }));

    setParameter(*processor, "exprAssign", 0.0f);
    runBlock(*processor, 512, { { 0, controller(11, 100) } });
    EXPECT_EQ(processor->take(), Journal({ "cc 11 100" }));
}

TEST_F(ProcessorAudioPathTest, VelocityCurveShapesNoteOns)
{
    auto processor = makeRunningProcessor(512, false);
    // With the default curve the top velocity comes out as 126 and the bottom entry is 1, so
    // full-velocity notes are not journaled as 127.
    EXPECT_EQ(processor->getVelocityMap()[127], 126);
    EXPECT_EQ(processor->getVelocityMap()[0], 1);

    setParameter(*processor, "velcompPreset", 20.0f); // "Trig High"
    // Choosing a curve preset also rewrites the curve's own parameters, and does so before any
    // block runs. The next block then maps velocity 96 to 24 and 40 to 1.
    EXPECT_EQ(getParameter(*processor, "velcompFf"), 24.0f);
    runBlock(*processor, 512, { { 0, noteOn(60, 96) }, { 1, noteOn(61, 40) } });
    EXPECT_EQ(processor->take(), Journal({ "noteOn 60 24", "noteOn 61 1" }));
}

TEST_F(ProcessorAudioPathTest, AudioThreadNewsReachTheParametersOnTheMessageThread)
{
    auto processor = makeRunningProcessor(512, false);
    runBlock(*processor, 512,
             { { 0, controller(10, 0) },
               { 0, controller(111, 100) },
               { 0, controller(1, 30) },
               { 0, controller(106, 64) },
               { 0, controller(91, 55) },
               { 0, controller(7, 20) } });
    EXPECT_EQ(getParameter(*processor, "masterPan"), 0.0f) << "not before the message thread runs";

    processor->handleAudioThreadMessages();
    // Pan and the control parameters are centred on 64: controller 10 at 0 gives -64, 111 at 100
    // gives 36 and 106 at 64 gives 0. Modulation and reverb send take the value as it is.
    EXPECT_EQ(getParameter(*processor, "masterPan"), -64.0f);
    EXPECT_EQ(getParameter(*processor, "q8mcontrol6"), 36.0f);
    EXPECT_EQ(getParameter(*processor, "q8mcontrol1"), 0.0f);
    EXPECT_EQ(getParameter(*processor, "modulation"), 30.0f);
    EXPECT_EQ(getParameter(*processor, "revSend"), 55.0f);

    // Controller 121 resets modulation from 30 to 0, and the pan sent after it in the same block
    // still arrives: 127 - 64 = 63.
    runBlock(*processor, 512, { { 0, controller(121, 0) }, { 0, controller(10, 127) } });
    processor->handleAudioThreadMessages();
    EXPECT_EQ(getParameter(*processor, "modulation"), 0.0f);
    EXPECT_EQ(getParameter(*processor, "masterPan"), 63.0f);
}

TEST_F(ProcessorAudioPathTest, OnScreenKeysPlayAtTheNextBlockAndShowTheHostsNotes)
{
    auto processor = makeRunningProcessor(512, false);

    // A host note lights its key once the message thread has run, and is not played twice.
    runBlock(*processor, 512, { { 0, noteOn(64) } });
    EXPECT_EQ(processor->take(), Journal({ "noteOn 64 100" }));
    EXPECT_FALSE(processor->getKeyboardState().isNoteOn(1, 64));
    processor->handleAudioThreadMessages();
    EXPECT_TRUE(processor->getKeyboardState().isNoteOn(1, 64));
    runBlock(*processor, 512);
    // Lighting the key for a host note must not queue it as an on-screen press, or the engine
    // would get key 64 a second time here.
    EXPECT_EQ(processor->take(), Journal());

    // A key pressed on screen plays at the start of the next block, before the host's events.
    processor->getKeyboardState().noteOn(1, 62, static_cast<float>(kVelocity) / 127.0f);
    runBlock(*processor, 512, { { 0, noteOn(70) } });
    EXPECT_EQ(processor->take(), Journal({ "noteOn 62 100", "noteOn 70 100" }));
    processor->getKeyboardState().noteOff(1, 62, 0.0f);
    runBlock(*processor, 512);
    // The key was released with velocity 0.0, yet the engine gets 64, the same value as for a
    // note-on with velocity 0.
    EXPECT_EQ(processor->take(), Journal({ "noteOff 62 64" }));

    // Presses still waiting when the engine is prepared again are dropped with the keys.
    processor->getKeyboardState().noteOn(1, 67, 1.0f);
    processor->prepareToPlay(48000.0, 512);
    runBlock(*processor, 512);
    // Looks for note-ons alone, since the first block after a prepare may journal other entries
    // that this test does not cover.
    for (const std::string& event : processor->take())
        EXPECT_EQ(event.find("noteOn"), std::string::npos) << event;
    EXPECT_FALSE(processor->getKeyboardState().isNoteOn(1, 67));
}

TEST_F(ProcessorAudioPathTest, ProgramChangedIsAnnouncedOnTheMessageThreadAfterTheFontsArrive)
{
    struct Counter : GlobalMessages::Listener
    {
        int programChanges = 0;
        void handleGlobalMessage(const GlobalMessages::Message& message) override
        {
            programChanges += message.type == GlobalMessages::programChanged ? 1 : 0;
        }
    } counter;

    AudioPluginAudioProcessor processor;
    // Added before prepareToPlay, so an announcement made too early, in prepare or in the block,
    // would be counted and fail the first check.
    processor.getGlobalMessages().addListener(&counter);
    processor.prepareToPlay(48000.0, 512);
    runBlock(processor, 512);
    EXPECT_EQ(counter.programChanges, 0);
    processor.handleAudioThreadMessages();
    EXPECT_EQ(counter.programChanges, 1);
    // A second run finds nothing left to announce, so the count stays at 1.
    processor.handleAudioThreadMessages();
    EXPECT_EQ(counter.programChanges, 1);
    processor.getGlobalMessages().removeListener(&counter);
}

TEST_F(ProcessorAudioPathTest, OneChannelBuffersRenderNothingAndDeliverNothing)
{
    // Renders are recorded here, so the empty journal rules out a render as well as the note.
    auto processor = makeRunningProcessor(512, true);
    juce::AudioBuffer<float> mono(1, 512);
    juce::MidiBuffer midi;
    midi.addEvent(noteOn(60), 0);
    processor->processBlock(mono, midi);
    EXPECT_EQ(processor->take(), Journal());
    // JUCE leaves the contents of a new buffer undefined, so the silence has to be written by
    // processBlock.
    EXPECT_EQ(mono.getMagnitude(0, 512), 0.0f);
}

TEST_F(ProcessorAudioPathTest, ABlockAllocatesNothing)
{
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    // The first blocks hand the fonts over and select the instrument; then every path once.
    runBlock(processor, 256);
    runBlock(processor, 256, { { 0, noteOn(60) }, { 100, noteOff(60, 64) }, { 200, controller(10, 30) } });
    runBlock(processor, 256);

    // Buffer, events and parameter changes are all set up before the counter exists, as their own
    // allocations would be counted too.
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.addEvent(noteOn(60), 0);
    midi.addEvent(noteOn(64), 10);
    // With the 64-frame rule this event at 70 and the wheel at 140 split the block, while 80, 150
    // and 200 do not, so three segments are rendered.
    midi.addEvent(controller(10, 20), 70);
    midi.addEvent(controller(1, 40), 80);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 140);
    // Longer than a MIDI message holds without the heap.
    const std::uint8_t sysex[] = { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xF7 };
    midi.addEvent(sysex, sizeof(sysex), 150);
    midi.addEvent(noteOff(64, 64), 200);
    processor.getKeyboardState().noteOn(1, 72, 0.5f);
    setParameter(processor, "masterTune", 442.0f);
    setParameter(processor, "revSend", 90.0f);
    setParameter(processor, "velcompPpp", 10.0f);

    // Created last, so that processBlock is the only processor call made before the count is read.
    AllocationCounter counter;
    processor.processBlock(buffer, midi);
    EXPECT_EQ(counter.count(), 0);
}
} // namespace
} // namespace q8m_test
