/*
 * Drives the processor through its EditorController interface and checks that what is done there
 * shows up in the processor itself. The fixture writes two presets before a test body runs, and
 * each test then builds its own processor. The presets differ in revSend, 10 against 20, so that
 * this one value tells which of them is loaded.
 */
#include "PluginEditor.h"
#include "PresetFixtures.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace q8m_test
{
namespace
{
// Two factory presets; the editor reaches them only through the controller.
class EditorControllerTest : public ProcessorTest
{
protected:
    // Uses EXPECT because GoogleTest's fatal assertions cannot be used in a constructor.
    EditorControllerTest()
    {
        EXPECT_TRUE(writeFactoryPresets(install, { { "Grand Piano", "grand.qvb", { { "revSend", 10.0f } } },
                                                   { "Warm Keys", "warm.qvb", { { "revSend", 20.0f } } } }));
    }
};
} // namespace

TEST_F(EditorControllerTest, TheEditorIsTheProductsOwnAndCountsEachWindow)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ(processor.getEditorOpenCount(), 0);

    // The caller owns the editor that createEditor() returns. Declared after the processor, both
    // editors are destroyed before it.
    const std::unique_ptr<juce::AudioProcessorEditor> first(processor.createEditor());
    ASSERT_NE(dynamic_cast<AudioPluginAudioProcessorEditor*>(first.get()), nullptr);
    EXPECT_EQ(first->getAudioProcessor(), &processor);
    EXPECT_EQ(processor.getEditorOpenCount(), 1);

    const std::unique_ptr<juce::AudioProcessorEditor> second(processor.createEditor());
    EXPECT_EQ(processor.getEditorOpenCount(), 2);
}

TEST_F(EditorControllerTest, ProgramCallsThroughTheControllerChangeTheProcessorsProgram)
{
    AudioPluginAudioProcessor processor;
    ProcessorWatcher watcher(processor);
    EditorController& controller = processor;
    ASSERT_EQ(controller.getNumPrograms(), 2);
    EXPECT_EQ(controller.getProgramName(1), "Warm Keys");
    EXPECT_EQ(controller.getLastProgramIndex(), 1);

    controller.stepProgram(+1);
    EXPECT_EQ(processor.getCurrentProgram(), 1);
    EXPECT_EQ(getParameter(processor, "revSend"), 20.0f);
    // The watcher's count adds up over the test: one message for each program change, so 1 here
    // and 2 after the next selection.
    EXPECT_EQ(watcher.programMessages, 1);
    controller.selectProgram(0);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(getParameter(processor, "revSend"), 10.0f);
    EXPECT_EQ(watcher.programMessages, 2);
    // Returns to program 1 and its revSend of 20, so that loading preset 0 below has something to
    // change.
    controller.stepProgram(+1);

    controller.loadPreset(controller.getPresetDatabase().getPreset(0), true);
    EXPECT_EQ(getParameter(processor, "revSend"), 10.0f);
    EXPECT_EQ(controller.getPresetDatabase().currentPreset.name, "Grand Piano");
}

TEST_F(EditorControllerTest, TheControllersParametersAreTheProcessors)
{
    AudioPluginAudioProcessor processor;
    EditorController& controller = processor;
    *controller.getParameterHandles().reverb.send = 33;
    EXPECT_EQ(getParameter(processor, "revSend"), 33.0f);

    // The lookup by id and the ready-made handle must lead to the same parameter, which their
    // indices show.
    juce::RangedAudioParameter* send = controller.getParameterTree().getParameter("revSend");
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->getParameterIndex(), controller.getParameterHandles().reverb.send->getParameterIndex());
}
} // namespace q8m_test
