/*
 * Checks the parameter table against fixed expectations: counts, host order, controller feedback,
 * reactions, choice lists, editor places and sync order. The tests expand the rows into instances
 * through two small helpers, one giving the full list in host order and one a map by id, and
 * compare what they find with literal tables. They share no state, so they can run in any order.
 * The literal numbers and ids are meant to fail when a row is added, removed or moved, and then
 * have to be changed together with the rows.
 */
#include "ParameterChoices.h"
#include "ParameterInstances.h"
#include "ParameterRows.h"
#include "cEfxTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// The rows library on its own, without JUCE: what the layout, the sync, the feedback, the editor
// and the data tool derive from the rows.
namespace
{
// Returns its own copy of the list. A range-for over the call keeps that temporary alive until the
// loop ends, so references to its elements are good inside the loop only.
std::vector<ParameterInstance> all()
{
    return ParameterInstances::makeAll();
}

// A repeated id would silently replace the earlier instance here. The tests look ids up with at(),
// which throws for an unknown id and so fails the test instead of adding an empty instance.
std::map<std::string, ParameterInstance> byId()
{
    std::map<std::string, ParameterInstance> found;
    for (const ParameterInstance& instance : all())
        found[instance.id] = instance;
    return found;
}
} // namespace

TEST(ParameterRows, CountsComeFromTheRowsAndTheEffectTable)
{
    const std::vector<ParameterInstance> instances = all();
    // The list and the count are obtained separately, so this also ties countParameters() to what
    // makeAll() really builds.
    ASSERT_EQ(static_cast<int>(instances.size()), ParameterInstances::countParameters());
    EXPECT_EQ(ParameterInstances::countParameters(), 460);
    EXPECT_EQ(ParameterRows::kFixedParameterCount, 39);
    EXPECT_EQ(ParameterInstances::countEfxParametersPerSlot(), 97);
    EXPECT_EQ(ParameterRows::kTemperamentParameterCount, 130);

    // Host indices run in order; the fixed families end where the first effect parameter starts.
    int firstEfx = -1;
    for (std::size_t i = 0; i < instances.size(); ++i)
    {
        EXPECT_EQ(instances[i].index, static_cast<int>(i)) << instances[i].id;
        // Only the first hit is kept. That it equals 39 means indices 0 to 38 hold no effect
        // parameter.
        if (firstEfx < 0 && instances[i].efx != nullptr)
            firstEfx = static_cast<int>(i);
    }
    EXPECT_EQ(firstEfx, ParameterRows::kFixedParameterCount);
    // In numbers: 460 - 130 = 330 on the left, and 39 + 3 * 97 = 330 on the right. The temperament
    // parameters are counted apart from the fixed ones.
    EXPECT_EQ(static_cast<int>(instances.size()) - ParameterRows::kTemperamentParameterCount,
              ParameterRows::kFixedParameterCount + kEfxSlotCount * ParameterInstances::countEfxParametersPerSlot());
}

TEST(ParameterRows, FedBackRowsTakeBackWhatTheySend)
{
    std::set<int> controllers;
    int rows = 0;
    for (const ParameterInstance& instance : all())
    {
        const ParameterRow* row = instance.row;
        // An instance can come without a row, so the pointer is tested before it is used.
        if (row == nullptr || row->feedback != ParameterFeedback::asSent)
            continue;
        ++rows;
        controllers.insert(row->feedbackController);
        EXPECT_EQ(row->route, ParameterRoute::controller) << instance.id;
        // The number listened to must be the number sent on, or the parameter would not follow its
        // own controller.
        EXPECT_EQ(row->feedbackController, instance.address) << instance.id;
        // What the sync sends for the row's lowest and highest value comes back as that value.
        const int offset = row->conversion == ParameterConversion::centred ? 64 : 0;
        // A centred value travels with 64 added, since a controller cannot carry a negative
        // number: a minimum of -64 would be sent as 0, and 0 has to come back as -64.
        EXPECT_EQ(feedbackValue(*row, static_cast<int>(row->minimum) + offset), static_cast<int>(row->minimum))
            << instance.id;
        EXPECT_EQ(feedbackValue(*row, static_cast<int>(row->maximum) + offset), static_cast<int>(row->maximum))
            << instance.id;
    }
    EXPECT_EQ(rows, 9);
    // Nine rows and nine different controllers, so no two of these rows answer to the same
    // incoming message.
    EXPECT_EQ(controllers, std::set<int>({ 1, 10, 91, 106, 107, 108, 109, 110, 111 }));

    const std::map<std::string, ParameterInstance> found = byId();
    // Controller 121 is MIDI's Reset All Controllers, which has to act on the modulation as well.
    EXPECT_EQ(found.at("modulation").row->resetController, 121);
    // The three effect types were skipped by the loop above, as their feedback is of another kind.
    // They share controller 95, so the rule of one controller for each row does not hold for them.
    for (const char* id : { "efx1Type", "efx2Type", "efx3Type" })
    {
        EXPECT_EQ(found.at(id).row->feedback, ParameterFeedback::effectManual) << id;
        EXPECT_EQ(found.at(id).row->feedbackController, 95) << id;
    }
}

