/*
 * Checks the processor's program list, which is the list of presets, and the ways to move through
 * it: selection by the host, stepping, saving, deleting, loading a record and an answer from the
 * assistant. Each preset stores its own reverb send value, so reading that one parameter tells
 * which file was loaded last, or that none was. A watcher counts the messages to the bus apart
 * from the program changes reported to the host, since the ways differ in whom they tell.
 */
#include "PresetFixtures.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace q8m_test
{
namespace
{
using Texts = std::vector<std::string>;

// Sets only what a load needs to find a file. The type stays as constructed, and loading such a
// record looks among the factory presets, where the tests put their files.
PresetData recordOf(const char* name, const char* filename)
{
    PresetData record;
    record.name = name;
    record.filename = filename;
    return record;
}

// Three factory presets and one user preset named like the first: programs 0..3. Each one's
// reverb send tells which preset the parameters came from.
class ProgramsTest : public ProcessorTest
{
protected:
    ProgramsTest()
    {
        EXPECT_TRUE(writeFactoryPresets(install, { { "Grand Piano", "grand.qvb", { { "revSend", 10.0f } } },
                                                   { "Warm Keys", "warm.qvb", { { "revSend", 20.0f } } },
                                                   { "Bright", "bright.qvb", { { "revSend", 30.0f } } } }));
        EXPECT_TRUE(writeUserPresets(install, { { "Grand Piano", "mine.qvb", { { "revSend", 40.0f } } } }));
    }

    juce::File factoryFile(const char* name) const
    {
        return install.getDataFolder().getChildFile("Preset").getChildFile(name);
    }
};

using EmptyProgramsTest = ProcessorTest;

TEST_F(ProgramsTest, ProgramsAreThePresetsFactoryFirst)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ(processor.getNumPrograms(), 4);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(getParameter(processor, "revSend"), 10.0f) << "the first preset is loaded at construction";

    // Indexes outside the list get a made-up name that counts from 1, so -1 gives "Program 0" and
    // 4 gives "Program 5". The two presets called "Grand Piano" are both listed under their plain
    // name.
    const std::pair<int, const char*> names[] = {
        { -1, "Program 0" }, { 0, "Grand Piano" }, { 1, "Warm Keys" },
        { 2, "Bright" },     { 3, "Grand Piano" }, { 4, "Program 5" },
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ(processor.getProgramName(index), name) << index;
}

TEST_F(ProgramsTest, TheHostSelectingAProgramLoadsItsPresetAndTellsTheBusButNotTheHost)
{
    AudioPluginAudioProcessor processor;
    // Created after the processor, so the load at construction is not counted.
    ProcessorWatcher watcher(processor);
    processor.setCurrentProgram(3);
    EXPECT_EQ(processor.getCurrentProgram(), 3);
    EXPECT_EQ(getParameter(processor, "revSend"), 40.0f);
    EXPECT_EQ(processor.getPresetDatabase().currentPreset.type, PresetData::kUser);
    EXPECT_EQ(watcher.programMessages, 1);
    EXPECT_EQ(watcher.hostProgramChanges, 0) << "the host chose it";

    // With four programs 4 is the first index too high. Such calls have to leave the program, the
    // parameters and the counts alone.
    for (const int outside : { -1, 4, 100 })
        processor.setCurrentProgram(outside);
    EXPECT_EQ(processor.getCurrentProgram(), 3);
    EXPECT_EQ(getParameter(processor, "revSend"), 40.0f);
    EXPECT_EQ(watcher.programMessages, 1);
    EXPECT_EQ(watcher.hostProgramChanges, 0);
}

TEST_F(ProgramsTest, TheHostSelectingTheCurrentProgramAgainKeepsItsValues)
{
    AudioPluginAudioProcessor processor;
    processor.setCurrentProgram(3);
    // An edit that is not saved. Hosts may set the current program again at any time, and loading
    // the preset once more would throw the edit away.
    setParameter(processor, "revSend", 77.0f);
    ProcessorWatcher watcher(processor);
    processor.setCurrentProgram(3);
    EXPECT_EQ(getParameter(processor, "revSend"), 77.0f);
    EXPECT_EQ(watcher.programMessages, 0);

    processor.setCurrentProgram(2);
    processor.setCurrentProgram(3);
    EXPECT_EQ(getParameter(processor, "revSend"), 40.0f) << "another program and back loads the preset";
}

TEST_F(ProgramsTest, SteppingThroughTheProgramsTellsBusAndHost)
{
    AudioPluginAudioProcessor processor;
    ProcessorWatcher watcher(processor);
    // Here the change starts in the plugin, so the host has to be told, unlike in
    // setCurrentProgram.
    processor.stepProgram(1);
    EXPECT_EQ(processor.getCurrentProgram(), 1);
    EXPECT_EQ(watcher.programMessages, 1);
    EXPECT_EQ(watcher.hostProgramChanges, 1);
}

TEST_F(ProgramsTest, PresetsSavedAfterConstructionAreProgramsTheHostIsNotToldOf)
{
    AudioPluginAudioProcessor processor;
    ProcessorWatcher watcher(processor);
    setParameter(processor, "revSend", 50.0f);
    // The file name is given without an extension; the preset ends up as later.qvb in the user
    // folder.
    processor.savePreset(recordOf("Later", "later"), false);

    ASSERT_EQ(processor.getNumPrograms(), 5);
    EXPECT_EQ(processor.getProgramName(4), "Later");
    EXPECT_EQ(processor.getCurrentProgram(), 4) << "the saved preset is the current program";
    EXPECT_TRUE(install.getUserFolder().getChildFile("Preset/later.qvb").existsAsFile());
    EXPECT_EQ(watcher.programMessages, 1);
    EXPECT_EQ(watcher.hostProgramChanges, 0);

    // Goes from 4 to 3, which is among the four programs that existed at construction, so the host
    // is told. This also loads 40 over the edited value, so the 50 read after stepping forward
    // again must come from the saved file.
    processor.stepProgram(-1);
    EXPECT_EQ(watcher.hostProgramChanges, 1);
    processor.stepProgram(1);
    EXPECT_EQ(getParameter(processor, "revSend"), 50.0f);
    // One message for the save and one for each of the two steps.
    EXPECT_EQ(watcher.programMessages, 3);
    EXPECT_EQ(watcher.hostProgramChanges, 1) << "the saved preset lies beyond what the host was told";
}

TEST_F(ProgramsTest, SavingOverAPresetKeepsFactoryPresetsAndRewritesUserPresets)
{
    AudioPluginAudioProcessor processor;
    ErrorMessageLog errors;
    processor.setCurrentProgram(1);
    setParameter(processor, "revSend", 66.0f);

    // Refusing has to leave everything as it was: an error is shown, and neither the program nor
    // the current record moves to the preset that was to be overwritten.
    processor.savePreset(processor.getPresetDatabase().getPreset(0), true);
    EXPECT_EQ(errors.take(), Texts({ "Cannot overwrite factory presets" }));
    EXPECT_EQ(processor.getCurrentProgram(), 1);
    EXPECT_EQ(processor.getPresetDatabase().currentPreset.name, "Warm Keys");

    // Preset 3 is a user preset, so its file is rewritten with the current parameters, it becomes
    // the current program and the list does not grow.
    processor.savePreset(processor.getPresetDatabase().getPreset(3), true);
    EXPECT_EQ(errors.take(), Texts());
    EXPECT_EQ(processor.getCurrentProgram(), 3);
    EXPECT_EQ(processor.getNumPrograms(), 4);

    // The detour over program 0 is needed, since selecting the current program again loads nothing
    // and 66 would just be the value still set.
    processor.setCurrentProgram(0);
    processor.setCurrentProgram(3);
    EXPECT_EQ(getParameter(processor, "revSend"), 66.0f);
}

TEST_F(ProgramsTest, StepProgramMovesOneAtATimeWithoutWrappingAround)
{
    struct Case
    {
        int start;
        int step;
        int expected;
    };
    // Covers both ends and the step across the border between factory and user presets, from 2 to
    // 3. At 0 and 3 a step outwards stays where it is.
    const Case cases[] = { { 0, -1, 0 }, { 0, 1, 1 }, { 2, 1, 3 }, { 3, 1, 3 }, { 3, -1, 2 } };

    AudioPluginAudioProcessor processor;
    for (const Case& test : cases)
    {
        processor.setCurrentProgram(test.start);
        processor.stepProgram(test.step);
        EXPECT_EQ(processor.getCurrentProgram(), test.expected) << test.start << " " << test.step;
    }
    EXPECT_EQ(getParameter(processor, "revSend"), 30.0f) << "the last step loaded preset 2";

    // A current program beyond the list after a deletion counts as the last one.
    processor.setCurrentProgram(3);
    // Deleting leaves presets 0 to 2 while the current program is still 3. It counts as 2, so one
    // step back gives 1.
    ASSERT_EQ(processor.getPresetDatabase().deletePreset(processor.getPresetDatabase().getPreset(3)), 0);
    processor.stepProgram(-1);
    EXPECT_EQ(processor.getCurrentProgram(), 1);
}

TEST_F(EmptyProgramsTest, StepProgramWithoutPresetsDoesNothing)
{
    // The standard installation has no presets here, so the program stays at 0 and there is
    // nothing to step to.
    AudioPluginAudioProcessor processor;
    ProcessorWatcher watcher(processor);
    for (const int step : { -1, 1 })
        processor.stepProgram(step);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(watcher.programMessages, 0);
}

TEST_F(ProgramsTest, PresetsThatCannotBeLoadedAreShownAndLeaveTheParameters)
{
    AudioPluginAudioProcessor processor;
    ErrorMessageLog errors;

    // No such file exists, so two messages appear, the specific one first, and the current record
    // is kept.
    processor.loadPreset(recordOf("Gone", "gone.qvb"));
    EXPECT_EQ(errors.take(), Texts({ "Couldn't find preset file", "Error loading preset" }));
    EXPECT_EQ(processor.getPresetDatabase().currentPreset.name, "Grand Piano");

    // A file that is no XML: the record has already become the current one.
    ASSERT_TRUE(factoryFile("broken.qvb").replaceWithText("not XML"));
    processor.loadPreset(recordOf("Broken", "broken.qvb"));
    EXPECT_EQ(errors.take(), Texts({ "Error loading preset" }));
    EXPECT_EQ(processor.getPresetDatabase().currentPreset.name, "Broken");

    // XML of another kind is passed over in silence.
    ASSERT_TRUE(factoryFile("other.qvb").replaceWithText("<other><PARAM id=\"revSend\" value=\"90\"/></other>"));
    processor.loadPreset(recordOf("Other", "other.qvb"));
    EXPECT_EQ(errors.take(), Texts());

    // Still the value loaded at construction: none of the three attempts changed it, not even the
    // file with a revSend of 90 under a foreign root element.
    EXPECT_EQ(getParameter(processor, "revSend"), 10.0f);
}

TEST_F(ProgramsTest, PresetsAreFoundByNameIgnoringCaseAndSpaces)
{
    AudioPluginAudioProcessor processor;
    // Case and spaces are ignored, but the rest has to match in full, so "Brightest" does not find
    // "Bright". Presets 0 and 3 share a name and the first one wins. An empty name finds nothing.
    const std::pair<const char*, int> cases[] = {
        { "Grand Piano", 0 }, { "grand piano", 0 }, { "GrandPiano", 0 }, { " GRAND  PIANO ", 0 },
        { "warmkeys", 1 },    { "Bright", 2 },      { "Brightest", -1 }, { "", -1 },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(AudioPluginAudioProcessor::findPresetByName(processor.getPresetDatabase(), name), expected) << name;
}

TEST_F(ProgramsTest, AssistantAnswersSelectThePresetTheyName)
{
    AudioPluginAudioProcessor processor;
    processor.aiAssistant.presetName = "warm keys";
    // The synchronous call runs the listeners before it returns, so the result can be checked at
    // once without running a message loop.
    processor.aiAssistant.sendSynchronousChangeMessage();
    EXPECT_EQ(processor.getCurrentProgram(), 1);
    EXPECT_EQ(getParameter(processor, "revSend"), 20.0f);

    // A failed answer, a name without preset and another broadcaster change nothing.
    for (const char* name : { "", "Harpsichord" })
    {
        processor.aiAssistant.presetName = name;
        processor.aiAssistant.sendSynchronousChangeMessage();
    }
    juce::ChangeBroadcaster other;
    // The name is one that would be found, so only the sender can be the reason that nothing
    // changes.
    processor.aiAssistant.presetName = "bright";
    processor.changeListenerCallback(&other);
    EXPECT_EQ(processor.getCurrentProgram(), 1);
}
} // namespace
} // namespace q8m_test
