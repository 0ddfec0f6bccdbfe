// The ambience editor on a real processor: its five knobs, type choice and switch bind every
// reverb parameter the page shows, a chosen reverb type moves the knobs through the processor,
// a knob leaves the type alone, and the overlay holder shows the one page as "Edit Ambience".
#include "EditorTestSupport.h"

#include "AmbienceEditorComponent.h"
#include "OverlayComponentHolder.h"
#include "PluginEditor.h"
#include "cReverbMacro.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using q8m_test::EditorTest;

// The last valid macro index is 23. The choice test checks that the combo box holds this many
// items before it walks both lists by index.
constexpr int kMacroCount = 24;
// These two are positions in the macro table and also item indices of the combo box, so one number
// serves for choosing a type and for reading revType back.
constexpr int kCathedral = 5;
constexpr int kPlate = 20;

// Takes the value in the parameter's own units, such as 77 for a knob, and converts it to the 0 to
// 1 scale that setValueNotifyingHost expects. Going through the notifying call is what lets the
// page's controls follow.
void setPlain(juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
}

// GoogleTest builds a new fixture for each test, so every test begins with a fresh processor at
// its defaults and no change of type leaks into the next one.
class AmbienceEditorTest : public EditorTest
{
protected:
    // Gives the page the size that the overlay holder's page area has at the logical window size,
    // so its controls are laid out before a test touches them.
    AmbienceEditorTest() { page.setSize(640, 376); }

    // Reads a parameter in its own units, rounded to a whole number. An unknown id records a
    // failure and yields -1 instead of dereferencing an empty handle; EXPECT is used because
    // ASSERT cannot return from a function with a result.
    int plain(const char* id) const
    {
        const AnyParameterHandle handle = handles.find(id);
        EXPECT_TRUE(handle) << id;
        return handle ? juce::roundToInt(handle->convertFrom0to1(handle->getValue())) : -1;
    }

    // The knobs' values in page order.
    std::vector<int> knobValues()
    {
        std::vector<int> shown;
        for (int i = 0; i < AmbienceEditorComponent::knobCount; ++i)
            shown.push_back(juce::roundToInt(page.getKnob(i).getSlider().getValue()));
        return shown;
    }

    // The order of these members matters: handles refers into the processor and the page is built
    // on it. Destruction runs in reverse, so the page goes while the processor still exists.
    AudioPluginAudioProcessor processor;
    const ParameterHandles& handles = processor.getParameterHandles();
    AmbienceEditorComponent page { processor };
};

TEST_F(AmbienceEditorTest, KnobsBindTheFiveReverbValuesInPageOrder)
{
    struct Row
    {
        const char* caption;
        const char* id;
    };
    // Row i is checked against knob i, so the table must keep the page's order and hold at least
    // knobCount entries.
    const Row rows[] = {
        { "Damp", "revDamp" },         { "Room Size", "revSize" }, { "Width", "revWidth" },
        { "Predelay", "revPredelay" }, { "Level", "revLevel" },
    };
    for (int i = 0; i < AmbienceEditorComponent::knobCount; ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(row.id);
        LabelledParameter& knob = page.getKnob(i);
        EXPECT_EQ(knob.getName(), row.caption);
        EXPECT_TRUE(knob.isVisible());
        const AnyParameterHandle parameter = handles.find(row.id);
        ASSERT_TRUE(parameter);
        // The slider's title carries the parameter's name; EveryParameterOfThePageIsBound relies
        // on this to find the knob for a parameter.
        EXPECT_EQ(knob.getSlider().getTitle(), parameter->getName(64));

        const int type = plain("revType");
        // Picks a target that differs from the present value, since setting an equal value would
        // prove nothing: 0 goes to 127, anything else goes to 0.
        const int target = plain(row.id) == 0 ? 127 : 0;
        knob.getSlider().setValue(target, juce::sendNotificationSync);
        EXPECT_EQ(plain(row.id), target) << "the knob moves its parameter";
        EXPECT_EQ(plain("revType"), type) << "and leaves the type alone";
        // 77 is neither of the targets used above, so the knob can show it only by following the
        // parameter.
        setPlain(*parameter, 77.0f);
        EXPECT_EQ(knob.getSlider().getValue(), 77.0) << "the parameter moves the knob";
    }
}

