/*
 * Checks which parameters move when a MIDI controller is played, or when a parameter that governs
 * others is set: reverb type, effect type, temperament or velocity curve. Plain values are read
 * before and after a change and compared with what is expected to move. Controllers come in
 * through an audio block, and changes made on another thread set just the governing parameter; in
 * both cases handleAudioThreadMessages(), called from the test's own thread, completes the work.
 * Where the engine matters, the journal of a block is compared instead. Restored states and loaded
 * presets must keep their stored values in spite of the rewriting.
 */
#include "PresetFixtures.h"
#include "ProcessorTestSupport.h"

#include "plugin/ParameterLayout.h"
#include "cReverbMacro.h"
#include "plugin/cTemperament.h"
#include "plugin/cVelocityCompander.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace q8m_test
{
namespace
{
using Journal = std::vector<std::string>;
using Values = std::map<std::string, float>;
// Parameters to set, in this order (a type before its own parameters).
using Settings = std::vector<std::pair<std::string, float>>;

// In the order of the array in reverbValues(), which pairs ids and numbers by index.
constexpr const char* kReverbIds[] = { "revLevel", "revDamp", "revSize", "revWidth", "revPredelay" };
// The effect numbers serve both as values of the "efx1Type" to "efx3Type" parameters and as the
// type argument of efxId().
constexpr int kChorus = 5;
constexpr int kDelay = 8;
constexpr int kWahWah = 15;
constexpr int kCutFilter = 16;
constexpr int kWerckmeisterIII = 10;
constexpr int kTrigHigh = 20;

juce::MidiMessage controller(int number, int value)
{
    return juce::MidiMessage::controllerEvent(1, number, value);
}

// The slot counts from 0 here, while the type parameters count from 1: efxId(0, kWahWah, 1)
// belongs with efx1Type.
std::string efxId(int slot, int type, int index)
{
    return ParameterLayout::getEfxParameterId(slot, type, index).toStdString();
}

std::string keyId(int key)
{
    return ParameterLayout::getTemperamentKeyId(key).toStdString();
}

// Every parameter's plain value by id.
Values allValues(juce::AudioProcessor& processor)
{
    Values values;
    for (juce::AudioProcessorParameter* parameter : processor.getParameters())
    {
        // getValue() is normalised to 0..1, so the ranged type is needed to get back to plain
        // units. Casting to a reference makes a parameter of another kind throw instead of being
        // skipped.
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&>(*parameter);
        values[ranged.paramID.toStdString()] = ranged.convertFrom0to1(ranged.getValue());
    }
    return values;
}

// The parameters whose values differ between two snapshots.
Values changedValues(const Values& before, const Values& after)
{
    Values changed;
    // Both snapshots must hold the same ids, since at() throws for one missing from before. The
    // comparison is exact, and a value rewritten with the number it already had does not count as
    // changed.
    for (const auto& [id, value] : after)
        if (before.at(id) != value)
            changed[id] = value;
    return changed;
}

// Takes the expected numbers from the macro table itself, so the tests check that a type's row
// reaches the parameters, not what the row contains.
Values reverbValues(int type)
{
    const cReverbMacro::Macro& macro = cReverbMacro().getMacro(type);
    const int values[] = { macro.level, macro.damping, macro.size, macro.width, macro.predelay };
    Values expected;
    for (int i = 0; i < 5; ++i)
        expected[kReverbIds[i]] = static_cast<float>(values[i]);
    return expected;
}

void setAll(juce::AudioProcessor& processor, const Settings& values)
{
    for (const auto& [id, value] : values)
        setParameter(processor, id, value);
}

// Looks at the listed ids alone; a parameter that moved without being listed is caught by
// changedValues(), not here.
void expectValues(juce::AudioProcessor& processor, const Values& expected, const std::string& context)
{
    for (const auto& [id, value] : expected)
        EXPECT_EQ(getParameter(processor, id), value) << id << " (" << context << ")";
}

juce::MemoryBlock stateOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

// GoogleTest builds a new fixture object for each test, so parameter values and journal entries do
// not carry over from one test to the next.
class ControllerFeedbackTest : public ProcessorTest
{
protected:
    // Prepared, and the first block (fonts, full state) behind it.
    void startPlaying()
    {
        // Set before the first block because the tests compare whole journals, down to an empty
        // one for a block with nothing to send.
        processor.recordRenders = false;
        processor.prepareToPlay(48000.0, 512);
        // Dropping the returned journal keeps what the first block sends out of later comparisons.
        block();
    }

    // Each event pairs a sample offset in the block with its message. The journal is taken after
    // every run, so a test sees what this one block sent.
    Journal block(const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
    {
        runBlock(processor, 512, events);
        return processor.take();
    }

    RecordingProcessor processor;
};

TEST_F(ControllerFeedbackTest, PlayedControllersReachTheirParametersOnTheMessageThread)
{
    struct Case
    {
        int controller;
        int value;
        Settings before; // set first
        // Must be complete: a parameter that moves without being listed fails the row, and an
        // empty map means that nothing may move.
        Values changed;
    };
    // The rows share one processor, so order matters: the last one needs the wah and cut filter
    // types chosen by the row above it. Centred parameters take the controller value minus 64, so
    // 0 gives -64, 127 gives 63 and 100 gives 36. Controller 106 at 64 therefore gives 0, and the
    // move to 20 beforehand makes that visible as a change. Controller 121 brings the modulation
    // to 0 even though its own value is 99.
    const Case cases[] = {
        { 1, 30, {}, { { "modulation", 30.0f } } },
        { 10, 0, {}, { { "masterPan", -64.0f } } },
        { 10, 127, {}, { { "masterPan", 63.0f } } },
        { 91, 55, {}, { { "revSend", 55.0f } } },
        { 106, 64, { { "q8mcontrol1", 20.0f } }, { { "q8mcontrol1", 0.0f } } },
        { 108, 0, {}, { { "q8mcontrol3", -64.0f } } },
        { 111, 100, {}, { { "q8mcontrol6", 36.0f } } },
        { 121, 99, { { "modulation", 30.0f } }, { { "modulation", 0.0f } } },
        { 7, 20, {}, {} },
        { 64, 127, {}, {} },
        { 95, 127, { { "efx1Type", kChorus }, { "efx2Type", kChorus }, { "efx3Type", kChorus } }, {} },
        { 95,
          0,
          { { "efx1Type", kWahWah }, { "efx2Type", kCutFilter }, { "efx3Type", kChorus } },
          { { efxId(0, kWahWah, 1), 0.0f }, { efxId(1, kCutFilter, 0), 0.0f } } },
        { 95, 64, {}, { { efxId(0, kWahWah, 1), 64.0f }, { efxId(1, kCutFilter, 0), 64.0f } } },
    };

    startPlaying();
    for (const Case& test : cases)
    {
        const std::string context = std::to_string(test.controller) + " = " + std::to_string(test.value);
        setAll(processor, test.before);
        // Taken after the row's own settings, because choosing an effect type also rewrites
        // parameters, which would otherwise be counted as the controller's doing.
        const Values before = allValues(processor);
        block({ { 0, controller(test.controller, test.value) } });
        EXPECT_EQ(allValues(processor), before) << "not before the message thread runs: " << context;

        // The test's thread plays the message thread's part, so no message loop has to run.
        processor.handleAudioThreadMessages();
        EXPECT_EQ(changedValues(before, allValues(processor)), test.changed) << context;
    }
}

TEST_F(ControllerFeedbackTest, EffectManualReachesTheEngineEvenWhenTheValueStaysTheSame)
{
    setParameter(processor, "efx2Type", kCutFilter);
    startPlaying();

    // This block's journal is not examined; the effect message is looked for in the block that
    // follows handleAudioThreadMessages().
    block({ { 0, controller(95, 64) } });
    processor.handleAudioThreadMessages();
    EXPECT_EQ(getParameter(processor, efxId(1, kCutFilter, 0)), 64.0f);
    EXPECT_EQ(block(), Journal({ describeChannelSysex(300, 64) }));

    // The same value again: the parameter does not move, the engine hears it anyway.
    block({ { 0, controller(95, 64) } });
    processor.handleAudioThreadMessages();
    EXPECT_EQ(block(), Journal({ describeChannelSysex(300, 64) }));
    // One controller event leads to one message, so a further block without input must send
    // nothing.
    EXPECT_EQ(block(), Journal());
}

TEST_F(ControllerFeedbackTest, AllNotesOffForgetsTheSoundingKeysAtOnce)
{
    startPlaying();
    const auto noteOn = [](int key) { return juce::MidiMessage::noteOn(1, key, static_cast<std::uint8_t>(100)); };
    // Events at the same offset keep their list order, so the second note-on comes after
    // controller 123. The missing noteOff between the two shows that the key was forgotten within
    // the block, not at its end.
    EXPECT_EQ(block({ { 0, noteOn(60) }, { 0, controller(123, 0) }, { 0, noteOn(60) } }),
              Journal({ "noteOn 60 100", "cc 123 0", "noteOn 60 100" }));
    // Without it the sounding key is ended before it starts again.
    EXPECT_EQ(block({ { 0, noteOn(60) } }), Journal({ "noteOff 60 64", "noteOn 60 100" }));
}

TEST_F(ControllerFeedbackTest, MetaParametersRewriteWhatDependsOnThem)
{
    struct Case
    {
        const char* name;
        Settings before; // set first
        Settings change;
        Values after; // what the parameters then hold; every other one keeps its value
    };
    Values reverb = reverbValues(7);
    reverb["revType"] = 7;
    // The chorus value of 200 is listed because it must outlive the switch to the delay. The loop
    // below adds the delay's five defaults, among them the 500 and 100 that replace the 900 and 10
    // set beforehand.
    Values delay = { { "efx1Type", kDelay }, { efxId(0, kChorus, 0), 200 } };
    const float delayDefaults[] = { 500, 500, 12, 50, 100 };
    for (int index = 0; index < 5; ++index)
        delay[efxId(0, kDelay, index)] = delayDefaults[index];
    // The nine points follow the selector in the layout.
    Values velocity = { { "velcompPreset", kTrigHigh } };
    const cVelocityCompander::Points points = cVelocityCompander().getCurve(kTrigHigh);
    const juce::Array<juce::AudioProcessorParameter*>& all = processor.getParameters();
    // The point ids are found by position, starting one past the selector, so a parameter inserted
    // between them in the layout would shift the expected ids. The fixture's processor is used
    // here for its ids, not its values.
    const int firstPoint = processor.getParameterTree().getParameter("velcompPreset")->getParameterIndex() + 1;
    for (int i = 0; i < cVelocityCompander::kPointCount; ++i)
        velocity[dynamic_cast<const juce::RangedAudioParameter*>(all[firstPoint + i])->paramID.toStdString()] =
            points[static_cast<std::size_t>(i)];

    const Case cases[] = {
        { "reverb type", {}, { { "revType", 7 } }, reverb },
        { "effect type: that type's defaults, the other types keep theirs",
          { { "efx1Type", kChorus },
            { efxId(0, kChorus, 0), 200 },
            { efxId(0, kDelay, 0), 900 },
            { efxId(0, kDelay, 4), 10 } },
          { { "efx1Type", kDelay } },
          delay },
        { "Thru has nothing to reset", { { "efx3Type", kChorus } }, { { "efx3Type", 0 } }, { { "efx3Type", 0 } } },
        { "velocity curve", {}, { { "velcompPreset", kTrigHigh } }, velocity },
        { "sound id outside a restore", {}, { { "soundId", 2 } }, { { "soundId", 2 } } },
    };

    for (const Case& test : cases)
    {
        // A new processor for each row keeps the rows independent of each other.
        AudioPluginAudioProcessor fresh;
        setAll(fresh, test.before);
        const Values before = allValues(fresh);
        setAll(fresh, test.change);
        Values expected = before;
        for (const auto& [id, value] : test.after)
            expected[id] = value;
        // Both sides are reduced to their differences from the start. Listed values that already
        // held, such as the chorus's 200, drop out of both, while an unlisted move still fails.
        EXPECT_EQ(changedValues(before, allValues(fresh)), changedValues(before, expected)) << test.name;
    }
}

// Preset and root each rewrite the key values when set. Changing the root alone gives key 60 the
// offset -391 and takes key 69 from 0 to 196, without the preset being chosen again.
TEST_F(ControllerFeedbackTest, TemperamentFollowsRootAndClampsUserOffsets)
{
    setParameter(processor, "temperamentPreset", kWerckmeisterIII);
    EXPECT_EQ(getParameter(processor, keyId(61)), -391.0f);
    EXPECT_EQ(getParameter(processor, keyId(69)), 0.0f);
    setParameter(processor, "temperamentRoot", 1);
    EXPECT_EQ(getParameter(processor, keyId(60)), -391.0f);
    EXPECT_EQ(getParameter(processor, keyId(69)), 196.0f);

    // Keys not set here stay at 0. The three others try both limits and an ordinary value: 10000
    // is cut to 9999, -10000 to -9999, and -300 passes unchanged.
    cTemperament::Tuning user {};
    user[60] = 10000;
    user[61] = -10000;
    user[62] = -300;
    // Saved before it is selected, because the selection has to find it. The check is fatal, as
    // nothing below would mean much after a failed save.
    ASSERT_EQ(cTemperament().saveUser(cTemperament::kFirstUserType, user), 0);
    setParameter(processor, "temperamentPreset", cTemperament::kFirstUserType);
    // The root is still 1, yet keys 60 to 62 hold their own entries, so the root does not shift
    // this user tuning.
    EXPECT_EQ(getParameter(processor, keyId(60)), 9999.0f);
    EXPECT_EQ(getParameter(processor, keyId(61)), -9999.0f);
    EXPECT_EQ(getParameter(processor, keyId(62)), -300.0f);
    // The previous tuning left 196 here, so offsets of zero have to be written too.
    EXPECT_EQ(getParameter(processor, keyId(69)), 0.0f);
}

TEST_F(ControllerFeedbackTest, SelectingTheCurveThatIsAlreadyThereNotifiesNothingFurther)
{
    ProcessorWatcher watcher(processor);
    // User curve 1 has no file, so it is the linear curve the points already hold.
    setParameter(processor, "velcompPreset", cVelocityCompander::kFirstUserCurve);
    // The one notification is the selector's own. The count then carries on: the second selection
    // alone brings it to 2, so more than 2 means that at least one point was announced as well.
    EXPECT_EQ(watcher.hostParameterChanges, 1);
    setParameter(processor, "velcompPreset", kTrigHigh);
    EXPECT_GT(watcher.hostParameterChanges, 2);
}

// A stored state whose dependent values are not what their meta parameters would write.
Values storedState()
{
    // Selecting kTrigHigh by hand puts velcompFf at 24, for example, so the 77 here survives only
    // if the dependent values are left alone.
    return { { "revType", 7 },
             { "revLevel", 99 },
             { "revSize", 1 },
             { "efx1Type", kDelay },
             { efxId(0, kDelay, 0), 300 },
             { "temperamentPreset", kWerckmeisterIII },
             { keyId(60), 123 },
             { "velcompPreset", kTrigHigh },
             { "velcompFf", 77 },
             { "soundId", 2 } };
}

TEST_F(ControllerFeedbackTest, RestoredStatesKeepTheirStoredValuesAndSelectTheirSound)
{
    const Values stored = storedState();
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(*makePresetState(stored), state);

    startPlaying();
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    expectValues(processor, stored, "restored state");
    const Journal sent = block();
    // Fatal, because the range of three entries below would run past the end of a shorter journal.
    // Sound id 2 goes out as bank select 0 and 0, then program change 1.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(Journal(sent.begin(), sent.begin() + 3), Journal({ "cc 0 0", "cc 32 0", "pc 1" }))
        << "the sound followed soundId";

    // Afterwards the meta parameters rewrite again.
    setParameter(processor, "revType", 3);
    // The protection ends with the restore, so the stored reverb values now give way to those of
    // type 3.
    expectValues(processor, reverbValues(3), "another reverb type");
}

TEST_F(ControllerFeedbackTest, LoadedPresetsKeepTheirStoredValues)
{
    const Values stored = storedState();
    ASSERT_TRUE(writeFactoryPresets(install, { { "Plain", "plain.qvb", {} }, { "Stored", "stored.qvb", stored } }));
    // Built after the preset files exist. Program 1 is the second entry, "Stored", so its values
    // arrive through a program change.
    AudioPluginAudioProcessor loading;
    loading.setCurrentProgram(1);
    expectValues(loading, stored, "loaded preset");
}

TEST_F(ControllerFeedbackTest, ChangesFromAnotherThreadAreFinishedOnTheMessageThread)
{
    const Values defaults = allValues(processor);
    // The ids are built here, outside the counted stretch, so their own memory does not show up in
    // the count.
    const std::pair<juce::String, float> changes[] = { { "revType", 3 },
                                                       { "efx2Type", kDelay },
                                                       { "temperamentPreset", kWerckmeisterIII },
                                                       { "velcompPreset", kTrigHigh } };
    // Stays at -1 if the thread never stores its count, which fails the check for 0.
    int allocations = -1;
    // As a host's automation on the audio thread.
    std::thread automation([&] {
        const AllocationCounter counter;
        for (const auto& [id, value] : changes)
            setParameter(processor, id, value);
        allocations = counter.count();
    });
    // The join has to come before the count and the parameters are read, as it makes the other
    // thread's writes visible here.
    automation.join();
    EXPECT_EQ(allocations, 0);
    const Values changed = changedValues(defaults, allValues(processor));
    EXPECT_EQ(changed, Values({ { "revType", 3 },
                                { "efx2Type", kDelay },
                                { "temperamentPreset", kWerckmeisterIII },
                                { "velcompPreset", kTrigHigh } }))
        << "nothing rewritten on the automation's thread";

    // This one call completes the rewrites for all four selectors.
    processor.handleAudioThreadMessages();
    expectValues(processor, reverbValues(3), "reverb macro");
    EXPECT_EQ(getParameter(processor, efxId(1, kDelay, 0)), 500.0f);
    EXPECT_EQ(getParameter(processor, keyId(61)), -391.0f);
    EXPECT_EQ(getParameter(processor, "velcompFf"), 24.0f);
}

TEST_F(ControllerFeedbackTest, ARestoreDropsRewritesStillWaitingForTheMessageThread)
{
    AudioPluginAudioProcessor source;
    setParameter(source, "revType", 5);
    // Set after the type, whose macro would otherwise overwrite it.
    setParameter(source, "revLevel", 99);
    const juce::MemoryBlock state = stateOf(source);

    // Leaves the rewrite for reverb type 3 waiting, since handleAudioThreadMessages() is not
    // called before the restore.
    std::thread automation([this] { setParameter(processor, "revType", 3); });
    automation.join();
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    // A rewrite that had survived the restore would run here and replace the 99 with the level of
    // a macro.
    processor.handleAudioThreadMessages();
    EXPECT_EQ(getParameter(processor, "revType"), 5.0f);
    EXPECT_EQ(getParameter(processor, "revLevel"), 99.0f);
}
} // namespace
} // namespace q8m_test
