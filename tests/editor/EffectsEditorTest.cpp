// The effects editors on a real processor: for every slot and every effect type the page shows
// exactly that type's parameters, named and bound, in rows of six; its type choice and switch
// are the slot's; a type change in the page or from the host makes the overlay holder replace
// the page by one for the new type, and every showing makes a new page.
#include "EditorTestSupport.h"

#include "EffectsEditorComponent.h"
#include "OverlayComponentHolder.h"
#include "PluginEditor.h"
#include "cEfxTable.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using q8m_test::EditorTest;

// Types are indexed 0 to 17. The combo box gives type t the item id t + 1, so its ids run from 1
// to 18.
constexpr int kTypeCount = 18;
constexpr int kChorus = 5;
constexpr int kDelay = 8;
constexpr int kWahWah = 15;
// The page area of the holder at the editor's logical size.
constexpr int kPageWidth = 640;
constexpr int kPageHeight = 376;
// Integer division: 640 / 6 is 106, so six cells cover 636 pixels and 4 stay free at the right.
constexpr int kCell = kPageWidth / 6;

void setPlain(juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
}

// The slot is zero-based here, while titles on the page count from one: slot 1, type 5, index 0
// gives "EFX1type5param0", yet the page for it is titled "Edit EFX 2".
juce::String efxId(int slot, int type, int index)
{
    return "EFX" + juce::String(slot) + "type" + juce::String(type) + "param" + juce::String(index);
}

// The column is the remainder and the row the quotient of the index by 6, below a 46 pixel strip
// that holds the type choice and the switch. Index 7 lands at (106, 152), index 12 at (0, 258).
juce::Rectangle<int> knobCell(int index)
{
    return { (index % 6) * kCell, (index / 6) * kCell + 46, kCell, kCell };
}

// Counts deliveries, not sends. ChangeBroadcaster::sendChangeMessage posts asynchronously and
// merges repeats made before delivery, so a test dispatches pending messages before it reads the
// count.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class EffectsEditorTest : public EditorTest
{
protected:
    void setType(int slot, int type) { setPlain(*handles.efxType(slot), static_cast<float>(type)); }

    // Every parameter's plain value, in host order.
    std::vector<float> values() const
    {
        std::vector<float> all;
        // The method changed pairs this list by position with handles.at(i), so forEach has to
        // visit in the same order as at.
        handles.forEach(
            [&all](const AnyParameterHandle& handle) { all.push_back(handle->convertFrom0to1(handle->getValue())); });
        return all;
    }

    // The ids of the parameters whose values differ between two snapshots.
    std::vector<juce::String> changed(const std::vector<float>& before, const std::vector<float>& after) const
    {
        std::vector<juce::String> ids;
        // Exact float comparison works because both snapshots went through the same conversion: a
        // parameter nobody touched gives the identical float. Both vectors must hold
        // handles.size() entries.
        for (int i = 0; i < handles.size(); ++i)
            if (before[static_cast<size_t>(i)] != after[static_cast<size_t>(i)])
                ids.push_back(handles.at(i)->paramID);
        return ids;
    }

    // One knob of a page: its caption, place and range, and that it moves its own parameter
    // alone and follows it back.
    void checkKnob(EffectsEditorComponent& page, int index, const cEfxParamInfo& entry,
                   const IntParameterHandle& parameter)
    {
        LabelledParameter& knob = page.getKnob(index);
        EXPECT_EQ(knob.getName(), entry.name);
        EXPECT_EQ(knob.getBounds(), knobCell(index));
        EXPECT_TRUE(knob.isVisible());
        FilmStripSlider& slider = knob.getSlider();
        EXPECT_DOUBLE_EQ(slider.getMinimum(), entry.min);
        EXPECT_DOUBLE_EQ(slider.getMaximum(), entry.max);

        // The target must differ from the present value, or the slider would have nothing to
        // report and the comparison below would find no change. A parameter standing at its
        // maximum is therefore sent to its minimum, any other to its maximum.
        const int target = parameter->get() == entry.max ? entry.min : entry.max;
        const std::vector<float> before = values();
        // Synchronous notification runs the listeners before setValue returns, so the parameter
        // can be read on the next line without a message loop.
        slider.setValue(target, juce::sendNotificationSync);
        EXPECT_EQ(parameter->get(), target) << "the knob moves its parameter";
        EXPECT_EQ(changed(before, values()), std::vector<juce::String> { parameter->paramID }) << "and no other";

        // The way back: the write comes from the parameter side and the slider is read at once, so
        // the knob has to follow within the call. It also leaves the parameter at its default.
        setPlain(*parameter, static_cast<float>(entry.def));
        EXPECT_EQ(slider.getValue(), entry.def) << "the parameter moves the knob";
    }

    static EffectsEditorComponent* editorOn(const OverlayComponentHolder& holder, int slot)
    {
        // The cast yields null both when the holder has no page for the slot and when the page is
        // of another type, so callers check the result before using it. Adding the slot relies on
        // the three effects page ids being consecutive.
        return dynamic_cast<EffectsEditorComponent*>(holder.getPage(OverlayPages::pageEfx1 + slot));
    }

    // Must stay declared before handles, which is initialised from it.
    AudioPluginAudioProcessor processor;
    const ParameterHandles& handles = processor.getParameterHandles();
};