TEST(ParameterRows, EightRowsSayWhatTheirChangeDoes)
{
    std::map<std::string, ParameterReaction> reactions;
    for (const ParameterInstance& instance : all())
        if (instance.row != nullptr && instance.row->reaction != ParameterReaction::none)
            reactions[instance.id] = instance.row->reaction;
    const std::map<std::string, ParameterReaction> expected = {
        { "soundId", ParameterReaction::selectSound },           { "revType", ParameterReaction::reverbMacro },
        { "efx1Type", ParameterReaction::efxTypeDefaults },      { "efx2Type", ParameterReaction::efxTypeDefaults },
        { "efx3Type", ParameterReaction::efxTypeDefaults },      { "velcompPreset", ParameterReaction::velocityCurve },
        { "temperamentPreset", ParameterReaction::temperament }, { "temperamentRoot", ParameterReaction::temperament },
    };
    // Comparing whole maps catches a reaction that was added to a row as well as one that was lost
    // or changed.
    EXPECT_EQ(reactions, expected);
}

TEST(ParameterRows, ListParametersNameEveryValueOfTheirRange)
{
    struct Case
    {
        const char* id;
        ParameterChoices list;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        { "revType", ParameterChoices::reverbTypes, "Hall", "AmpSpring" },
        { "efx2Type", ParameterChoices::effectTypes, "Thru", "Compressor" },
        { "velcompPreset", ParameterChoices::velocityCurves, "Linear", "USER 3" },
        { "temperamentPreset", ParameterChoices::temperaments, "Equal Flat", "USER 3" },
        { "temperamentRoot", ParameterChoices::rootNotes, "C", "B" },
        { "exprAssign", ParameterChoices::expressionAssign, "Expression", "FX Manual" },
    };
    const std::map<std::string, ParameterInstance> found = byId();
    int lists = 0;
    for (const ParameterInstance& instance : all())
        if (instance.row != nullptr && instance.row->choices != ParameterChoices::none)
        {
            ++lists;
            // Both ends of the range count, hence the + 1: a range of 0 to 20 needs 21 names.
            const int range = static_cast<int>(instance.row->maximum - instance.row->minimum) + 1;
            EXPECT_EQ(getChoiceCount(instance.row->choices), range) << instance.id;
        }
    // The table above has only six of the eight; the other two are covered by the range check
    // alone.
    EXPECT_EQ(lists, 8);
    for (const Case& test : cases)
    {
        const ParameterRow& row = *found.at(test.id).row;
        ASSERT_EQ(row.choices, test.list) << test.id;
        const std::vector<std::string> names = getChoiceNames(row.choices);
        ASSERT_FALSE(names.empty()) << test.id;
        EXPECT_EQ(names.front(), test.first) << test.id;
        EXPECT_EQ(names.back(), test.last) << test.id;
        // Valid indices run from 0 to the count less one. One past the end and -1 must both give a
        // null pointer, not a neighbouring string.
        EXPECT_EQ(getChoiceName(row.choices, getChoiceCount(row.choices)), nullptr) << test.id;
        EXPECT_EQ(getChoiceName(row.choices, -1), nullptr) << test.id;
    }
    EXPECT_STREQ(getChoiceName(ParameterChoices::temperaments, 10), "Werckmeister III (V)");
    EXPECT_STREQ(getChoiceName(ParameterChoices::velocityCurves, 20), "Trig High");
    EXPECT_EQ(getChoiceCount(ParameterChoices::none), 0);
}