TEST_F(AmbienceEditorTest, EveryParameterOfThePageIsBound)
{
    const std::vector<AnyParameterHandle> placed = handles.placedOn(EditorPlace::ambiencePage);
    ASSERT_EQ(placed.size(), 7u) << "the reverb's switch, type and five values";
    int bound = 0;
    for (const AnyParameterHandle& parameter : placed)
    {
        SCOPED_TRACE(parameter->paramID);
        // The range turns the normalised end into plain units: from 0 to 127, a moved value of 1
        // gives 0 + 1 * 127 = 127. Only the two ends are used, so a skewed range would give the
        // same result.
        const float range = parameter->getNormalisableRange().end - parameter->getNormalisableRange().start;
        // Goes to the end farther from the present value, so the parameter really changes. The
        // value is read inside the loop and checked at once because moving revType also rewrites
        // the five knob values.
        const float moved = parameter->getValue() > 0.5f ? 0.0f : 1.0f;
        parameter->setValueNotifyingHost(moved);
        const float plainMoved = parameter->getNormalisableRange().start + moved * range;
        if (parameter->paramID == "revEnable")
            EXPECT_EQ(page.getOnSwitch().getToggleState(), moved > 0.5f);
        else if (parameter->paramID == "revType")
            EXPECT_EQ(page.getTypeChoice().getSelectedItemIndex(), juce::roundToInt(plainMoved));
        else
        {
            // Counts the knobs whose title matches. Without the count, a parameter that no knob
            // shows would pass, as the comparison inside the loop would never run.
            int following = 0;
            for (int i = 0; i < AmbienceEditorComponent::knobCount; ++i)
                if (page.getKnob(i).getSlider().getTitle() == parameter->getName(64))
                {
                    EXPECT_EQ(page.getKnob(i).getSlider().getValue(), plainMoved);
                    ++following;
                }
            EXPECT_EQ(following, 1) << "one knob shows it";
        }
        ++bound;
    }
    EXPECT_EQ(bound, 7);
}

TEST_F(AmbienceEditorTest, ChoiceListsTheReverbTypesAndSwitchFollowsTheReverb)
{
    juce::ComboBox& choice = page.getTypeChoice();
    EXPECT_EQ(choice.getName(), "type");
    EXPECT_EQ(choice.getTextWhenNothingSelected(), "Type");
    EXPECT_EQ(choice.getTitle(), "Reverb Type");
    // Stops the test here on a wrong count, so the loop below reads only items that exist.
    ASSERT_EQ(choice.getNumItems(), kMacroCount);
    const cReverbMacro macros;
    for (int i = 0; i < kMacroCount; ++i)
    {
        // Item ids start at 1 because JUCE keeps 0 for "nothing selected"; item i therefore has id
        // i + 1 and stands for macro i.
        EXPECT_EQ(choice.getItemId(i), i + 1);
        EXPECT_EQ(choice.getItemText(i), macros.getMacro(i).name);
    }
    EXPECT_EQ(choice.getItemText(0), "Hall");
    EXPECT_EQ(choice.getItemText(kMacroCount - 1), "AmpSpring");
    EXPECT_EQ(choice.getText(), "Hall") << "the default type";

    juce::ToggleButton& on = page.getOnSwitch();
    EXPECT_TRUE(on.getButtonText().isEmpty());
    EXPECT_EQ(on.getTitle(), "Reverb On");
    EXPECT_TRUE(on.getToggleState());
    // The synchronous notification runs the listeners within the call, so the parameter can be
    // read on the next line. The enable parameter is then set directly to check the opposite
    // direction.
    on.setToggleState(false, juce::sendNotificationSync);
    EXPECT_EQ(plain("revEnable"), 0);
    setPlain(*handles.reverb.enable, 1.0f);
    EXPECT_TRUE(on.getToggleState());
}

TEST_F(AmbienceEditorTest, ChoosingATypeMovesTheKnobsToItsMacro)
{
    struct Row
    {
        int type;
        const char* name;
        std::vector<int> knobs; // damping, room size, width, pre-delay, level
    };
    // Hall comes last because it is the default: choosing the item already selected sends no
    // change. From Cathedral to Plate and from Plate to Hall all five values differ, so a knob
    // that stays behind is noticed.
    const Row rows[] = {
        { kCathedral, "Cathedral", { 100, 112, 127, 90, 30 } },
        { kPlate, "Plate", { 0, 4, 80, 60, 40 } },
        { 0, "Hall", { 110, 68, 127, 10, 30 } },
    };
    for (const Row& row : rows)
    {
        page.getTypeChoice().setSelectedItemIndex(row.type, juce::sendNotificationSync);
        EXPECT_EQ(plain("revType"), row.type);
        EXPECT_EQ(page.getTypeChoice().getText(), row.name);
        EXPECT_EQ(knobValues(), row.knobs) << row.name;
    }
}

