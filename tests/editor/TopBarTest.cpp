// The top bar on a real processor: where its logo and buttons lie, the pages its buttons ask
// for and the overlay shows, the held-down icon, and undo and redo of whole gestures: knob
// drags, menu choices and program steps.
#include "MainViewFixture.h"

#include "OverlayPages.h"
#include "TopBarComponent.h"

#include <thread>

namespace q8m_test
{
namespace
{
// Undo and redo go through clicks on the bar's own buttons, so these tests cover the button
// handlers as well as the undo manager behind them.
class TopBarTest : public MainViewTest
{
protected:
    TopBarComponent& topBar() { return panel().getTopBar(); }

    // The value is in the parameter's own units, as the drags give it, not normalised to 0 to 1.
    float send() { return valueOf("revSend"); }
    void undo() { clickOn(topBar().getUndoButton()); }
    void redo() { clickOn(topBar().getRedoButton()); }
};

// A knob bound as the panels bind theirs.
class BoundKnob
{
public:
    BoundKnob(AudioPluginAudioProcessor& processor, const juce::String& id)
        : attachment(processor.getParameterTree(), id, slider)
    {}

    // One drag through the values.
    void drag(std::initializer_list<double> values)
    {
        // Marks the start of a drag and, on leaving the function, its end. The attachment turns
        // the two into one parameter gesture, so all values in the loop belong together.
        const juce::Slider::ScopedDragNotification gesture(slider);
        for (double value : values)
            slider.setValue(value, juce::sendNotificationSync);
    }

    // The slider must be declared before the attachment, which refers to it: it is then built
    // first and destroyed last.
    juce::Slider slider;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;
};

TEST_F(TopBarTest, LogoAndButtonsLieWhereTheBarPutsThem)
{
    // The button rows below follow from this size. Buttons 24 high are centred at (36 - 24) / 2 =
    // 6, neighbours are 4 apart (2 + 24 + 4 = 30), and the last one ends at 769 + 29 = 798, 2
    // pixels from the right edge.
    ASSERT_EQ(topBar().getBounds(), juce::Rectangle<int>(0, 0, 800, 36));
    const juce::Rectangle<float> logo = topBar().getLogoArea();
    EXPECT_NEAR(logo.getWidth(), 36.0f * TopBarComponent::logoAspectRatio, 0.001f);
    EXPECT_NEAR(logo.getCentreX(), 400.0f, 0.001f);
    EXPECT_EQ(logo.getY(), 0.0f);
    EXPECT_EQ(logo.getHeight(), 36.0f);
    struct Row
    {
        juce::Button& button;
        juce::Rectangle<int> bounds;
    };
    const Row rows[] = {
        { topBar().getAboutButton(), { 2, 6, 24, 24 } },  { topBar().getSettingsButton(), { 30, 6, 24, 24 } },
        { topBar().getUndoButton(), { 685, 6, 24, 24 } }, { topBar().getRedoButton(), { 713, 6, 24, 24 } },
        { topBar().getSaveButton(), { 741, 6, 24, 24 } }, { topBar().getLoadButton(), { 769, 6, 29, 24 } },
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.button.getBounds(), row.bounds) << row.button.getName();
}

TEST_F(TopBarTest, ButtonsAskForTheirPagesAndTheOverlayShowsThem)
{
    struct Row
    {
        juce::Button& button;
        int page;
        const char* title;
        const char* tooltip;
    };
    const Row rows[] = {
        { topBar().getAboutButton(), OverlayPages::pageAbout, "About", "About" },
        { topBar().getSettingsButton(), OverlayPages::pageSettings, "Settings", "Settings" },
        { topBar().getSaveButton(), OverlayPages::pageSavePreset, "Save Preset", "Save Preset" },
        { topBar().getLoadButton(), OverlayPages::pageLoadPreset, "Load Preset", "Load Preset" },
    };
    OverlayComponentHolder& holder = panel().getOverlayHolder();
    // The About page is the requested page even before a click, so for the first row only the
    // overlay's visibility and title prove that the click worked.
    EXPECT_EQ(topBar().getRequestedPage(), OverlayPages::pageAbout);
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.button.getTooltip(), row.tooltip);
        clickOn(row.button);
        // The request reaches the overlay as a queued change message. Delivering it here makes the
        // overlay's state ready for the checks that follow.
        topBar().dispatchPendingMessages();
        EXPECT_EQ(topBar().getRequestedPage(), row.page) << row.title;
        EXPECT_TRUE(holder.isVisible()) << row.title;
        EXPECT_EQ(holder.getPageTitle(), row.title);
        // Each row needs a closed overlay, because a request made while a page is shown is
        // ignored, as the end of this test checks.
        holder.hideAllPages();
    }
    // While a page is shown another request changes nothing until it is closed.
    clickOn(topBar().getAboutButton());
    topBar().dispatchPendingMessages();
    clickOn(topBar().getSettingsButton());
    topBar().dispatchPendingMessages();
    EXPECT_EQ(holder.getPageTitle(), "About");
    holder.hideAllPages();
}