TEST(ParameterRows, EveryControlHasItsPlaceInTheEditor)
{
    struct Case
    {
        const char* id;
        std::vector<EditorPlace> places;
    };
    // The slot number in an effect parameter's id counts from 0, while the pages and ids such as
    // "efx1Type" count from 1. So "EFX1type5param0" belongs to efx2Page.
    const Case cases[] = {
        { "masterTune", { EditorPlace::leftPanel } },
        { "q8mcontrol6", { EditorPlace::leftPanel } },
        { "masterVolume", { EditorPlace::rightPanel } },
        { "revType", { EditorPlace::rightPanel, EditorPlace::ambiencePage } },
        { "revDamp", { EditorPlace::ambiencePage } },
        { "efx1Type", { EditorPlace::rightPanel, EditorPlace::efx1Page } },
        { "efx3On", { EditorPlace::rightPanel, EditorPlace::efx3Page } },
        { "velcompPreset", { EditorPlace::rightPanel, EditorPlace::velocityCurvePage } },
        { "velcompMax", { EditorPlace::velocityCurvePage } },
        { "exprAssign", { EditorPlace::settingsPage } },
        { "temperamentRoot", { EditorPlace::leftPanel, EditorPlace::temperamentPage } },
        { "temperament_N60", { EditorPlace::temperamentPage } },
        // Chorus (type 5): rate and intensity are the right panel's two knobs of the slot.
        { "EFX1type5param0", { EditorPlace::rightPanel, EditorPlace::efx2Page } },
        { "EFX1type5param2", { EditorPlace::efx2Page } },
        { "soundId", {} },
    };
    const std::map<std::string, ParameterInstance> found = byId();
    for (const Case& test : cases)
    {
        // The places form a set of bits, compared as a whole: a place too many fails like a
        // missing one. The empty list of "soundId" gives 0, which is no place at all.
        EditorPlaces expected = 0;
        for (EditorPlace place : test.places)
            expected |= placeBit(place);
        EXPECT_EQ(found.at(test.id).places, expected) << test.id;
    }

    // The overlay pages by their ids.
    EXPECT_EQ(pageIdOf(EditorPlace::efx1Page), 0);
    EXPECT_EQ(pageIdOf(EditorPlace::efx3Page), 2);
    EXPECT_EQ(pageIdOf(EditorPlace::velocityCurvePage), 3);
    EXPECT_EQ(pageIdOf(EditorPlace::temperamentPage), 4);
    EXPECT_EQ(pageIdOf(EditorPlace::ambiencePage), 5);
    EXPECT_EQ(pageIdOf(EditorPlace::aboutPage), 6);
    EXPECT_EQ(pageIdOf(EditorPlace::settingsPage), 7);
    EXPECT_EQ(pageIdOf(EditorPlace::savePage), 8);
    EXPECT_EQ(pageIdOf(EditorPlace::loadPage), 9);
    // The panels are no overlay pages and have no id; -1 stands for that.
    EXPECT_EQ(pageIdOf(EditorPlace::rightPanel), -1);

    // Every effect parameter sits on its slot's page.
    int efxParameters = 0;
    for (const ParameterInstance& instance : all())
        if (instance.efx != nullptr)
        {
            ++efxParameters;
            // The page is found by adding the slot to efx1Page, so the three effect pages must
            // stay next to each other and in slot order: slot 2 gives efx3Page.
            EXPECT_TRUE(isOn(instance.places,
                             static_cast<EditorPlace>(static_cast<int>(EditorPlace::efx1Page) + instance.slot)))
                << instance.id;
        }
    // Without this count the loop would also pass if no instance had an effect: 3 * 97 = 291 are
    // expected.
    EXPECT_EQ(efxParameters, kEfxSlotCount * ParameterInstances::countEfxParametersPerSlot());
}

TEST(ParameterRows, StepsListTheirParametersInSendOrder)
{
    struct Case
    {
        SyncStep step;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        { SyncStep::tone, { "soundId" } },
        { SyncStep::reverbValues, { "revLevel", "revDamp", "revSize", "revWidth", "revPredelay" } },
        { SyncStep::efxTypes, { "efx1Type", "efx2Type", "efx3Type" } },
        { SyncStep::efxSwitches, { "efx1On", "efx2On", "efx3On" } },
        { SyncStep::assignableControls,
          { "q8mcontrol1", "q8mcontrol2", "q8mcontrol3", "q8mcontrol4", "q8mcontrol5", "q8mcontrol6" } },
    };
    for (const Case& test : cases)
    {
        std::vector<std::string> ids;
        for (const ParameterInstance& instance : ParameterInstances::inStep(test.step))
            ids.push_back(instance.id);
        // The vectors are compared in order, so swapping two rows of a step fails even when the
        // same ids remain.
        EXPECT_EQ(ids, test.ids);
        EXPECT_EQ(ParameterInstances::idInStep(test.step, 0), test.ids.front());
        // The index one past the last gives an empty id: the tone step has one parameter, so index
        // 1 is already outside.
        EXPECT_EQ(ParameterInstances::idInStep(test.step, static_cast<int>(test.ids.size())), "");
    }
    // One tuning for each MIDI key, 0 to 127.
    EXPECT_EQ(ParameterInstances::inStep(SyncStep::keyTunings).size(), 128u);
    EXPECT_EQ(ParameterInstances::idInStep(SyncStep::keyTunings, 127), "temperament_N127");
    // Ids are put together from plain numbers without leading zeros. For effects the order is
    // slot, type, parameter.
    EXPECT_EQ(ParameterInstances::getTemperamentKeyId(5), "temperament_N5");
    EXPECT_EQ(ParameterInstances::getEfxParameterId(2, 17, 6), "EFX2type17param6");
}
