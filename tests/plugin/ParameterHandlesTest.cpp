/*
 * Checks that handles built from parameter rows lead to the right parameters, and that a single
 * added row reaches everything that reads the rows. NewRowTest gives the same extended families to
 * the processor and to the handles, then follows its row through layout, display text, sync,
 * controller feedback and editor places. ParameterHandlesTest uses the standard families for
 * named, indexed and effect handles, including indexes past the ends. In both fixtures the
 * processor comes first, since the handles are made from its parameters.
 */
#include "ParameterTreeProcessor.h"
#include "PluginTestSupport.h"

#include "ParameterChoices.h"
#include "plugin/ParameterHandles.h"
#include "plugin/ParameterSync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
// One new row, written once: a breath controller sent as controller 2, fed back from it and reset
// by controller 121, shown in cents on the right panel. Nothing else is written for it.
constexpr ParameterRow kBreathRows[] = {
    integerParameter("testBreath", "Test Breath", -64, 63, 0)
        .shows("Breath", ParameterText::cents)
        .sends(SyncStep::modulation, ParameterRoute::controller, 2, ParameterConversion::centred)
        .fedBack()
        .resetBy(121)
        .sitsOn(EditorPlace::rightPanel),
};

// Keeps control changes as text, such as "cc 2 69", and ignores the other kinds of output. A
// comparison with its list therefore says nothing about RPN, sysex or volume messages.
class ControllerRecorder : public ParameterSyncTarget
{
public:
    std::vector<std::string> events;

    int getSelectedTone() const override { return 0; }
    void sendTone(int) override {}
    void sendControlChange(int controller, int value) override
    {
        events.push_back("cc " + std::to_string(controller) + " " + std::to_string(value));
    }
    void sendRpn(int, int, int, bool) override {}
    void sendSystemSysex(int, int) override {}
    void sendEfxSysex(int, int) override {}
    void sendMasterVolume(float) override {}
    void setVelocityPoints(const cVelocityCompander::Points&) override {}
};

// Dereferences each handle, so the list must not contain empty ones.
std::vector<std::string> idsOf(const std::vector<AnyParameterHandle>& handles)
{
    std::vector<std::string> ids;
    for (const AnyParameterHandle& handle : handles)
        ids.push_back(handle->paramID.toStdString());
    return ids;
}

bool contains(const std::vector<std::string>& ids, const std::string& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class ParameterHandlesTest : public q8m_test::MessageThreadTest
{
protected:
    // Members are built in the order of declaration, so the processor must stay above the handles
    // that take its parameters.
    q8m_test::ParameterTreeProcessor processor;
    ParameterHandles handles { processor.parameters };
};

class NewRowTest : public q8m_test::MessageThreadTest
{
protected:
    // Must stay first: both members below read these families while they are built. Giving them
    // different families would make the handles' positions disagree with the processor's.
    q8m_test::FamiliesWithExtra withBreath { familyOf(kBreathRows) };
    q8m_test::ParameterTreeProcessor processor { withBreath.families };
    ParameterHandles handles { processor.parameters, withBreath.families };
};
} // namespace