TEST_F(TopBarTest, AHeldButtonDrawsItsIconDimmed)
{
    juce::DrawableButton& about = topBar().getAboutButton();
    // Draws the button afresh on each call, so the count reflects the state it has at that moment.
    // The narrow tolerance of 8 matters: three quarters of 255 is about 191, 64 short of white,
    // and such pixels must not count.
    const auto whitePixels = [&about] {
        const juce::Image image = drawn(about);
        return countPixelsOfColour(image, image.getBounds(), juce::Colours::white, 8);
    };
    const int normal = whitePixels();
    EXPECT_GT(normal, 20) << "the icon is white";
    EXPECT_EQ(about.getCurrentImage(), about.getNormalImage());
    // Sets the state directly without a click, so no page is requested.
    about.setState(juce::Button::buttonDown);
    EXPECT_EQ(about.getCurrentImage(), about.getDownImage());
    EXPECT_EQ(whitePixels(), 0) << "held down it is drawn at three quarters";
    about.setState(juce::Button::buttonNormal);
}

TEST_F(TopBarTest, UndoAndRedoTakeBackAndRestoreOneDragEach)
{
    BoundKnob knob(*processor, "revSend");
    const float start = send();
    // No timer runs between the gestures: each keeps its own values all the same.
    knob.drag({ 40.0, 45.0 });
    // The send goes from its start to 45 and then to 60. The values 40 and 50 are only passed
    // through within a drag and must never come back as undo steps.
    knob.drag({ 50.0, 60.0 });
    EXPECT_EQ(send(), 60.0f);

    undo();
    EXPECT_EQ(send(), 45.0f) << "the second drag only";
    EXPECT_EQ(knob.slider.getValue(), 45.0) << "the knob follows";
    redo();
    EXPECT_EQ(send(), 60.0f);
    // After the redo both drags are in force again, so the first undo returns to 45 and the second
    // to the start value.
    undo();
    undo();
    EXPECT_EQ(send(), start);
    // Nothing left to undo: nothing happens.
    undo();
    EXPECT_EQ(send(), start);
    EXPECT_FALSE(processor->getUndoManager().canUndo());
    // The undo that found nothing must not have harmed the redo history: two redos still lead
    // through 45 to 60.
    redo();
    redo();
    EXPECT_EQ(send(), 60.0f);
    redo();
    EXPECT_EQ(send(), 60.0f) << "nothing left to redo";
}

