/*
 * Checks which engine events a processor sends at the start of a block when parameters have
 * changed. A RecordingProcessor journals each event as text, a test changes parameters and runs an
 * empty block, and the whole list is compared, so order and surplus events count as well. Taking
 * the journal empties it, which means each block's list holds only what was sent since the
 * previous one. Most tests run one block first, to get the complete send after prepareToPlay out
 * of the way.
 */
#include "ProcessorTestSupport.h"

#include "plugin/ParameterLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace q8m_test
{
namespace
{
using Journal = std::vector<std::string>;

std::string cc(int controller, int value)
{
    return "cc " + std::to_string(controller) + " " + std::to_string(value);
}

// A registered parameter takes a fixed sequence: select it with controllers 101 and 100, send the
// value with 6 and, if it has a fine part, 38, then select 127/127, the null parameter, so that a
// later data entry changes nothing. Number 1 is fine tuning, 2 is coarse tuning.
Journal rpn(int number, int msb, std::optional<int> lsb)
{
    Journal events = { cc(101, 0), cc(100, number), cc(6, msb) };
    if (lsb)
        events.push_back(cc(38, *lsb));
    events.push_back(cc(101, 127));
    events.push_back(cc(100, 127));
    return events;
}

void append(Journal& journal, const Journal& more)
{
    journal.insert(journal.end(), more.begin(), more.end());
}

class ProcessorSyncTest : public ProcessorTest
{
protected:
    ProcessorSyncTest()
    {
        // Leaves the render segments out of the journal, so that an empty block without changes
        // gives an empty list.
        processor.recordRenders = false;
        processor.prepareToPlay(48000.0, 512);
    }

    // The events of one empty block.
    Journal block()
    {
        runBlock(processor, 512);
        return processor.take();
    }

    // The first block after prepare sends everything; later blocks only changes.
    Journal blockAfterFirst()
    {
        block();
        return block();
    }

    // Constructed after the base fixture, whose constructor has by then written the installation
    // the processor reads.
    RecordingProcessor processor;
};

TEST_F(ProcessorSyncTest, FirstBlockAfterPrepareSendsTheWholeStateInTableOrder)
{
    // The expected order is tone, controls, master section, reverb, then the effects. Moving a row
    // in the processor's table breaks this test even when the values stay right.
    Journal expected = { cc(0, 0), cc(32, 0), "pc 0" };
    for (int control = 0; control < 6; ++control)
        expected.push_back(cc(106 + control, 64));
    expected.push_back(describeVolume(0.70794576f));
    expected.push_back(cc(10, 64));
    expected.push_back(cc(1, 0));
    expected.push_back(describeSystemSysex(1, 0));
    append(expected, rpn(2, 64, std::nullopt));
    append(expected, rpn(1, 64, 0));
    // Reverb level, damping, size, width, pre-delay: the defaults of macro 0.
    const int reverb[] = { 30, 110, 68, 127, 10 };
    for (int i = 0; i < 5; ++i)
        expected.push_back(describeSystemSysex(10 + i, reverb[i]));
    expected.push_back(describeSystemSysex(16, 1));
    expected.push_back(cc(91, 0));
    // The effects go out by kind, not slot by slot: the on switches of all three slots, then the
    // types, then the parameters. Slot n starts at id n * 200, with the type at +0, the switch at
    // +1 and the parameters from +100.
    for (int slot = 0; slot < 3; ++slot)
        expected.push_back(describeChannelSysex(slot * 200 + 1, 1));
    for (int slot = 0; slot < 3; ++slot)
        expected.push_back(describeChannelSysex(slot * 200, 0));
    for (int slot = 0; slot < 3; ++slot)
        for (int index = 0; index < 16; ++index)
            if (processor.getParameterTree().getParameter(ParameterLayout::getEfxParameterId(slot, 0, index)) !=
                nullptr)
                expected.push_back(describeChannelSysex(
                    slot * 200 + 100 + index,
                    static_cast<int>(getParameter(processor, ParameterLayout::getEfxParameterId(slot, 0, index)))));

    EXPECT_EQ(block(), expected);
    EXPECT_EQ(block(), Journal()) << "nothing changed since";
}

TEST_F(ProcessorSyncTest, RowValuesFollowTheirFormulas)
{
    struct Case
    {
        const char* id;
        float value;
        Journal expected;
    };
    // Centred values are shifted by 64: a control at -10 gives 54. Volume lies 3 dB below the
    // parameter: 6 gives +3 dB, or 1.4125. Tuning is sent in hundredths of a cent from 440 Hz with
    // the fraction dropped: 413.9 Hz is -10586.55 and gives -10586. Fine tuning is 8192 plus 81.92
    // per cent, split into 7-bit halves: -1 gives 8192 - 81 = 8111, which is 63 * 128 + 47, and
    // 100 would give 16384, so it is held at 16383.
    const Case cases[] = {
        { "q8mcontrol3", -10.0f, { cc(108, 54) } },
        { "masterPan", -64.0f, { cc(10, 0) } },
        { "masterPan", 63.0f, { cc(10, 127) } },
        { "modulation", 100.0f, { cc(1, 100) } },
        { "masterVolume", 6.0f, { describeVolume(1.4125376f) } },
        { "masterVolume", -24.0f, { describeVolume(0.0446684f) } },
        { "masterVolume", -0.5f, { describeVolume(0.70794576f) } },
        { "masterTune", 441.0f, { describeSystemSysex(1, 393) } },
        { "masterTune", 466.1f, { describeSystemSysex(1, 9976) } },
        { "masterTune", 413.9f, { describeSystemSysex(1, -10586) } },
        { "masterCoarse", -12.0f, rpn(2, 52, std::nullopt) },
        { "masterFine", 100.0f, rpn(1, 127, 127) },
        { "masterFine", -100.0f, rpn(1, 0, 0) },
        { "masterFine", 50.0f, rpn(1, 96, 0) },
        { "masterFine", -1.0f, rpn(1, 63, 47) },
        { "revSize", 20.0f, { describeSystemSysex(12, 20) } },
        { "revEnable", 0.0f, { describeSystemSysex(16, 0) } },
        { "revSend", 40.0f, { cc(91, 40) } },
        { "efx3On", 0.0f, { describeChannelSysex(401, 0) } },
        { "temperament_N61", -1500.0f, { describeSystemSysex(128 + 61, -1500) } },
    };

    block();
    for (const Case& test : cases)
    {
        // From the layout's default each time, so every case is a change.
        const float before = getParameter(processor, test.id);
        setParameter(processor, test.id, test.value);
        EXPECT_EQ(block(), test.expected) << test.id << " = " << test.value;
        setParameter(processor, test.id, before);
        // Takes the events of the way back to the default, which would otherwise appear in the
        // next case's list.
        block();
    }
}

TEST_F(ProcessorSyncTest, ExpressionAssignSendsFullExpressionOnlyWhenSwitchedOn)
{
    block();
    setParameter(processor, "exprAssign", 1.0f);
    EXPECT_EQ(block(), Journal({ cc(11, 127) }));
    setParameter(processor, "exprAssign", 0.0f);
    EXPECT_EQ(block(), Journal());
}

TEST_F(ProcessorSyncTest, EffectTypeChangeSendsTheTypeThenTheNewTypesParameters)
{
    block();
    // Slot index 1, so the type has id 200 and its parameters start at 300. The parameters of type
    // 7 did not change themselves; the new type alone makes them go out.
    setParameter(processor, "efx2Type", 7.0f);
    Journal expected = { describeChannelSysex(200, 7) };
    for (int index = 0; index < 16; ++index)
    {
        const juce::String id = ParameterLayout::getEfxParameterId(1, 7, index);
        if (processor.getParameterTree().getParameter(id) != nullptr)
            expected.push_back(describeChannelSysex(300 + index, static_cast<int>(getParameter(processor, id))));
    }
    ASSERT_GT(expected.size(), 1u) << "type 7 has parameters";
    EXPECT_EQ(block(), expected);
}

TEST_F(ProcessorSyncTest, ForcedResendLeavesTemperamentAndVelocityCurveAlone)
{
    // Key 60 has the id 128 + 60 = 188. It is set before the first block, so the tuning is part of
    // the first complete send.
    setParameter(processor, "temperament_N60", 250.0f);
    Journal first = block();
    EXPECT_NE(std::find(first.begin(), first.end(), describeSystemSysex(188, 250)), first.end());

    // A restored state forces everything else out again; the key tuning already sent is not.
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    const Journal resent = block();
    EXPECT_EQ(resent.front(), cc(0, 0)) << "the tone leads a forced resend";
    EXPECT_EQ(std::find(resent.begin(), resent.end(), describeSystemSysex(188, 250)), resent.end());

    // A new engine gets every key with a tuning again.
    processor.prepareToPlay(96000.0, 512);
    const Journal rebuilt = block();
    EXPECT_NE(std::find(rebuilt.begin(), rebuilt.end(), describeSystemSysex(188, 250)), rebuilt.end());
}

TEST_F(ProcessorSyncTest, SoundIdSelectsItsToneWhenPreparedOrRestored)
{
    block();
    // The sound id counts from 1 and the program change from 0, so sound 2 is "pc 1" once it is
    // applied below.
    setParameter(processor, "soundId", 2.0f);
    EXPECT_EQ(block(), Journal()) << "outside a restore the sound stays";

    processor.prepareToPlay(48000.0, 512);
    const Journal prepared = block();
    ASSERT_GE(prepared.size(), 3u);
    EXPECT_EQ(Journal(prepared.begin(), prepared.begin() + 3), Journal({ cc(0, 0), cc(32, 0), "pc 1" }));

    // A restored state with another sound id selects that tone.
    setParameter(processor, "soundId", 1.0f);
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    // Moves the parameter away from the saved 1, so the restore really has to bring it back.
    setParameter(processor, "soundId", 2.0f);
    block();
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    const Journal restored = block();
    ASSERT_GE(restored.size(), 3u);
    EXPECT_EQ(restored[2], "pc 0");
}
} // namespace
} // namespace q8m_test