TEST_F(EffectsEditorTest, EveryTypeOfEverySlotShowsExactlyItsParameters)
{
    const cEfxTable table;
    for (int slot = 0; slot < 3; ++slot)
        for (int type = 0; type < kTypeCount; ++type)
        {
            SCOPED_TRACE(testing::Message() << "slot " << slot << ", type " << type);
            // Set before the page is built, because a page makes its knobs for the type it finds
            // then and keeps them afterwards.
            setType(slot, type);
            EffectsEditorComponent page(processor, slot);
            page.setSize(kPageWidth, kPageHeight);
            const cEfxTypeInfo& row = table.getEfxType(type);

            EXPECT_EQ(page.getSlot(), slot);
            EXPECT_EQ(page.getEffectType(), type);
            EXPECT_EQ(page.getTypeChoice().getSelectedItemIndex(), type);
            EXPECT_EQ(page.getTypeChoice().getText(), row.name);
            ASSERT_EQ(page.getNumKnobs(), row.count);
            // The knobs, the type choice and the switch, nothing else.
            EXPECT_EQ(page.getNumChildComponents(), row.count + 2);
            for (int index = 0; index < row.count; ++index)
            {
                SCOPED_TRACE(testing::Message() << "parameter " << index);
                const IntParameterHandle parameter = handles.efx(slot, type, index);
                ASSERT_TRUE(parameter);
                EXPECT_EQ(parameter->paramID, efxId(slot, type, index));
                checkKnob(page, index, row.params[index], parameter);
            }
        }
}