TEST_F(TopBarTest, OneUndoTakesBackOneMenuChoiceWithWhatItRewrote)
{
    juce::ComboBox box;
    AudioPluginAudioProcessor& shown = *processor;
    const ParameterHandles& handles = shown.getParameterHandles();
    auto type = handles.efxType(0);
    ASSERT_TRUE(type);
    // Item ids are the value plus one, because a combo box uses id 0 for no selection. There is
    // one item per value in ascending order, since the attachment maps the parameter to an item's
    // position in the list.
    for (int value = type->getRange().getStart(); value <= type->getRange().getEnd(); ++value)
        box.addItem(juce::String(value), value + 1);
    // Attached only after the list is filled, because the attachment selects the current value's
    // item at once and needs the final number of items.
    juce::AudioProcessorValueTreeState::ComboBoxAttachment attachment(shown.getParameterTree(), type->paramID, box);
    const int startType = type->get();
    // The choice has to differ from the current type, or nothing would change: type 3 leads to 4,
    // and any other type to 3.
    const int chosen = startType == 3 ? 4 : 3;
    // A value of the chosen type's that its defaults will rewrite.
    auto entry = handles.efx(0, chosen, 0);
    ASSERT_TRUE(entry);
    *entry = entry->getRange().getEnd();
    // Separates the edit above from the menu choice below, so that undoing the choice returns to
    // the edited value and not to the one before it.
    processor->getUndoManager().beginNewTransaction();
    const int edited = entry->get();

    box.setSelectedId(chosen + 1, juce::sendNotificationSync);
    EXPECT_EQ(type->get(), chosen);
    // Taken from the processor and not fixed as a number, so the test holds whatever the defaults
    // are. Redo has to bring back exactly this value.
    const int rewritten = entry->get();
    undo();
    EXPECT_EQ(type->get(), startType);
    EXPECT_EQ(entry->get(), edited) << "the rewrite went with the choice";
    EXPECT_EQ(box.getSelectedId(), startType + 1);
    redo();
    EXPECT_EQ(type->get(), chosen);
    EXPECT_EQ(entry->get(), rewritten);
}

TEST_F(TopBarTest, OneUndoTakesBackOneProgramStep)
{
    ImageCarouselComponent& carousel = panel().getImageCarousel();
    BoundKnob knob(*processor, "revSend");
    // Moves the send away from the program's stored value, so that undoing the step can be told
    // apart from loading program 0 again.
    knob.drag({ 15.0 });
    clickOn(carousel.getForwardButton());
    EXPECT_EQ(processor->getCurrentProgram(), 1);
    EXPECT_EQ(send(), sendOf[1]);
    EXPECT_EQ(carousel.getPresetNameLabel().getText(), "Warm Keys");

    undo();
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    EXPECT_EQ(processor->getPresetDatabase().currentPreset.name, "Grand Piano");
    EXPECT_EQ(carousel.getPresetNameLabel().getText(), "Grand Piano");
    // Loading program 0 afresh would give sendOf[0]. Getting 15 shows that the undo restored the
    // state from just before the step.
    EXPECT_EQ(send(), 15.0f) << "the step only, not the drag before it";
    // Program 0 is the first, so after the undo the carousel must again offer no way back.
    EXPECT_FALSE(carousel.getBackButton().isEnabled());
    redo();
    EXPECT_EQ(processor->getCurrentProgram(), 1);
    EXPECT_EQ(send(), sendOf[1]);
    EXPECT_EQ(carousel.getPresetNameLabel().getText(), "Warm Keys");
    // The first undo takes back the redone step and the second the drag to 15, which leaves the
    // program's own value.
    undo();
    undo();
    EXPECT_EQ(send(), sendOf[0]);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
}

TEST_F(TopBarTest, AGestureFromAnotherThreadStartsNoTransaction)
{
    BoundKnob knob(*processor, "revSend");
    const float start = send();
    knob.drag({ 40.0 });
    juce::RangedAudioParameter* parameter = processor->getParameterTree().getParameter("revSend");
    // Plays a host that automates the parameter off the message thread, with a complete gesture of
    // its own. setValueNotifyingHost() takes a normalised value, hence the conversion of 70.
    std::thread host([parameter] {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->convertTo0to1(70.0f));
        parameter->endChangeGesture();
    });
    // The thread must have finished before the value is read, and a joinable std::thread may not
    // be destroyed.
    host.join();
    EXPECT_EQ(send(), 70.0f);
    undo();
    // Had the other thread's gesture opened a transaction, this undo would stop at 40. One undo
    // takes back both 70 and 40.
    EXPECT_EQ(send(), start) << "the host's change joined the open transaction";
    // Delivers what the other thread left queued while the knob is still alive.
    runQueuedMessagesOnce();
}
} // namespace
} // namespace q8m_test
