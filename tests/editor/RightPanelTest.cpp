// The right panel on a real processor: every control bound to its parameter both ways, the
// type, ambience and curve lists, each effect row following its slot's type (bound to and
// captioned after the type's main parameters, hidden for "Thru", also when the type changes
// on another thread), a type switch resetting that type's parameters in its slot, the Edit
// buttons asking for their pages, and a snapshot.
#include "EditorTestSupport.h"
#include "PanelTestSupport.h"

#include "MainPanelComponent.h"
#include "ParameterChoices.h"
#include "RightPanelComponent.h"
#include "cEfxTable.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace q8m_test
{
namespace
{
// Puts a RightPanelComponent on a live processor, drives it from either side and checks that
// controls, parameters and captions agree. The fixture owns the pair, and its helpers turn a slot,
// a type and an index into an effect row, a parameter write or a parameter handle. These constants
// are values of a slot's type parameter; the matching combo box id is one higher, so Chorus is
// type 5 and id 6. A change made on the test's own thread rebinds a row at once, while one from
// another thread waits for the message queue.
constexpr int kThru = 0;
constexpr int kEqualizer = 2;
constexpr int kChorus = 5;
constexpr int kDelay = 8;
constexpr int kTripleTapDelay = 10;
constexpr int kCutFilter = 16;

// GoogleTest builds a new fixture for each test, so types and values set in one test don't reach
// the next, and each starts with its slots on "Thru".
class RightPanelTest : public EditorTest
{
protected:
    RightPanelTest() : panel(processor)
    {
        // The panel stands alone here, without a parent, so the rectangle the main layout gives it
        // at 800 x 550 is moved to the origin and only its size is kept.
        panel.setBounds(MainPanelComponent::layOut(800, 550).rightPanel.withZeroOrigin());
    }

    const RightPanelComponent::EffectRow& row(int slot) const { return panel.getEffectRow(slot); }
    // Writes the parameter, not the combo box, so the row has to follow a change it did not start
    // itself. Tests of a user's choice call setSelectedId on the box instead.
    void setType(int slot, int type) { setPlain(anyOf(handles.efxType(slot)), static_cast<float>(type)); }
    // Each slot and type pair has parameters of its own, and index counts within that type: Chorus
    // Rate in slot 0 and in slot 1 are two different parameters.
    AnyParameterHandle efx(int slot, int type, int index) const { return anyOf(handles.efx(slot, type, index)); }

    // The order of these members matters: the handles and the panel are made from the processor,
    // so it comes first, and being destroyed last it outlives the panel.
    AudioPluginAudioProcessor processor;
    const ParameterHandles& handles = processor.getParameterHandles();
    RightPanelComponent panel;
};

TEST_F(RightPanelTest, EveryControlIsBoundToItsParameterBothWays)
{
    // All slots are "Thru": the effect knobs hold the placeholder.
    std::vector<ControlProbe> probes = {
        knobProbe("Volume", panel.getVolumeKnob(), anyOf(handles.system.masterVolume), -12.5f, 6.0f),
        knobProbe("Pan", panel.getPanKnob(), anyOf(handles.system.masterPan), -64.0f, 20.0f),
        knobProbe("Modulation", panel.getModulationKnob(), anyOf(handles.system.modulation), 90.0f, 127.0f),
        knobProbe("Send", panel.getSendKnob(), anyOf(handles.reverb.send), 64.0f, 127.0f),
        choiceProbe("ambience type", panel.getAmbienceTypeBox(), anyOf(handles.reverb.type), 20.0f, 23.0f),
        switchProbe("ambience on", panel.getAmbienceOnSwitch(), anyOf(handles.reverb.enable)),
        choiceProbe("velocity curve", panel.getVelocityCurveBox(), anyOf(handles.velocityCurve.preset), 20.0f, 23.0f),
        knobProbe("slot 1 Param 1", *row(0).param1, anyOf(handles.expression.dummy), 1.0f, 0.0f),
    };
    // Slot indices count from zero while the probe names count from one, as in "slot 1 type" for
    // slot 0.
    for (int slot = 0; slot < RightPanelComponent::slotCount; ++slot)
    {
        const std::string name = "slot " + std::to_string(slot + 1);
        // The first value differs by slot, types 10, 11 and 12, so a box tied to another slot's
        // parameter can't pass by coincidence.
        probes.push_back(choiceProbe(name + " type", *row(slot).type, anyOf(handles.efxType(slot)),
                                     static_cast<float>(kTripleTapDelay + slot), 17.0f));
        probes.push_back(switchProbe(name + " on", *row(slot).on, anyOf(handles.efxOn(slot))));
    }
    // The probes run in list order, and that matters: the "slot 1 Param 1" probe comes before the
    // type probes, so slot 0 is still on "Thru" and its knob still on the placeholder when it is
    // checked.
    for (const ControlProbe& probe : probes)
        expectBoundBothWays(probe);

    // Each slot's knobs for every type: its two main parameters, between their limits.
    cEfxTable table;
    // Starts at type 1 because type 0, "Thru", has no main parameters to bind and hides both
    // knobs.
    for (int slot = 0; slot < RightPanelComponent::slotCount; ++slot)
        for (int type = 1; type < cEfxTable::kTypeCount; ++type)
        {
            setType(slot, type);
            const cEfxTypeInfo& info = table.getEfxType(type);
            const std::string name = "slot " + std::to_string(slot + 1) + " " + info.name;
            // mainParam1 and mainParam2 are indices into info.params, not values. The knob
            // pointers are borrowed; the row keeps ownership.
            for (const auto& [knob, index] : { std::pair { row(slot).param1.get(), info.mainParam1 },
                                               std::pair { row(slot).param2.get(), info.mainParam2 } })
            {
                const cEfxParamInfo& entry = info.params[index];
                // After the type switch the knob stands at the default, so the first value must be
                // a limit that differs from it, or the move would change nothing. With limits 0
                // and 127, a default of 0 gives 127 and then 0; a default of 127 gives 0 and then
                // 127.
                const float movedTo = static_cast<float>(entry.def != entry.max ? entry.max : entry.min);
                const float setTo = static_cast<float>(entry.def != entry.max ? entry.min : entry.max);
                probes.push_back(knobProbe(name + " " + entry.name, *knob, efx(slot, type, index), movedTo, setTo));
                // Checked straight away, because the next setType binds the same knob to another
                // parameter. The probe stays in the list only for the comparison of ids below.
                expectBoundBothWays(probes.back());
            }
        }
    // The comparison works in both directions: a parameter placed on this panel without a probe
    // fails, and so does a probe whose parameter is placed elsewhere.
    EXPECT_EQ(idsOf(probes), idsPlacedOn(handles, EditorPlace::rightPanel))
        << "every right-panel parameter has a control";
}

TEST_F(RightPanelTest, ListsTheEffectTypesReverbMacrosAndVelocityCurvesByValue)
{
    struct Row
    {
        const char* what;
        const juce::ComboBox& box;
        ParameterChoices list;
        // Written by hand and not taken from the list, so an entry added to or lost from the
        // shared names shows up even though the box changes along with them.
        int count;
    };
    const Row rows[] = {
        { "slot 1 type", *row(0).type, ParameterChoices::effectTypes, 18 },
        { "slot 2 type", *row(1).type, ParameterChoices::effectTypes, 18 },
        { "slot 3 type", *row(2).type, ParameterChoices::effectTypes, 18 },
        { "ambience type", panel.getAmbienceTypeBox(), ParameterChoices::reverbTypes, 24 },
        { "velocity curve", panel.getVelocityCurveBox(), ParameterChoices::velocityCurves, 24 },
    };
    for (const Row& test : rows)
    {
        EXPECT_EQ(itemTexts(test.box), getChoiceNames(test.list)) << test.what;
        std::vector<int> ids(static_cast<std::size_t>(test.count));
        // A JUCE combo box keeps id 0 for "nothing selected", so ids are the value plus one: value
        // 0 has id 1, and value 23 has id 24.
        for (int value = 0; value < test.count; ++value)
            ids[static_cast<std::size_t>(value)] = value + 1;
        EXPECT_EQ(itemIds(test.box), ids) << test.what;
    }
    // The choice names and the effect table are separate sources. An item's position is the type
    // number, so both must agree in order as well as in wording.
    cEfxTable table;
    for (int type = 0; type < cEfxTable::kTypeCount; ++type)
        EXPECT_EQ(row(0).type->getItemText(type), table.getEfxType(type).name) << type;
    EXPECT_EQ(row(0).type->getTextWhenNothingSelected(), "Type");
    EXPECT_EQ(panel.getAmbienceTypeBox().getTextWhenNothingSelected(), "Type");
    EXPECT_EQ(panel.getVelocityCurveBox().getName(), "Velocity Curve Preset");
    EXPECT_EQ(panel.getVelocityCaption().getText(), "Velocity Curve");
}

TEST_F(RightPanelTest, ChoosingATypeBindsAndCaptionsTheRowsKnobsAfterItsMainParameters)
{
    struct Row
    {
        int slot;
        int type;
        // first and second are parameter indices within the type; the names beside them are the
        // short captions expected on the knobs.
        int first;
        const char* firstName;
        int second;
        const char* secondName;
    };
    // Most of these types have main parameters other than their first two, such as 1 and 3 for the
    // equalizer, so a row that simply took indices 0 and 1 would fail. Each slot appears twice,
    // which also covers going from one real type straight to another.
    const Row rows[] = {
        { 0, kChorus, 0, "Rate", 1, "Intensity" },     { 2, kEqualizer, 1, "Low Gain", 3, "High Gain" },
        { 1, kDelay, 2, "Feedback", 3, "Wet" },        { 1, kTripleTapDelay, 3, "Feedback", 7, "Wet" },
        { 0, kCutFilter, 0, "Manual", 3, "Low Freq" }, { 2, 11, 0, "Speed", 3, "Vibrato Type" },
    };
    for (const Row& test : rows)
    {
        const RightPanelComponent::EffectRow& effects = row(test.slot);
        // The synchronous notification runs the box's listeners before the call returns, so the
        // parameter and the row can be checked on the next lines without running the message loop.
        effects.type->setSelectedId(test.type + 1, juce::sendNotificationSync);
        const std::string context = "slot " + std::to_string(test.slot) + " type " + std::to_string(test.type);
        EXPECT_EQ(handles.efxType(test.slot)->get(), test.type) << context;
        EXPECT_TRUE(effects.param1->isVisible()) << context;
        EXPECT_TRUE(effects.param2->isVisible()) << context;
        EXPECT_EQ(effects.param1->getName(), test.firstName) << context;
        EXPECT_EQ(effects.param2->getName(), test.secondName) << context;
        const AnyParameterHandle first = efx(test.slot, test.type, test.first);
        const AnyParameterHandle second = efx(test.slot, test.type, test.second);
        // Two names are in play: the knob's own name is the short caption, while the slider's
        // title, which JUCE offers to accessibility clients, is the parameter's full name.
        EXPECT_EQ(effects.param1->getSlider().getTitle(), first->getName(256)) << context;
        EXPECT_EQ(effects.param2->getSlider().getTitle(), second->getName(256)) << context;
        // The knobs show the type's defaults, which the switch wrote.
        EXPECT_FLOAT_EQ(static_cast<float>(effects.param1->getSlider().getValue()), plainValue(first)) << context;
        EXPECT_FLOAT_EQ(static_cast<float>(effects.param2->getSlider().getValue()), plainValue(second)) << context;
    }
    // Slot, type and index all count from zero in the id, so Chorus Rate in the first slot is
    // EFX0, type 5, param 0.
    EXPECT_EQ(efx(0, kChorus, 0)->paramID, "EFX0type5param0");
    EXPECT_EQ(efx(2, kEqualizer, 3)->paramID, "EFX2type2param3");
}

TEST_F(RightPanelTest, ThruHidesBothKnobsAndARealTypeShowsThemAgain)
{
    for (int slot = 0; slot < RightPanelComponent::slotCount; ++slot)
    {
        EXPECT_FALSE(row(slot).param1->isVisible()) << "a fresh panel on Thru, slot " << slot;
        EXPECT_FALSE(row(slot).param2->isVisible()) << slot;
        EXPECT_EQ(row(slot).param1->getName(), "Param 1");
        EXPECT_EQ(row(slot).param2->getName(), "Param 2");
    }
    row(1).type->setSelectedId(kChorus + 1, juce::sendNotificationSync);
    EXPECT_TRUE(row(1).param1->isVisible());
    row(1).type->setSelectedId(kThru + 1, juce::sendNotificationSync);
    EXPECT_FALSE(row(1).param1->isVisible());
    EXPECT_FALSE(row(1).param2->isVisible());
    EXPECT_EQ(row(1).param1->getName(), "Rate") << "the hidden knobs keep their binding";
    // Coming back from "Thru" with a different type must replace the Chorus captions that the
    // hidden knobs still carry.
    row(1).type->setSelectedId(kEqualizer + 1, juce::sendNotificationSync);
    EXPECT_TRUE(row(1).param1->isVisible());
    EXPECT_TRUE(row(1).param2->isVisible());
    EXPECT_EQ(row(1).param1->getName(), "Low Gain");
}

TEST_F(RightPanelTest, AFreshPanelShowsTheStoredTypes)
{
    // The types are set before the second panel exists, so it can't learn them from a change; its
    // constructor has to read the current values. Slot 1 stays on "Thru" as the hidden case.
    setType(0, kDelay);
    setType(2, kChorus);
    RightPanelComponent fresh(processor);
    EXPECT_EQ(fresh.getEffectRow(0).param1->getName(), "Feedback");
    EXPECT_EQ(fresh.getEffectRow(0).param2->getName(), "Wet");
    EXPECT_FALSE(fresh.getEffectRow(1).param1->isVisible());
    EXPECT_EQ(fresh.getEffectRow(2).param1->getName(), "Rate");
    EXPECT_EQ(fresh.getEffectRow(0).type->getSelectedId(), kDelay + 1);
}

TEST_F(RightPanelTest, SwitchingATypeResetsThatTypesParametersInItsSlotOnly)
{
    // Chorus in slot 1 with values of the user's own, and in slot 2.
    row(0).type->setSelectedId(kChorus + 1, juce::sendNotificationSync);
    row(1).type->setSelectedId(kChorus + 1, juce::sendNotificationSync);
    // Set after the type switches, since each switch writes defaults and would wipe these values.
    // The Delay value is set while Chorus is selected, to give the coming reset something to
    // overwrite: 10 must become 500.
    setPlain(efx(0, kChorus, 0), 100.0f);
    setPlain(efx(1, kChorus, 0), 90.0f);
    setPlain(efx(0, kDelay, 0), 10.0f);

    row(0).type->setSelectedId(kDelay + 1, juce::sendNotificationSync);
    const float delayDefaults[] = { 500.0f, 500.0f, 12.0f, 50.0f, 100.0f };
    for (int index = 0; index < 5; ++index)
        EXPECT_FLOAT_EQ(plainValue(efx(0, kDelay, index)), delayDefaults[index]) << index;
    EXPECT_FLOAT_EQ(plainValue(efx(0, kChorus, 0)), 100.0f) << "the slot's other types keep their values";
    EXPECT_FLOAT_EQ(plainValue(efx(1, kChorus, 0)), 90.0f) << "the other slots keep theirs";
    // Feedback is Delay's index 2, hence 12. Index 0 would read 500, and a knob still bound to
    // Chorus Rate would read 100.
    EXPECT_FLOAT_EQ(static_cast<float>(row(0).param1->getSlider().getValue()), 12.0f) << "Feedback";

    // Choosing Chorus again starts it from its defaults; "Thru" writes nothing.
    row(0).type->setSelectedId(kChorus + 1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(plainValue(efx(0, kChorus, 0)), 12.0f);
    // Moved off the default again, so that a reset by "Thru" would show as 12 instead of 100.
    setPlain(efx(0, kChorus, 0), 100.0f);
    row(0).type->setSelectedId(kThru + 1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(plainValue(efx(0, kChorus, 0)), 100.0f);
}

TEST_F(RightPanelTest, TypeChangedOnAnotherThreadRebindsTheRowOnceTheMessageLoopRuns)
{
    std::thread host([this] { setType(1, kChorus); });
    // The join completes the write before the checks, and the message queue hasn't run yet, so the
    // row must still be in its "Thru" state.
    host.join();
    EXPECT_EQ(row(1).param1->getName(), "Param 1") << "components change on the message thread only";
    EXPECT_FALSE(row(1).param1->isVisible());
    // Delivers the update queued by the other thread's change; from here on the row shows the new
    // type.
    runQueuedMessagesOnce();
    EXPECT_TRUE(row(1).param1->isVisible());
    EXPECT_EQ(row(1).param1->getName(), "Rate");
    EXPECT_EQ(row(1).param2->getName(), "Intensity");
    EXPECT_EQ(row(1).type->getSelectedId(), kChorus + 1);
    // The right caption alone doesn't prove the binding, so the knob is also tried in both
    // directions after the late rebind.
    expectBoundBothWays(knobProbe("slot 2 Param 1", *row(1).param1, efx(1, kChorus, 0), 250.0f, 3.0f));
}

TEST_F(RightPanelTest, EditButtonsAskForTheirPages)
{
    // The overlay pages belong to the main panel, so this test uses the right panel inside one and
    // not the fixture's own.
    MainPanelComponent main(processor);
    main.setSize(MainPanelComponent::logicalWidth, MainPanelComponent::logicalHeight);
    RightPanelComponent& right = main.getRightPanel();
    EXPECT_EQ(right.getBounds(), main.getLayout().rightPanel);

    struct Row
    {
        juce::Button* button;
        int page;
        const char* title;
    };
    const Row rows[] = {
        { &right.getAmbienceEditButton(), OverlayPages::pageAmbience, "Edit Ambience" },
        { right.getEffectRow(0).edit.get(), OverlayPages::pageEfx1, "Edit EFX 1" },
        { right.getEffectRow(1).edit.get(), OverlayPages::pageEfx2, "Edit EFX 2" },
        { right.getEffectRow(2).edit.get(), OverlayPages::pageEfx3, "Edit EFX 3" },
        { &right.getVelocityEditButton(), OverlayPages::pageVelocityCurve, "Edit Velocity Curve" },
    };
    // The main panel shows what the panel asked for.
    OverlayComponentHolder& holder = main.getOverlayHolder();
    for (const Row& test : rows)
    {
        // Calls the listener directly and then delivers the panel's pending change message, so the
        // main panel opens the page without the message loop.
        right.buttonClicked(test.button);
        right.dispatchPendingMessages();
        EXPECT_TRUE(holder.isVisible()) << test.title;
        EXPECT_EQ(holder.getCurrentPage(), test.page) << test.title;
        EXPECT_EQ(holder.getPageTitle(), test.title);
        // Hidden after each row, so that visibility in the next one comes from its own request.
        holder.hideAllPages();
    }

    // A click reaches the panel's listener: each click's request, as the panel holds it then.
    std::vector<int> asked;
    for (const Row& test : rows)
    {
        EXPECT_EQ(test.button->getButtonText(), "Edit");
        EXPECT_EQ(test.button->getName(), "Edit");
        // JUCE calls a button's listeners before onClick, so the panel has already stored its
        // request when this reads it.
        test.button->onClick = [&asked, &right] { asked.push_back(right.getRequestedPage()); };
        test.button->triggerClick();
    }
    // triggerClick only posts the click; the buttons are really pressed here, in the order they
    // were posted.
    runQueuedMessagesOnce();
    // Page ids in row order: ambience is 5, the three effects are 0 to 2 and the velocity curve is
    // 3.
    EXPECT_EQ(asked, std::vector<int>({ 5, 0, 1, 2, 3 }));
    // Delivers a change that may still be pending. Whatever was delivered earlier, the last
    // request decides which page stays up.
    right.dispatchPendingMessages();
    EXPECT_EQ(holder.getPageTitle(), "Edit Velocity Curve");
}

TEST_F(RightPanelTest, SnapshotShowsAllSectionsWithoutOverlaps)
{
    // Each slot needs a real type, because "Thru" hides two knobs and would lower the count of 27
    // by two for each such slot.
    setType(0, kChorus);
    setType(1, kDelay);
    setType(2, kEqualizer);
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 267, 446));
    std::vector<juce::Component*> shown;
    for (juce::Component* child : panel.getChildren())
        if (child->isVisible())
            shown.push_back(child);
    // Four knobs, two headers, three ambience and three velocity controls, five per effect slot.
    EXPECT_EQ(shown.size(), 27u);
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        EXPECT_TRUE(panel.getLocalBounds().contains(shown[i]->getBounds())) << shown[i]->getName();
        // An empty rectangle intersects nothing, so without this check a control that was never
        // laid out would pass the overlap test.
        EXPECT_FALSE(shown[i]->getBounds().isEmpty()) << shown[i]->getName();
        // Starting at i + 1 compares each pair once and never a control with itself.
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->getBounds().intersects(shown[j]->getBounds()))
                << shown[i]->getName() << " / " << shown[j]->getName() << " " << shown[i]->getBounds().toString() << " "
                << shown[j]->getBounds().toString();
    }
    EXPECT_TRUE(writeSnapshot(drawn(panel), "right-panel").existsAsFile());
}
} // namespace
} // namespace q8m_test