TEST_F(EffectsEditorTest, TypeChoiceAndSwitchAreTheSlots)
{
    const cEfxTable table;
    for (int slot = 0; slot < 3; ++slot)
    {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        EffectsEditorComponent page(processor, slot);
        page.setSize(kPageWidth, kPageHeight);
        juce::ComboBox& choice = page.getTypeChoice();
        EXPECT_EQ(choice.getName(), "efx type");
        EXPECT_EQ(choice.getTextWhenNothingSelected(), "Type");
        EXPECT_EQ(choice.getTitle(), "EFX" + juce::String(slot + 1) + " Type");
        ASSERT_EQ(choice.getNumItems(), kTypeCount);
        for (int type = 0; type < kTypeCount; ++type)
        {
            // Id 0 means no selection in a juce::ComboBox, so the ids start one above the type
            // index.
            EXPECT_EQ(choice.getItemId(type), type + 1);
            EXPECT_EQ(choice.getItemText(type), table.getEfxType(type).name);
        }
        EXPECT_EQ(choice.getBounds(), juce::Rectangle<int>(0, 0, 120, 28));

        juce::ToggleButton& on = page.getOnSwitch();
        EXPECT_TRUE(on.getButtonText().isEmpty());
        EXPECT_EQ(on.getTitle(), "EFX" + juce::String(slot + 1) + " On");
        EXPECT_EQ(on.getBounds(), juce::Rectangle<int>(128, 0, 32, 28));
        const BoolParameterHandle enabled = handles.efxOn(slot);
        // The slot must start enabled, otherwise switching it off below would change nothing and
        // prove nothing.
        ASSERT_TRUE(enabled->get());
        EXPECT_TRUE(on.getToggleState());
        const std::vector<float> before = values();
        on.setToggleState(false, juce::sendNotificationSync);
        EXPECT_FALSE(enabled->get()) << "the switch turns the slot off";
        EXPECT_EQ(changed(before, values()), std::vector<juce::String> { enabled->paramID });
        setPlain(*enabled, 1.0f);
        EXPECT_TRUE(on.getToggleState()) << "and follows the parameter";
    }
}

TEST_F(EffectsEditorTest, ChoosingATypeSetsTheSlotAndAnnouncesItOnce)
{
    // Chorus has six knobs and Delay five parameters, so the knob count at the end tells whether
    // the page kept its old knobs.
    setType(1, kChorus);
    EffectsEditorComponent page(processor, 1);
    ChangeCounter counter;
    page.addChangeListener(&counter);
    // Delivers anything the constructor might have posted; without it a zero count would only mean
    // that nothing had arrived yet.
    page.dispatchPendingMessages();
    EXPECT_EQ(counter.count, 0) << "building the page announces nothing";

    page.getTypeChoice().setSelectedItemIndex(kDelay, juce::sendNotificationSync);
    EXPECT_EQ(handles.efxType(1)->get(), kDelay);
    const int delayDefaults[] = { 500, 500, 12, 50, 100 };
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(handles.efx(1, kDelay, index)->get(), delayDefaults[index]) << "the new type starts at its defaults";
    // The parameters have already changed by now, but the announcement is still waiting in the
    // broadcaster. Setting the type along with its defaults must reach listeners as a single
    // callback.
    page.dispatchPendingMessages();
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(page.getNumKnobs(), 6) << "the page keeps its own knobs; its owner replaces it";
    page.removeChangeListener(&counter);
}

// The effects pages in an overlay holder of the editor's logical size.
class EffectsPageHolderTest : public EffectsEditorTest
{
protected:
    EffectsPageHolderTest() { holder.setSize(704, 452); }
    // Runs even when a fatal assertion ends a test early, and hides the pages while the holder and
    // the processor still exist.
    ~EffectsPageHolderTest() override { holder.hideAllPages(); }

    // Shows the page of a slot; the holder's new effects editor, or null.
    EffectsEditorComponent* show(int slot)
    {
        holder.showPage(OverlayPages::pageEfx1 + slot);
        return editorOn(holder, slot);
    }

    // The slot's editor once the page's pending announcements are delivered.
    EffectsEditorComponent* afterAnnouncing(EffectsEditorComponent& page)
    {
        // Read first, because delivering the announcement can make the holder replace this very
        // page.
        const int slot = page.getSlot();
        page.dispatchPendingMessages();
        return editorOn(holder, slot);
    }

    OverlayComponentHolder holder { processor };
};