TEST_F(AmbienceEditorTest, TurningAKnobKeepsTheChosenType)
{
    // Starts from a type other than the default, so a fall back to index 0 would show. Plate's
    // damping is 0, which makes 64 a real change.
    page.getTypeChoice().setSelectedItemIndex(kPlate, juce::sendNotificationSync);
    ASSERT_EQ(plain("revType"), kPlate);
    page.getKnob(0).getSlider().setValue(64.0, juce::sendNotificationSync);
    EXPECT_EQ(plain("revDamp"), 64);
    EXPECT_EQ(plain("revType"), kPlate);
    EXPECT_EQ(page.getTypeChoice().getText(), "Plate");
    EXPECT_EQ(knobValues(), (std::vector<int> { 64, 4, 80, 60, 40 })) << "the other values stay the macro's";
}

TEST_F(AmbienceEditorTest, KnobsFillOneRowOfSixthsOfThePage)
{
    struct Row
    {
        int width;
        int cell;
    };
    // A cell is a sixth of the width, rounded down: 600 / 6 = 100 and 640 / 6 = 106, with 4 pixels
    // left over. The 600 row comes first since the fixture already has the page at 640, so both
    // calls change the size.
    for (const Row row : { Row { 600, 100 }, Row { 640, 106 } })
    {
        page.setSize(row.width, 376);
        EXPECT_EQ(page.getTypeChoice().getBounds(), juce::Rectangle<int>(0, 0, 120, 28));
        EXPECT_EQ(page.getOnSwitch().getBounds(), juce::Rectangle<int>(128, 0, 32, 28));
        for (int i = 0; i < AmbienceEditorComponent::knobCount; ++i)
            EXPECT_EQ(page.getKnob(i).getBounds(), juce::Rectangle<int>(i * row.cell, 46, row.cell, row.cell))
                << row.width << ", knob " << i;
    }
}

TEST_F(AmbienceEditorTest, HolderShowsTheOnePageAsEditAmbience)
{
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor = q8m_test::openEditor(processor);
    ASSERT_NE(editor, nullptr);
    OverlayComponentHolder& holder = editor->getMainPanel().getOverlayHolder();
    // Fetched before any showing, which proves that the page already exists in the holder while
    // hidden. The holder keeps ownership.
    auto* shown = dynamic_cast<AmbienceEditorComponent*>(holder.getPage(OverlayPages::pageAmbience));
    ASSERT_NE(shown, nullptr) << "made with the holder";
    EXPECT_FALSE(shown->isVisible());

    holder.showPage(OverlayPages::pageAmbience);
    // Delivers what the holder has queued, so the checks below need no running message loop.
    holder.dispatchPendingMessages();
    EXPECT_EQ(holder.getPageTitle(), "Edit Ambience");
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->getBounds(), holder.getPageArea());
    shown->getTypeChoice().setSelectedItemIndex(kCathedral, juce::sendNotificationSync);
    const juce::Image image = q8m_test::drawn(*editor);
    EXPECT_TRUE(q8m_test::writeSnapshot(image, "editor-ambience-page").existsAsFile());
    // Five caption strips in one row from the page's origin (80, 78) of the window, none in
    // the sixth column.
    for (int i = 0; i < 6; ++i)
    {
        // Window coordinates: the holder at (48, 32) plus its page area at (32, 46) gives (80,
        // 78), and the knob row starts 46 lower. Strip 4 begins at 80 + 4 * 106 = 504, the empty
        // sixth at 610.
        const juce::Rectangle<int> caption(80 + i * 106, 78 + 46, 106, 26);
        // A caption must show more than 106 * 4 = 424 pixels of the strip colour out of 106 * 26 =
        // 2756, which leaves ample room for its text.
        const int strip = q8m_test::countPixelsOfColour(image, caption, juce::Colour(0xFF111111));
        if (i < AmbienceEditorComponent::knobCount)
            EXPECT_GT(strip, caption.getWidth() * 4) << "knob " << i;
        else
            EXPECT_EQ(strip, 0) << "the sixth column is empty";
    }

    // triggerClick only posts the click, while hideAllPages closes the page directly, so the next
    // check does not wait for the message queue.
    holder.getCloseButton().triggerClick();
    holder.hideAllPages();
    EXPECT_FALSE(shown->isVisible());
    holder.showPage(OverlayPages::pageAmbience);
    EXPECT_EQ(holder.getPage(OverlayPages::pageAmbience), shown) << "the same page on every showing";
    holder.hideAllPages();
}
} // namespace