TEST_F(NewRowTest, OneRowReachesLayoutSyncTextsFeedbackPlacesAndTheIdsTheToolsRead)
{
    // Layout: after the fixed families, before the effect parameters.
    const AnyParameterHandle breath = handles.at(ParameterLayout::kFixedParameterCount);
    ASSERT_TRUE(breath);
    EXPECT_EQ(breath->paramID, "testBreath");
    // Compares addresses: the handle points to the row in the table itself, not to a copy of it.
    EXPECT_EQ(breath.row(), &kBreathRows[0]);
    EXPECT_EQ(handles.size(), ParameterLayout::getParameterCount(withBreath.families));
    EXPECT_EQ(handles.size(), processor.getParameters().size());
    EXPECT_EQ(handles.find("testBreath").parameter, breath.parameter);

    // Display text.
    EXPECT_EQ(breath->getText(breath->convertTo0to1(5.0f), 0), "+5 cent");

    // Sync: sent in the modulation step as controller 2, value + 64.
    ParameterSync sync;
    // The handles have to be given to the sync before its first pass.
    sync.prepare(handles);
    ControllerRecorder target;
    sync.sync(target, true);
    // The forced pass also sends unchanged parameters, so the test looks for one entry among
    // others: the default 0 is sent centred as 0 + 64.
    EXPECT_TRUE(contains(target.events, "cc 2 64"));
    target.events.clear();
    breath->setValueNotifyingHost(breath->convertTo0to1(5.0f));
    sync.sync(target, false);
    // After the clear, an unforced pass holds just the change, 5 + 64 = 69. Comparing the whole
    // list shows that no other controller was sent again.
    EXPECT_EQ(target.events, std::vector<std::string> { "cc 2 69" });

    // Feedback: controller 2 sets it back, 121 resets it, on the message thread.
    EXPECT_TRUE(handles.isFedBackController(2));
    EXPECT_TRUE(handles.isFedBackController(121));
    int manualCalls = 0;
    const auto effectManual = [&manualCalls](int, int) { ++manualCalls; };
    handles.applyControllerFeedback(2, 30, effectManual);
    // Feedback undoes the centring: 30 - 64 = -34.
    EXPECT_EQ(breath->convertFrom0to1(breath->getValue()), -34.0f);
    handles.applyControllerFeedback(121, 0, effectManual);
    // Controller 121 brings back the row's default; the 0 passed with it is not taken as a centred
    // value, which would give -64.
    EXPECT_EQ(breath->convertFrom0to1(breath->getValue()), 0.0f);
    EXPECT_EQ(manualCalls, 0);

    // The editor's place, and the ids that the data tool reads from the rows.
    EXPECT_TRUE(contains(idsOf(handles.placedOn(EditorPlace::rightPanel)), "testBreath"));
    EXPECT_FALSE(contains(idsOf(handles.placedOn(EditorPlace::leftPanel)), "testBreath"));
    // Positions within a step count from 0, and "modulation" holds the first one. This lookup
    // works on the rows alone, without a processor or handles.
    EXPECT_EQ(ParameterInstances::idInStep(SyncStep::modulation, 1, withBreath.families), "testBreath");
    EXPECT_EQ(idsOf(handles.inStep(SyncStep::modulation)), std::vector<std::string>({ "modulation", "testBreath" }));
}

TEST_F(ParameterHandlesTest, NamedHandlesReachTheirParameters)
{
    struct Case
    {
        AnyParameterHandle handle;
        const char* id;
    };
    // The named handles have different parameter types; rebuilding them from parameter and
    // instance gives one common type that fits the table.
    const auto any = [](const auto& typed) { return AnyParameterHandle { typed.parameter, typed.instance }; };
    // Handle indexes count from 0, but some ids count from 1: control(0) is "q8mcontrol1" and
    // efxType(2) is "efx3Type". Effect parameter ids keep the slot from 0, so efx(1, 5, 2) is
    // "EFX1type5param2".
    const Case cases[] = {
        { any(handles.system.soundId), "soundId" },
        { any(handles.system.masterTune), "masterTune" },
        { any(handles.system.masterCoarse), "masterCoarse" },
        { any(handles.system.masterFine), "masterFine" },
        { any(handles.system.masterVolume), "masterVolume" },
        { any(handles.system.masterPan), "masterPan" },
        { any(handles.system.modulation), "modulation" },
        { any(handles.reverb.enable), "revEnable" },
        { any(handles.reverb.send), "revSend" },
        { any(handles.reverb.type), "revType" },
        { any(handles.expression.assign), "exprAssign" },
        { any(handles.expression.dummy), "dummy" },
        { any(handles.temperament.preset), "temperamentPreset" },
        { any(handles.temperament.root), "temperamentRoot" },
        { any(handles.velocityCurve.preset), "velcompPreset" },
        { any(handles.control(0)), "q8mcontrol1" },
        { any(handles.control(5)), "q8mcontrol6" },
        { any(handles.reverbValue(0)), "revLevel" },
        { any(handles.reverbValue(4)), "revPredelay" },
        { any(handles.velocityPoint(0)), "velcompPpp" },
        { any(handles.velocityPoint(8)), "velcompMax" },
        { any(handles.temperamentKey(0)), "temperament_N0" },
        { any(handles.temperamentKey(127)), "temperament_N127" },
        { any(handles.efxType(2)), "efx3Type" },
        { any(handles.efxOn(0)), "efx1On" },
        { any(handles.efx(1, 5, 2)), "EFX1type5param2" },
    };
    for (const Case& test : cases)
    {
        ASSERT_TRUE(test.handle) << test.id;
        EXPECT_EQ(test.handle->paramID, test.id);
        ASSERT_NE(test.handle.instance, nullptr) << test.id;
        EXPECT_EQ(test.handle.instance->id, test.id);
        // The stored index must equal the host position, or code that uses one to find the other
        // would reach a different parameter.
        EXPECT_EQ(processor.getParameters()[test.handle.instance->index], test.handle.parameter) << test.id;
    }

    // Past the ends: empty handles, not another parameter.
    EXPECT_FALSE(handles.control(6));
    EXPECT_FALSE(handles.temperamentKey(128));
    EXPECT_FALSE(handles.efxType(-1));
    EXPECT_FALSE(handles.efx(0, 5, 6)) << "Chorus has six parameters";
    EXPECT_FALSE(handles.efx(3, 1, 0));
    EXPECT_FALSE(handles.find("noSuchParameter"));
    EXPECT_FALSE(handles.at(handles.size()));
}