TEST_F(EffectsPageHolderTest, EveryShowingMakesANewPage)
{
    EffectsEditorComponent* first = show(1);
    ASSERT_NE(first, nullptr);
    // Turns null when the component is deleted, which the raw pointer cannot show; after the
    // second showing, first serves only as an address.
    const juce::Component::SafePointer<juce::Component> firstAlive(first);
    EXPECT_EQ(first->getSlot(), 1);
    EXPECT_EQ(first->getParentComponent(), &holder);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->getBounds(), holder.getPageArea());
    EXPECT_EQ(holder.getPageTitle(), "Edit EFX 2");
    EXPECT_EQ(afterAnnouncing(*first), first) << "a new page asks for no rebuild";

    holder.hideAllPages();
    EXPECT_FALSE(first->isVisible());
    EffectsEditorComponent* second = show(1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(firstAlive, nullptr) << "the first page is gone";
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(editorOn(holder, 0), nullptr) << "other slots' pages are made when shown";
}

TEST_F(EffectsPageHolderTest, TypeChangeInThePageRebuildsIt)
{
    EffectsEditorComponent* first = show(1);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getNumKnobs(), 0) << "Thru";
    const juce::Component::SafePointer<juce::Component> firstAlive(first);

    first->getTypeChoice().setSelectedItemIndex(kChorus, juce::sendNotificationSync);
    EXPECT_EQ(handles.efxType(1)->get(), kChorus);

    EffectsEditorComponent* second = afterAnnouncing(*first);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(holder.getIndexOfChildComponent(first), -1) << "the replaced page is off the holder";
    EXPECT_TRUE(holder.isVisible());
    EXPECT_TRUE(holder.isPageShown());
    EXPECT_EQ(holder.getPageTitle(), "Edit EFX 2");
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->getBounds(), holder.getPageArea());
    EXPECT_EQ(second->getEffectType(), kChorus);
    const char* const names[] = { "Rate", "Intensity", "Feedback", "Balance", "PreDelay", "Phase" };
    ASSERT_EQ(second->getNumKnobs(), 6);
    for (int index = 0; index < 6; ++index)
    {
        LabelledParameter& knob = second->getKnob(index);
        EXPECT_EQ(knob.getName(), names[index]);
        EXPECT_EQ(knob.getBounds().getY(), 46) << "one row";
        const IntParameterHandle parameter = handles.efx(1, kChorus, index);
        knob.getSlider().setValue(knob.getSlider().getMinimum(), juce::sendNotificationSync);
        EXPECT_EQ(parameter->paramID, efxId(1, kChorus, index));
        EXPECT_EQ(parameter->get(), static_cast<int>(knob.getSlider().getMinimum())) << "bound to its parameter";
    }
    // The old page may outlive its replacement, so it is not checked earlier; what the test
    // demands is that it is deleted by the time the pages are hidden.
    holder.hideAllPages();
    EXPECT_EQ(firstAlive, nullptr) << "the replaced page is gone once the holder hides";
}

TEST_F(EffectsPageHolderTest, HostTypeChangeRebuildsTheOpenPage)
{
    EffectsEditorComponent* first = show(0);
    ASSERT_NE(first, nullptr);

    // The choice on the open page has to follow within this call, while the rebuild waits for the
    // announcement to be dispatched.
    setType(0, kWahWah);
    EXPECT_EQ(first->getTypeChoice().getSelectedItemIndex(), kWahWah) << "the choice follows the host";
    EffectsEditorComponent* second = afterAnnouncing(*first);
    ASSERT_NE(second, first);
    ASSERT_EQ(second->getNumKnobs(), 13);
    int perRow[3] = {};
    // A knob's y gives its row: 46 is row 0, 152 row 1 and 258 row 2. The last one, index 12, ends
    // at 258 + 106 = 364, within the 376 pixels of kPageHeight.
    for (int index = 0; index < 13; ++index)
        ++perRow[(second->getKnob(index).getY() - 46) / kCell];
    EXPECT_EQ(perRow[0], 6);
    EXPECT_EQ(perRow[1], 6);
    EXPECT_EQ(perRow[2], 1);
    EXPECT_LE(second->getKnob(12).getBottom(), second->getHeight()) << "three rows fit the page";
}

