/*
 * Checks that a parameter described by one table row reaches the layout, the displayed text and
 * the synchronisation. The fixture appends a family with one extra row to the product's families
 * and builds a processor's parameter tree from the result. The tests find that parameter by
 * position or by ID, then run a ParameterSync against a target that writes down each recorded call
 * as a string, so that the order of strings shows the row's place among the steps. The last test
 * uses no fixture and walks the product's own families.
 */
#include "ParameterTreeProcessor.h"
#include "PluginTestSupport.h"

#include "plugin/ParameterLayout.h"
#include "plugin/ParameterSync.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
// One row that only this test adds: the product's families plus a family holding it.
constexpr ParameterRow kTestRows[] = {
    integerParameter("testBrightness", "Test Brightness", -10, 10, 3)
        .shows("Brightness", ParameterText::semitones)
        .sends(SyncStep::modulation, ParameterRoute::controller, 74, ParameterConversion::centred),
};

// Writes down what the synchronisation sends.
class RecordingTarget : public ParameterSyncTarget
{
public:
    // Strings stand in call order, so comparing two indexes compares two send times. A test clears
    // the list between passes to see what the next pass alone sent.
    std::vector<std::string> events;

    int getSelectedTone() const override { return 0; }
    void sendTone(int toneIndex) override { events.push_back("tone " + std::to_string(toneIndex)); }
    void sendControlChange(int controller, int value) override
    {
        events.push_back("cc " + std::to_string(controller) + " " + std::to_string(value));
    }
    // The third and fourth arguments are left out of the string, so two RPNs that differ only
    // there look the same in the list.
    void sendRpn(int number, int msb, int, bool) override
    {
        events.push_back("rpn " + std::to_string(number) + " " + std::to_string(msb));
    }
    void sendSystemSysex(int id, int value) override
    {
        events.push_back("sys " + std::to_string(id) + " " + std::to_string(value));
    }
    void sendEfxSysex(int id, int value) override
    {
        events.push_back("efx " + std::to_string(id) + " " + std::to_string(value));
    }
    void sendMasterVolume(float) override { events.push_back("volume"); }
    void setVelocityPoints(const cVelocityCompander::Points&) override { events.push_back("velocity"); }
};

class ParameterTableTest : public q8m_test::MessageThreadTest
{
protected:
    // Has to stay above processor: members are initialised in declaration order, and the
    // processor's constructor reads withTestRow.families.
    q8m_test::FamiliesWithExtra withTestRow { familyOf(kTestRows) };
    q8m_test::ParameterTreeProcessor processor { withTestRow.families };
};

// Gives the place of the first exact match, or -1. An absent event therefore sorts before
// everything, which is why a test first asserts that its reference event was found.
int indexOf(const std::vector<std::string>& events, const std::string& event)
{
    const auto found = std::find(events.begin(), events.end(), event);
    return found == events.end() ? -1 : static_cast<int>(found - events.begin());
}
} // namespace

TEST_F(ParameterTableTest, ANewRowAppearsInTheLayoutAfterItsFamilies)
{
    const juce::Array<juce::AudioProcessorParameter*>& all = processor.getParameters();
    ASSERT_EQ(all.size(), ParameterLayout::getParameterCount() + 1);
    // The extra family comes after the fixed ones, so its single row takes the first index past
    // them and moves the effect parameters up by one.
    auto* parameter = dynamic_cast<juce::AudioParameterInt*>(all[ParameterLayout::kFixedParameterCount]);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->getParameterID(), "testBrightness");
    EXPECT_EQ(parameter->getName(100), "Test Brightness");
    EXPECT_EQ(parameter->getLabel(), "Brightness");
    EXPECT_EQ(parameter->getRange().getStart(), -10);
    EXPECT_EQ(parameter->getRange().getEnd(), 10);
    EXPECT_EQ(parameter->get(), 3);
    // The effect parameters follow it unchanged.
    EXPECT_EQ(all[ParameterLayout::kFixedParameterCount + 1]->getName(100), "EFX1 EPTremolo:Speed");
}

TEST_F(ParameterTableTest, ANewRowIsDisplayedByItsTextColumn)
{
    juce::RangedAudioParameter* parameter = processor.parameters.getParameter("testBrightness");
    ASSERT_NE(parameter, nullptr);
    // In the range -10 to 10 the value -4 normalises to (-4 + 10) / 20 = 0.3, and the text
    // function gets it back as -4. Zero is shown with a plus sign.
    EXPECT_EQ(parameter->getText(parameter->convertTo0to1(-4.0f), 0), "-4 semi");
    EXPECT_EQ(parameter->getText(parameter->convertTo0to1(0.0f), 0), "+0 semi");
    // The fraction is cut off: 7.9 gives 7, where rounding would give 8.
    EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getValueForText("7.9 semi")), 7.0f);
}

TEST_F(ParameterTableTest, ANewRowIsSynchronisedInItsStepAndOnlyWhenItChanges)
{
    const ParameterHandles handles(processor.parameters, withTestRow.families);
    ParameterSync sync;
    sync.prepare(handles);
    RecordingTarget target;

    sync.sync(target, true);
    // Its step is the modulation's: it goes out after controller 1 (address order) and before
    // the master tuning.
    const int modulation = indexOf(target.events, "cc 1 0");
    // The centred conversion adds 64: the default 3 goes out as 67, and the minimum -10, set
    // further down, as 54.
    const int brightness = indexOf(target.events, "cc 74 67");
    const int tuning = indexOf(target.events, "sys 1 0");
    ASSERT_GE(modulation, 0);
    EXPECT_GT(brightness, modulation);
    EXPECT_GT(tuning, brightness);

    target.events.clear();
    sync.sync(target, false);
    EXPECT_EQ(indexOf(target.events, "cc 74 67"), -1);

    *dynamic_cast<juce::AudioParameterInt*>(processor.parameters.getParameter("testBrightness")) = -10;
    // The comparison takes in the whole list, so it also shows that no unchanged parameter went
    // out with the changed one.
    sync.sync(target, false);
    EXPECT_EQ(target.events, std::vector<std::string> { "cc 74 54" });

    target.events.clear();
    // With true the value goes out again although the pass before has already sent it.
    sync.sync(target, true);
    EXPECT_NE(indexOf(target.events, "cc 74 54"), -1);
}

TEST(ParameterTable, EveryFixedRowHasAUniqueIdAndADefaultInItsRange)
{
    std::set<std::string> ids;
    int count = 0;
    // An instance may have no row. It still counts towards the total and needs its own ID, but
    // there is no range or step to check.
    ParameterLayout::forEachParameter(getParameterFamilies(), [&](const ParameterInstance& instance) {
        ++count;
        EXPECT_TRUE(ids.insert(instance.id).second) << instance.id;
        if (instance.row == nullptr)
            return;
        EXPECT_LE(instance.row->minimum, instance.row->defaultValue) << instance.id;
        EXPECT_GE(instance.row->maximum, instance.row->defaultValue) << instance.id;
        // A row that sends belongs to a step, and one in a step sends.
        EXPECT_EQ(instance.row->step == SyncStep::none, instance.row->route == ParameterRoute::none) << instance.id;
    });
    EXPECT_EQ(count, ParameterLayout::getParameterCount());
}