TEST_F(ParameterHandlesTest, EffectHandlesCarryTheirTableEntry)
{
    const cEfxTable table;
    int count = 0;
    // Walks slot, type and parameter, and count goes on across all three loops, so the total at
    // the end shows that no table entry was passed over.
    for (int slot = 0; slot < ParameterLayout::kEfxSlotCount; ++slot)
        for (int type = 0; type < cEfxTable::kTypeCount; ++type)
            for (int index = 0; index < table.getEfxType(type).count; ++index, ++count)
            {
                const IntParameterHandle handle = handles.efx(slot, type, index);
                ASSERT_TRUE(handle) << slot << " " << type << " " << index;
                EXPECT_EQ(handle->paramID, ParameterLayout::getEfxParameterId(slot, type, index));
                // Effect parameters come from the effect table instead of a row, so code that uses
                // row() must expect null for them.
                EXPECT_EQ(handle.row(), nullptr);
                // Equal addresses require that the local table and the one behind the handles
                // share the same entries.
                EXPECT_EQ(handle.instance->efx, &table.getEfxType(type).params[index]);
            }
    EXPECT_EQ(count, ParameterLayout::kEfxSlotCount * ParameterLayout::getEfxParametersPerSlot());

    // By index alone: the slot's current type.
    EXPECT_EQ(handles.currentEfxType(1), 0);
    EXPECT_FALSE(handles.efx(1, 0)) << "Thru has no parameters";
    *handles.efxType(1) = 5;
    *handles.efxType(2) = 99;
    EXPECT_EQ(handles.currentEfxType(1), 5);
    // The form with two arguments looks up the slot's type at the time of the call: slot 1 now has
    // type 5, so index 3 is "EFX1type5param3". A handle fetched earlier would still belong to the
    // earlier type.
    ASSERT_TRUE(handles.efx(1, 3));
    EXPECT_EQ(handles.efx(1, 3)->paramID, "EFX1type5param3");
    EXPECT_FALSE(handles.efx(0, 3)) << "slot 0 keeps Thru";
    EXPECT_EQ(handles.currentEfxType(2), 17) << "the parameter keeps the type within the table";
    ASSERT_TRUE(handles.efx(2, 6));
    EXPECT_EQ(handles.efx(2, 6)->paramID, "EFX2type17param6");
}

TEST_F(ParameterHandlesTest, ControllerFeedbackAndListenedRowsComeFromTheRows)
{
    std::set<int> fedBack;
    for (int controller = 0; controller < ParameterHandles::kControllerCount; ++controller)
        if (handles.isFedBackController(controller))
            fedBack.insert(controller);
    EXPECT_EQ(fedBack, std::set<int>({ 1, 10, 91, 95, 106, 107, 108, 109, 110, 111, 121 }));
    // Numbers just outside the MIDI range 0 to 127 must be answered with false instead of being
    // used as an index.
    EXPECT_FALSE(handles.isFedBackController(-1));
    EXPECT_FALSE(handles.isFedBackController(128));

    std::vector<int> manualSlots;
    handles.applyControllerFeedback(95, 64, [&manualSlots](int slot, int value) {
        EXPECT_EQ(value, 64);
        manualSlots.push_back(slot);
    });
    // Controller 95 reaches the callback once for each of the three slots, in slot order, with the
    // value unconverted.
    EXPECT_EQ(manualSlots, std::vector<int>({ 0, 1, 2 }));

    std::vector<std::string> listened;
    for (const ListenedParameter& entry : handles.getListened())
        listened.push_back(entry.handle->paramID.toStdString());
    // The order counts as well as the ids, so a listened row that is added or moved changes this
    // list.
    EXPECT_EQ(listened, std::vector<std::string>({ "soundId", "revType", "efx1Type", "efx2Type", "efx3Type",
                                                   "velcompPreset", "temperamentPreset", "temperamentRoot" }));
}

TEST_F(ParameterHandlesTest, ListParametersGiveAComboBoxItsNames)
{
    const IntParameterHandle type = handles.reverb.type;
    ASSERT_TRUE(type);
    const std::vector<std::string> names = getChoiceNames(type.row()->choices);
    // getLength is end minus start, so a range of 0 to 23 has length 23 but 24 values. The
    // assertion also protects the fixed index below.
    ASSERT_EQ(static_cast<int>(names.size()), type->getRange().getLength() + 1);
    EXPECT_EQ(names[20], "Plate");
    EXPECT_EQ(getChoiceNames(handles.efxType(0).row()->choices)[15], "Wah-Wah");
}