TEST_F(EffectsPageHolderTest, HiddenPageAsksForNoRebuild)
{
    EffectsEditorComponent* page = show(2);
    ASSERT_NE(page, nullptr);
    holder.hideAllPages();

    // Added after hiding: the page object still exists, and this counter shows whether its
    // announcement was delivered. A missing rebuild then has to come from the holder ignoring it,
    // not from silence.
    ChangeCounter counter;
    page->addChangeListener(&counter);
    setType(2, kChorus);
    EXPECT_EQ(afterAnnouncing(*page), page) << "not rebuilt";
    EXPECT_EQ(counter.count, 1) << "though the hidden page announced the change";
    EXPECT_FALSE(holder.isVisible()) << "the holder no longer listens";
    page->removeChangeListener(&counter);
}

TEST_F(EffectsPageHolderTest, TabReachesEveryControlOfThePageByItsTitle)
{
    setType(0, kChorus);
    // This fixture has no editor around the holder, so the holder becomes a desktop window itself;
    // removeFromDesktop at the end undoes this before the fixture is torn down.
    holder.addToDesktop(0);
    holder.setVisible(true);
    EffectsEditorComponent* page = show(0);
    ASSERT_NE(page, nullptr);
    std::unique_ptr<juce::ComponentTraverser> traverser = holder.createKeyboardFocusTraverser();
    const std::vector<juce::Component*> order = traverser->getAllComponents(&holder);
    std::vector<juce::String> titles;
    // Leaves out focusable components the holder may have outside the page, so only the page's own
    // order is compared.
    for (juce::Component* component : order)
        if (page->isParentOf(component))
            titles.push_back(component->getTitle());
    const std::vector<juce::String> expected = {
        "EFX1 Type",
        "EFX1 On",
        "EFX1 Chorus:Rate",
        "EFX1 Chorus:Intensity",
        "EFX1 Chorus:Feedback",
        "EFX1 Chorus:Balance",
        "EFX1 Chorus:PreDelay",
        "EFX1 Chorus:Phase",
    };
    EXPECT_EQ(titles, expected) << "in reading order";
    holder.hideAllPages();
    holder.removeFromDesktop();
}

TEST_F(EffectsEditorTest, SnapshotShowsAWahWahPageInTheEditor)
{
    setType(0, kWahWah);
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor = q8m_test::openEditor(processor);
    ASSERT_NE(editor, nullptr);
    OverlayComponentHolder& holder = editor->getMainPanel().getOverlayHolder();
    holder.showPage(OverlayPages::pageEfx1);
    holder.dispatchPendingMessages();
    ASSERT_NE(editorOn(holder, 0), nullptr);
    const juce::Image image = q8m_test::drawn(*editor);
    EXPECT_TRUE(q8m_test::writeSnapshot(image, "editor-efx-page").existsAsFile());
    // The page area starts at (80, 78) of the window: the holder's (48, 32) and its own (32, 46).
    const juce::Point<int> origin(80, 78);
    for (int index : { 0, 5, 6, 12 })
    {
        const juce::Rectangle<int> cell = knobCell(index) + origin;
        // The top quarter of a cell: 106 / 4 gives 26 rows. Requiring more than 106 * 4 = 424 of
        // its 2756 pixels in the strip colour leaves room for the caption text.
        const juce::Rectangle<int> caption = cell.withHeight(cell.getHeight() / 4);
        EXPECT_GT(q8m_test::countPixelsOfColour(image, caption, juce::Colour(0xFF111111)), caption.getWidth() * 4)
            << "knob " << index << " has its caption strip";
    }
    // Cell 13 is column 1 of row 2, at (186, 336) in the window. Not one pixel of the strip colour
    // may be there.
    const juce::Rectangle<int> empty = knobCell(13) + origin;
    EXPECT_EQ(q8m_test::countPixelsOfColour(image, empty, juce::Colour(0xFF111111)), 0) << "no fourteenth knob";
    holder.hideAllPages();
}
} // namespace
