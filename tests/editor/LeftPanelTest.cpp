// The left panel on a real processor: every control bound to its parameter both ways, the
// temperament and root lists, the root note shown only for twelve-note temperaments (also when
// the temperament changes on another thread), the control captions of the current sound with
// "None" hidden, following host program changes, Edit asking for the temperament editor, and
// a snapshot.
#include "EditorTestSupport.h"
#include "PanelTestSupport.h"

#include "LeftPanelComponent.h"
#include "MainPanelComponent.h"
#include "ParameterChoices.h"

#include "PresetFixtures.h"
#include "support/TestBank.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace q8m_test
{
namespace
{
// Tone numbers as the sound list writes them and as the soundId parameter holds them; the factory
// presets and the list must agree on them.
constexpr int kFourControlsTone = 3;
constexpr int kSixControlsTone = 4;

// A bank beside the standard one whose two presets name their controls: the first four kinds
// and two unassigned ones, then six kinds.
bool addControlBank(TestDataFolder& install)
{
    TestBank bank("Control Bank");
    const int tone = bank.addSine("Tone", 100);
    TestBank::Preset& four = bank.addPreset("Four Controls", 5).pluginType(0);
    TestBank::Preset& six = bank.addPreset("Six Controls", 6).pluginType(0);
    // The first preset gets kinds 1, 2, 3, 4, 0, 0 and the second 6 to 11. Kind 0 is the one
    // captioned "None".
    for (int i = 0; i < 6; ++i)
    {
        four.control(i, i < 4 ? i + 1 : 0);
        six.control(i, i + 6);
    }
    four.addZone(tone);
    six.addZone(tone);
    // The list ties each tone to its bank preset by number: tone 3 to preset 5 and tone 4 to
    // preset 6, the numbers given to addPreset above. The && leaves the list unwritten when adding
    // the bank failed.
    return install.addBank("controls.sf2", bank) &&
           install.writeSoundList({ { "Test Keys", 1, 0, 0, 0 },
                                    { "Test Low", 2, 1, 0, 0 },
                                    { "Four Controls", kFourControlsTone, 5, 0, 0 },
                                    { "Six Controls", kSixControlsTone, 6, 0, 0 } });
}

const std::vector<std::string> kFourNames = { "Hammer Noise",     "Key Off Noise", "Damper Noise",
                                              "String Resonance", "None",          "None" };
const std::vector<std::string> kSixNames = { "Bell", "Growl", "Cabinet Reso", "Click On", "Click Off", "Percussion" };

class LeftPanelTest : public EditorTest
{
protected:
    LeftPanelTest()
    {
        EXPECT_TRUE(addControlBank(install));
        EXPECT_TRUE(writeFactoryPresets(
            install, { { "Four", "four.qvb", { { "soundId", static_cast<float>(kFourControlsTone) } } },
                       { "Six", "six.qvb", { { "soundId", static_cast<float>(kSixControlsTone) } } } }));
        // Made only now, after the bank and the presets are written, so that the processor starts
        // with them in place. The panel comes last because it is built on the processor.
        processor = std::make_unique<AudioPluginAudioProcessor>();
        panel = std::make_unique<LeftPanelComponent>(*processor);
        panel->setBounds(MainPanelComponent::layOut(800, 550).leftPanel.withZeroOrigin());
    }

    // The engine made and the sound banks handed to it, as a host's first block does; the
    // block's program notice handed on as the processor's timer does.
    void startEngine()
    {
        // Until this has run, the captions read "None" for all six controls. The block below
        // matches the 512 samples announced here.
        processor->prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
        processor->handleAudioThreadMessages();
    }

    std::vector<std::string> captions()
    {
        std::vector<std::string> names;
        for (int i = 0; i < LeftPanelComponent::controlCount; ++i)
            names.push_back(panel->getControlKnob(i).getName().toStdString());
        return names;
    }

    std::vector<bool> shownKnobs()
    {
        std::vector<bool> shown;
        for (int i = 0; i < LeftPanelComponent::controlCount; ++i)
            shown.push_back(panel->getControlKnob(i).isVisible());
        return shown;
    }

    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<LeftPanelComponent> panel;
};

TEST_F(LeftPanelTest, EveryControlIsBoundToItsParameterBothWays)
{
    const ParameterHandles& handles = processor->getParameterHandles();
    // Each row names a control, its parameter and two different values; whatever the parameter
    // holds at the start, at least one of them is a real change.
    std::vector<ControlProbe> probes = {
        knobProbe("Master Tune", panel->getMasterTuneKnob(), anyOf(handles.system.masterTune), 441.5f, 430.0f),
        knobProbe("Coarse Tune", panel->getCoarseTuneKnob(), anyOf(handles.system.masterCoarse), -7.0f, 12.0f),
        knobProbe("Fine Tune", panel->getFineTuneKnob(), anyOf(handles.system.masterFine), -100.0f, 33.0f),
        choiceProbe("Temperament", panel->getTemperamentBox(), anyOf(handles.temperament.preset), 10.0f, 25.0f),
        choiceProbe("Temperament Root", panel->getRootBox(), anyOf(handles.temperament.root), 2.0f, 11.0f),
    };
    // Control 1 gets -64 and 63, control 6 gets -59 and 58; no two of these knobs share a test
    // value.
    for (int i = 0; i < LeftPanelComponent::controlCount; ++i)
        probes.push_back(knobProbe("control " + std::to_string(i + 1), panel->getControlKnob(i),
                                   anyOf(handles.control(i)), static_cast<float>(-64 + i), static_cast<float>(63 - i)));

    for (const ControlProbe& probe : probes)
        expectBoundBothWays(probe);
    // A parameter placed on the left panel but given no probe above makes the two sides differ, so
    // a new one cannot be forgotten.
    EXPECT_EQ(idsOf(probes), idsPlacedOn(handles, EditorPlace::leftPanel))
        << "every left-panel parameter has a control";
}

TEST_F(LeftPanelTest, ListsTheTemperamentsAndRootNotesByValue)
{
    EXPECT_EQ(itemTexts(panel->getTemperamentBox()), getChoiceNames(ParameterChoices::temperaments));
    EXPECT_EQ(itemTexts(panel->getRootBox()), getChoiceNames(ParameterChoices::rootNotes));
    EXPECT_EQ(panel->getTemperamentBox().getNumItems(), 26);
    EXPECT_EQ(panel->getRootBox().getNumItems(), 12);
    EXPECT_EQ(itemTexts(panel->getRootBox()).front(), "C");
    EXPECT_EQ(itemTexts(panel->getRootBox()).back(), "B");
    // Ids are the value plus one, since 0 means no selection in a juce::ComboBox; temperament 3
    // therefore has id 4, which the test with the second thread relies on.
    const std::vector<int> ids = itemIds(panel->getTemperamentBox());
    for (int value = 0; value < static_cast<int>(ids.size()); ++value)
        EXPECT_EQ(ids[static_cast<std::size_t>(value)], value + 1);
    EXPECT_EQ(panel->getTemperamentBox().getTextWhenNothingSelected(), "Temperament");
    EXPECT_EQ(panel->getRootLabel().getText(), "Root Note");
    EXPECT_EQ(panel->getMasterTuneKnob().getName(), "Master Tune");
    EXPECT_EQ(panel->getCoarseTuneKnob().getName(), "Coarse Tune");
    EXPECT_EQ(panel->getFineTuneKnob().getName(), "Fine Tune");
}

TEST_F(LeftPanelTest, RootNoteIsShownOnlyForTwelveNoteTemperaments)
{
    struct Row
    {
        int type;
        bool root;
    };
    const AnyParameterHandle temperament = anyOf(processor->getParameterHandles().temperament.preset);
    EXPECT_FALSE(panel->getRootBox().isVisible()) << "Equal Flat at the start";
    // Covers both sides of the two borders, 2 to 3 and 22 to 23: the root shows for 3, 10 and 22
    // and hides for 0 to 2 and 23 to 25. The first row is a change from the hidden state at the
    // start.
    for (const Row row : { Row { 3, true }, Row { 0, false }, Row { 1, false }, Row { 2, false }, Row { 10, true },
                           Row { 22, true }, Row { 23, false }, Row { 24, false }, Row { 25, false } })
    {
        setPlain(temperament, static_cast<float>(row.type));
        EXPECT_EQ(panel->getRootBox().isVisible(), row.root) << row.type;
        EXPECT_EQ(panel->getRootLabel().isVisible(), row.root) << row.type;
    }
}

TEST_F(LeftPanelTest, TemperamentChangedOnAnotherThreadShowsTheRootOnceTheMessageLoopRuns)
{
    const AnyParameterHandle temperament = anyOf(processor->getParameterHandles().temperament.preset);
    std::thread host([&temperament] { setPlain(temperament, 3.0f); });
    // Joining makes sure the write is complete, so the box still being hidden afterwards means
    // that the update is pending, not that the change has yet to be made.
    host.join();
    EXPECT_FALSE(panel->getRootBox().isVisible()) << "components change on the message thread only";
    runQueuedMessagesOnce();
    EXPECT_TRUE(panel->getRootBox().isVisible());
    EXPECT_TRUE(panel->getRootLabel().isVisible());
    EXPECT_EQ(panel->getTemperamentBox().getSelectedId(), 4);
}

TEST_F(LeftPanelTest, ControlCaptionsNameTheCurrentSoundsControlsAndHideNone)
{
    EXPECT_EQ(captions(), std::vector<std::string>(6, "None")) << "no engine yet";
    EXPECT_EQ(shownKnobs(), std::vector<bool>(6, false));

    startEngine();
    EXPECT_EQ(captions(), kFourNames) << "the banks reached the engine";
    EXPECT_EQ(shownKnobs(), std::vector<bool>({ true, true, true, true, false, false }));

    processor->setCurrentProgram(1);
    EXPECT_EQ(captions(), kSixNames) << "the host chose the other program";
    EXPECT_EQ(shownKnobs(), std::vector<bool>(6, true));
    // Saved while program 1 is current and restored after program 0 is chosen, so the six names
    // can come back only through the restored state.
    juce::MemoryBlock sixState;
    processor->getStateInformation(sixState);

    processor->selectProgram(0);
    EXPECT_EQ(captions(), kFourNames) << "the user chose the first program again";

    processor->setStateInformation(sixState.getData(), static_cast<int>(sixState.getSize()));
    EXPECT_EQ(captions(), kSixNames) << "the host restored a state";
}

TEST_F(LeftPanelTest, SoundIdAloneLeavesTheCaptionsUntilTheNextProgramMessage)
{
    startEngine();
    ASSERT_EQ(captions(), kFourNames);
    // Writes the parameter without loading a program. The panel reads the names again on the
    // preset list message, so the captions stay behind until then, and settingsChanged must not
    // refresh them.
    setPlain(anyOf(processor->getParameterHandles().system.soundId), static_cast<float>(kSixControlsTone));
    EXPECT_EQ(captions(), kFourNames);
    processor->getGlobalMessages().postMessage({ GlobalMessages::settingsChanged, 0 });
    EXPECT_EQ(captions(), kFourNames) << "settings changes are not followed";
    processor->getGlobalMessages().postMessage({ GlobalMessages::presetListChanged, 0 });
    EXPECT_EQ(captions(), kSixNames);
}

TEST_F(LeftPanelTest, EditAsksForTheTemperamentEditor)
{
    // The fixture's panel stands alone; opening a page needs a main panel, whose overlay holder
    // answers the request. Both left panels share the one processor.
    MainPanelComponent main(*processor);
    main.setSize(MainPanelComponent::logicalWidth, MainPanelComponent::logicalHeight);
    LeftPanelComponent& left = main.getLeftPanel();
    EXPECT_EQ(left.getBounds(), main.getLayout().leftPanel);
    EXPECT_EQ(left.getEditButton().getButtonText(), "Edit");

    // triggerClick only posts the click, so the queue must run before the requested page can be
    // read.
    left.getEditButton().triggerClick();
    runQueuedMessagesOnce();
    EXPECT_EQ(left.getRequestedPage(), OverlayPages::pageTemperament);
    // The panel keeps the requested page and announces it; dispatching delivers that announcement
    // now, so the holder can be checked on the next line.
    left.dispatchPendingMessages();
    EXPECT_TRUE(main.getOverlayHolder().isVisible());
    EXPECT_EQ(main.getOverlayHolder().getPageTitle(), "Edit Temperament");
}

TEST_F(LeftPanelTest, SnapshotShowsTuningTemperamentAndFourControls)
{
    startEngine();
    // Value 10 is one of the twelve-note temperaments, so the root note appears in the picture.
    setPlain(anyOf(processor->getParameterHandles().temperament.preset), 10.0f);
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 267, 446));
    // The section headers are about a fifth of a knob row high.
    EXPECT_NEAR(panel->getMasterTuneKnob().getHeight(), 101, 2);
    const juce::Image image = drawn(*panel);
    EXPECT_TRUE(writeSnapshot(image, "left-panel").existsAsFile());
    // The hidden fifth and sixth knobs leave the panel's background.
    const juce::Rectangle<int> fifth = panel->getControlKnob(4).getBounds();
    // Control index 4 has kind 0 and is hidden, so every pixel of its area must be the background
    // colour. The first knob below needs only one pixel that is not.
    EXPECT_EQ(countPixelsOfColour(image, fifth, juce::Colour(0xFF1A1A1Au)), fifth.getWidth() * fifth.getHeight());
    const juce::Rectangle<int> first = panel->getControlKnob(0).getBounds();
    EXPECT_LT(countPixelsOfColour(image, first, juce::Colour(0xFF1A1A1Au)), first.getWidth() * first.getHeight());
}
} // namespace
} // namespace q8m_test
