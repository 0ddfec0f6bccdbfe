// Undo on the processor: each user gesture is one transaction, a program the user chooses
// is one (its values, its record and its announcement), and what the host sets (a program,
// a state) starts a new history.
#include "PresetFixtures.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace q8m_test
{
namespace
{
// Fixture with two factory programs that differ in revSend, 10 for program 0 and 20 for program 1,
// so the value tells which one is loaded. The presets are written in the constructor, before a
// test body creates its processor.
class UndoGesturesTest : public ProcessorTest
{
protected:
    UndoGesturesTest()
    {
        // EXPECT and not ASSERT, because a failing ASSERT returns from the function in a way a
        // constructor does not allow.
        EXPECT_TRUE(writeFactoryPresets(install, { { "Grand Piano", "grand.qvb", { { "revSend", 10.0f } } },
                                                   { "Warm Keys", "warm.qvb", { { "revSend", 20.0f } } } }));
    }

    // What a control's attachment does for one user gesture.
    static void gesture(AudioPluginAudioProcessor& processor, const juce::String& id, float value)
    {
        juce::RangedAudioParameter* parameter = processor.getParameterTree().getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->beginChangeGesture();
        // setValueNotifyingHost takes a value from 0 to 1, so the plain value is converted through
        // the parameter's range first.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        parameter->endChangeGesture();
        // The tree takes the value into its state, and so into the history, on its timer.
        processor.getParameterTree().copyState();
    }
};

TEST_F(UndoGesturesTest, EachGestureIsOneStep)
{
    AudioPluginAudioProcessor processor;
    EditorController& controller = processor;
    EXPECT_FALSE(processor.getUndoManager().canUndo()) << "a new processor has nothing to undo";
    const float startLevel = getParameter(processor, "revLevel");
    // The level must differ from where it starts; setting the same value again would leave the
    // third gesture with no change to undo.
    const float level = startLevel == 50.0f ? 60.0f : 50.0f;
    gesture(processor, "revSend", 30.0f);
    gesture(processor, "revSend", 40.0f);
    gesture(processor, "revLevel", level);

    struct Row
    {
        bool undo;
        float send, level;
    };
    // Four undos and four redos for three gestures. The undos take back the level, then bring
    // revSend to 30, then to the program's 10; the fourth finds nothing left. The redos run
    // forward through 30, 40 and the level, and the last one again has no effect.
    const Row rows[] = {
        { true, 40.0f, startLevel }, { true, 30.0f, startLevel },  { true, 10.0f, startLevel },
        { true, 10.0f, startLevel }, { false, 30.0f, startLevel }, { false, 40.0f, startLevel },
        { false, 40.0f, level },     { false, 40.0f, level },
    };
    int step = 0;
    for (const Row& row : rows)
    {
        if (row.undo)
            controller.undoGesture();
        else
            controller.redoGesture();
        EXPECT_EQ(getParameter(processor, "revSend"), row.send) << "step " << step;
        EXPECT_EQ(getParameter(processor, "revLevel"), row.level) << "step " << step;
        ++step;
    }
}

TEST_F(UndoGesturesTest, AUsersProgramChoiceIsOneStepAnnouncedAsAChoice)
{
    AudioPluginAudioProcessor processor;
    ProcessorWatcher watcher(processor);
    EditorController& controller = processor;
    controller.selectProgram(1);
    EXPECT_EQ(watcher.programMessages, 1) << "announced once";
    EXPECT_EQ(watcher.hostProgramChanges, 1);

    struct Row
    {
        bool undo;
        int program;
        const char* name;
        float send;
    };
    const Row rows[] = { { true, 0, "Grand Piano", 10.0f }, { false, 1, "Warm Keys", 20.0f } };
    // Starts at 1 for the selectProgram call above; each undo or redo must add one program message
    // and one host change.
    int messages = 1;
    for (const Row& row : rows)
    {
        if (row.undo)
            controller.undoGesture();
        else
            controller.redoGesture();
        EXPECT_EQ(processor.getCurrentProgram(), row.program) << row.name;
        EXPECT_EQ(controller.getPresetDatabase().currentPreset.name, row.name);
        EXPECT_EQ(getParameter(processor, "revSend"), row.send) << row.name;
        // The count goes up here, so the next line compares with the new number.
        EXPECT_EQ(watcher.programMessages, ++messages) << row.name;
        EXPECT_EQ(watcher.hostProgramChanges, messages) << row.name;
    }

    // A step beyond the end changes nothing and records nothing.
    controller.stepProgram(+1);
    // Program 1 is the last of the two, so the step had nowhere to go. Had it been recorded, this
    // undo would end at program 1 and not at 0.
    controller.undoGesture();
    EXPECT_EQ(processor.getCurrentProgram(), 0) << "the undo took back the choice, not the step";
}

TEST_F(UndoGesturesTest, WhatTheHostSetsStartsANewHistory)
{
    AudioPluginAudioProcessor processor;
    gesture(processor, "revSend", 30.0f);
    // Makes sure there is a history to clear; without one the check after the host's change would
    // prove nothing.
    ASSERT_TRUE(processor.getUndoManager().canUndo());
    processor.setCurrentProgram(1);
    EXPECT_FALSE(processor.getUndoManager().canUndo()) << "a host's program";
    EXPECT_EQ(getParameter(processor, "revSend"), 20.0f);

    juce::MemoryBlock state;
    // Taken while revSend is 20 and before the gesture to 40, so the 20 at the end shows that the
    // state was restored.
    processor.getStateInformation(state);
    gesture(processor, "revSend", 40.0f);
    ASSERT_TRUE(processor.getUndoManager().canUndo());
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_FALSE(processor.getUndoManager().canUndo()) << "a host's state";
    EXPECT_EQ(getParameter(processor, "revSend"), 20.0f);
}
} // namespace
} // namespace q8m_test
