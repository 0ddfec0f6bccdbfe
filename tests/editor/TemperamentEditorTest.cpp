// The temperament page on a real processor: opened by its id and closed, its layout, the bars
// and keyboard picture following the key parameters and the keyboard state, key edits by arrow,
// wheel and drag, saving into a user slot, and Escape or Cancel leaving files and parameters as
// they were.
#include "TuningPageTestSupport.h"

#include "EditorColours.h"
#include "TemperamentEditorComponent.h"
#include "UserSlotDialog.h"
#include "cTemperament.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using q8m_test::mouseAt;

constexpr int kMiddleC = 60;
// Colour of the bars of keys that are not selected and of held keys in the keyboard picture. The
// selected key's bar has the colour below.
constexpr juce::uint32 kAccent = 0xFFC47F0D;
constexpr juce::uint32 kSelectedBar = 0xFFFFF2CC;

// Opens the page before each test, so a test starts with the page visible and key 60 selected.
// Tests that need another state when the page opens hide it first and show it again.
class TemperamentEditorTest : public q8m_test::TuningPageTest
{
protected:
    TemperamentEditorTest() : page(holder().getTemperamentEditor())
    {
        holder().showPage(OverlayPages::pageTemperament);
    }

    // Offsets are in hundredths of a cent, from -9999 to 9999. The assignment goes through the
    // parameter and tells its listeners, so the page follows as it would follow the host.
    void setKey(int key, int value) { *handles().temperamentKey(key) = value; }
    int key(int k) const { return handles().temperamentKey(k)->get(); }
    // Hands the key straight to the page with the page itself as the source, so no window or
    // keyboard focus is needed. The page turns down keys from another source.
    void press(int keyCode, juce::ModifierKeys modifiers = {})
    {
        page.keyPressed(juce::KeyPress(keyCode, modifiers, 0), &page);
    }
    // Slots run from 1 to 3. The preset parameter counts from 0 over all temperaments, so slot 2
    // is preset 24 there.
    juce::File userFile(int slot) const
    {
        return userFolder("Temperament").getChildFile("temperament_user_" + juce::String(slot) + ".xml");
    }
    // The centre of a shown key's column at a height of the tuning area (0 top, 1 bottom).
    juce::Point<float> inColumn(int k, float height) const
    {
        // For a column from y 29 to 329, height 0.25 gives 29 + 75 = 104, and 0.5 gives the centre
        // line at 179.
        const juce::Rectangle<float> column = page.getColumnArea(k);
        return { column.getCentreX(), column.getY() + column.getHeight() * height };
    }

    // Belongs to the editor's page holder, so it must not be used once a test has reset the
    // editor.
    TemperamentEditorComponent& page;
};

TEST_F(TemperamentEditorTest, OpensByItsIdAndCloses)
{
    EXPECT_TRUE(holder().isVisible());
    EXPECT_EQ(holder().getPageTitle(), "Edit Temperament");
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(page.getBounds(), holder().getPageArea());
    EXPECT_FALSE(holder().getVelocityEditor().isVisible());

    holder().getCloseButton().triggerClick();
    // triggerClick posts the click as a message instead of running it at once, so the test lets
    // the message loop settle before it looks.
    EXPECT_TRUE(settle([this] { return !holder().isVisible(); }));
    EXPECT_FALSE(page.isVisible());
    holder().showPage(OverlayPages::pageTemperament);
    EXPECT_TRUE(page.isVisible()) << "shown again after closing";
}

TEST_F(TemperamentEditorTest, LaysOutChoicesBarsAndKeyboard)
{
    // The numbers below hold for this page size, so the test stops here if it differs.
    ASSERT_EQ(page.getBounds().getWidth(), 640);
    ASSERT_EQ(page.getBounds().getHeight(), 376);
    EXPECT_EQ(page.getKeyboardArea(), juce::Rectangle<float>(0, 329, 640, 47));
    // The areas join without a gap: tuning covers y 29 to 329 and the keyboard takes 47 more, down
    // to the page's 376.
    EXPECT_EQ(page.getTuningArea(), juce::Rectangle<float>(0, 29, 640, 300));
    const juce::Rectangle<int> temperament = page.getTemperamentChoice().getBounds();
    const juce::Rectangle<int> root = page.getRootChoice().getBounds();
    const juce::Rectangle<int> save = page.getSaveButton().getBounds();
    EXPECT_EQ(temperament.getX(), 0);
    EXPECT_EQ(save.getRight(), 640);
    for (const juce::Rectangle<int>& bounds : { temperament, root, save })
    {
        EXPECT_EQ(bounds.getY(), 0);
        EXPECT_EQ(bounds.getHeight(), 24);
    }
    // Widths are rounded to whole pixels. A deviation of one pixel in the root choice counts four
    // times here, hence the wider tolerance.
    EXPECT_NEAR(temperament.getWidth(), 4 * root.getWidth(), 2) << "flex 1 against 0.25";
    EXPECT_NEAR(root.getWidth(), save.getWidth(), 1);
    EXPECT_NEAR(page.getColumnArea(21).getX(), 0.0f, 0.01f) << "A0 in the first column";
    EXPECT_NEAR(page.getColumnArea(108).getRight(), 640.0f, 0.01f) << "C8 in the last";
}

TEST_F(TemperamentEditorTest, ChoicesListTheTemperamentsAndNotes)
{
    juce::ComboBox& temperaments = page.getTemperamentChoice();
    ASSERT_EQ(temperaments.getNumItems(), cTemperament::kTypeCount);
    EXPECT_EQ(temperaments.getItemText(0), "Equal Flat");
    // Item ids are the index plus one, because 0 means no selection in a JUCE ComboBox. Id 11
    // therefore sets preset 10, and root 1 shows as id 2.
    EXPECT_EQ(temperaments.getItemId(10), 11);
    EXPECT_EQ(temperaments.getItemText(10), "Werckmeister III (V)");
    EXPECT_EQ(temperaments.getItemText(25), "USER 3");
    juce::ComboBox& roots = page.getRootChoice();
    ASSERT_EQ(roots.getNumItems(), 12);
    EXPECT_EQ(roots.getItemText(1), "C#");
    EXPECT_EQ(roots.getItemText(11), "B");

    temperaments.setSelectedId(11, juce::sendNotificationSync);
    EXPECT_EQ(handles().temperament.preset->get(), 10);
    // -3.91 cents. The keys are rewritten while the choice is being set, so no settling is needed
    // before they are read.
    EXPECT_EQ(key(61), -391) << "the processor rewrote the keys";
    *handles().temperament.root = 1;
    EXPECT_EQ(roots.getSelectedId(), 2) << "the choice follows the parameter";
}

TEST_F(TemperamentEditorTest, RootChoiceShowsForTwelveNoteTemperamentsOnly)
{
    struct Row
    {
        int type;
        bool rootShown;
    };
    // Presets 3, 10 and 22 take a root and 0, 2 and 23 do not; 23 is the first user slot.
    // Neighbouring rows mostly differ, so a choice that did not react would be noticed.
    for (const Row row :
         { Row { 10, true }, Row { 0, false }, Row { 3, true }, Row { 22, true }, Row { 2, false }, Row { 23, false } })
    {
        *handles().temperament.preset = row.type;
        // The choice is shown or hidden some time after the parameter has changed, so the test
        // waits for the expected state instead of reading it at once.
        EXPECT_TRUE(settle([&] { return page.getRootChoice().isVisible() == row.rootShown; })) << row.type;
    }
}

TEST_F(TemperamentEditorTest, BarsFollowTheKeyOffsets)
{
    for (int k = 21; k <= 108; ++k)
        EXPECT_TRUE(page.getBarArea(k).isEmpty()) << "no bar at offset 0, key " << k;
    const juce::Rectangle<int> tuning = page.getTuningArea().toNearestInt();
    // With all offsets at 0 the accent colour is absent from the tuning area, so accent pixels
    // found later can come only from bars.
    EXPECT_EQ(q8m_test::countPixelsOfColour(q8m_test::drawn(page), tuning, juce::Colour(kAccent)), 0);

    setKey(kMiddleC, 5000);
    setKey(62, -9999);
    const juce::Rectangle<float> up = page.getBarArea(kMiddleC);
    // The area is 300 high with 0 in the middle, so 150 pixels stand for 100 cents: 5000 / 10000 *
    // 150 = 75.
    EXPECT_FLOAT_EQ(up.getHeight(), 75.0f) << "50 cents: a quarter of the area";
    EXPECT_FLOAT_EQ(up.getBottom(), 29.0f + 150.0f) << "upwards from the centre line";
    const juce::Rectangle<float> down = page.getBarArea(62);
    EXPECT_FLOAT_EQ(down.getY(), 179.0f);
    // -9999 gives 149.985 pixels below the centre line at 179, so the bar ends at 328.985 and
    // leaves the keyboard's edge at 329 untouched.
    EXPECT_NEAR(down.getBottom(), 329.0f, 0.1f) << "just short of the bottom edge";
    EXPECT_LT(down.getBottom(), 329.0f);

    const juce::Image image = q8m_test::drawn(page);
    const juce::Point<int> inUp = up.getCentre().toInt();
    const juce::Point<int> inDown = down.getCentre().toInt();
    EXPECT_EQ(image.getPixelAt(inUp.x, inUp.y).getARGB(), kSelectedBar) << "key 60 is the selected key";
    EXPECT_EQ(image.getPixelAt(inDown.x, inDown.y).getARGB(), kAccent);
    EXPECT_GT(q8m_test::countPixelsOfColour(image, tuning, juce::Colour(kAccent)), 100);
}

TEST_F(TemperamentEditorTest, ArrowsEditAndSelectKeys)
{
    ASSERT_EQ(page.getSelectedKey(), kMiddleC);
    // An arrow changes the offset by 100, one cent, and by 1 with shift. The sequence runs 0, 100,
    // 101, 1, 0, -1, and the last step shows that the sign is kept in a text below one cent.
    press(juce::KeyPress::upKey);
    EXPECT_EQ(key(kMiddleC), 100);
    EXPECT_EQ(page.getPopUp().getUpperLine(), "C3");
    EXPECT_EQ(page.getPopUp().getLowerLine(), "1.00 cent");
    press(juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(key(kMiddleC), 101);
    EXPECT_EQ(page.getPopUp().getLowerLine(), "1.01 cent");
    press(juce::KeyPress::downKey);
    press(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(key(kMiddleC), 0);
    press(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(page.getPopUp().getLowerLine(), "-0.01 cent");

    press(juce::KeyPress::rightKey);
    EXPECT_EQ(page.getSelectedKey(), 61);
    EXPECT_EQ(page.getPopUp().getUpperLine(), "C#3");
    // 80 steps from 61 would lead to 141, so the selection has to stop at 127. It can go beyond
    // the 88 columns shown, which cover keys 21 to 108.
    for (int i = 0; i < 80; ++i)
        press(juce::KeyPress::rightKey);
    EXPECT_EQ(page.getSelectedKey(), 127) << "not beyond the last key";
    EXPECT_EQ(page.getPopUp().getUpperLine(), "G8");
    // 140 steps down from 127 pass 0, where the selection stops as well.
    for (int i = 0; i < 140; ++i)
        press(juce::KeyPress::leftKey);
    EXPECT_EQ(page.getSelectedKey(), 0);
    EXPECT_EQ(page.getPopUp().getUpperLine(), "C-2");
    // False leaves the key to other components, so the page must not claim keys it does not use.
    EXPECT_FALSE(page.keyPressed(juce::KeyPress('a'), &page)) << "only arrows and Escape are the page's";
    EXPECT_FALSE(page.keyPressed(juce::KeyPress(juce::KeyPress::upKey), &holder())) << "another component's key";
    EXPECT_EQ(key(0), 0);
}

TEST_F(TemperamentEditorTest, KeyNamesUseTheOctaveOfMiddleC)
{
    // The octave is the key divided by 12, less 2: 60 / 12 - 2 is 3, and 21 / 12 is 1 in whole
    // numbers, so key 21 is A-1.
    EXPECT_EQ(page.getKeyName(60), "C3");
    EXPECT_EQ(page.getKeyName(21), "A-1");
    EXPECT_EQ(page.getKeyName(0), "C-2");
    EXPECT_TRUE(TemperamentEditorComponent::isWhiteKey(60));
    EXPECT_FALSE(TemperamentEditorComponent::isWhiteKey(61));
    // Keys 64 and 65 are E and F, two white keys side by side, which a strict change of white and
    // black would get wrong.
    EXPECT_TRUE(TemperamentEditorComponent::isWhiteKey(64));
    EXPECT_TRUE(TemperamentEditorComponent::isWhiteKey(65));
    EXPECT_FALSE(TemperamentEditorComponent::isWhiteKey(70));
}

TEST_F(TemperamentEditorTest, OffsetsClampToTheParameterRange)
{
    page.setNoteTuning(kMiddleC, 20000);
    EXPECT_EQ(key(kMiddleC), 9999);
    page.setNoteTuning(kMiddleC, -20000);
    EXPECT_EQ(key(kMiddleC), -9999);
    // A key outside 0 to 127 is ignored and not moved to the nearest one, so the offsets of keys 0
    // and 127 stay 0.
    page.setNoteTuning(128, 500);
    page.setNoteTuning(-1, 500);
    EXPECT_EQ(key(127), 0) << "nothing beyond the keys";
    EXPECT_EQ(key(0), 0);
}

TEST_F(TemperamentEditorTest, MouseSelectsAndDragsAKeysBar)
{
    // Moving the pointer over a column is enough to select its key; no button is needed.
    page.mouseMove(mouseAt(page, inColumn(64, 0.5f)));
    ASSERT_EQ(page.getSelectedKey(), 64);
    EXPECT_EQ(page.getPopUp().getUpperLine(), "E3");
    EXPECT_EQ(page.getPopUp().getBounds().getWidth(), 60);

    // A drag of a quarter of the area upwards from the centre line is +50 cents.
    page.mouseDown(mouseAt(page, inColumn(64, 0.5f)));
    page.mouseDrag(mouseAt(page, inColumn(64, 0.25f)));
    // From height 0.5 to 0.25 are 75 of 300 pixels, which is 5000. The tolerance of 1 allows for
    // the rounding of pointer positions.
    EXPECT_NEAR(key(64), 5000, 1);
    // The pointer may leave the page during a drag. The key stays the one the drag began on, and
    // the offset stops at the end of its range.
    page.mouseDrag(mouseAt(page, { inColumn(64, 0).x, -200.0f }));
    EXPECT_EQ(key(64), 9999) << "above the top: the maximum";
    page.mouseDrag(mouseAt(page, { inColumn(64, 0).x, 900.0f }));
    EXPECT_EQ(key(64), -9999) << "below the bottom: the minimum";
    page.mouseUp(mouseAt(page, { inColumn(64, 0).x, 900.0f }));
    EXPECT_FALSE(processor.getKeyboardState().isNoteOn(processor.getKeyboardMidiChannel(), 64))
        << "the end of a drag plays nothing";

    // The drag goes on from where the bar ends.
    page.mouseDown(mouseAt(page, inColumn(64, 0.5f)));
    // The drag counts from the end of the bar and not from the pointer's height. The bar of
    // 149.985 pixels is taken as 149, and 149 / 150 * 10000 is 9933; 0.05 of 300 pixels up adds
    // 1000 to -9933.
    page.mouseDrag(mouseAt(page, inColumn(64, 0.45f)));
    EXPECT_EQ(key(64), -8933) << "the bar's end in whole pixels (-9933), 15 pixels (1000) up";
    page.mouseUp(mouseAt(page, inColumn(64, 0.45f)));
}

TEST_F(TemperamentEditorTest, WheelStepsTheSelectedKey)
{
    struct Row
    {
        float deltaX, deltaY;
        bool reversed, shift;
        int change;
    };
    // The axis with the larger movement decides, and to the left counts as up: -0.3 across beats
    // 0.1 upwards and gives +100. The step does not grow with the distance, a reversed wheel turns
    // the sign, and shift makes the step 1.
    const Row rows[] = {
        { 0.0f, 0.1f, false, false, 100 }, { 0.0f, -0.1f, false, false, -100 }, { 0.0f, 0.1f, true, false, -100 },
        { 0.0f, 0.1f, false, true, 1 },    { -0.3f, 0.1f, false, false, 100 },  { 0.3f, 0.1f, false, false, -100 },
        { 0.0f, 0.0f, false, false, 0 },
    };
    for (const Row& row : rows)
    {
        // The offset carries over from row to row, so the change is measured and not the value.
        const int before = key(kMiddleC);
        juce::MouseWheelDetails wheel {};
        wheel.deltaX = row.deltaX;
        wheel.deltaY = row.deltaY;
        wheel.isReversed = row.reversed;
        const juce::ModifierKeys mods = row.shift ? juce::ModifierKeys::shiftModifier : 0;
        page.mouseWheelMove(mouseAt(page, inColumn(kMiddleC, 0.5f), mods), wheel);
        EXPECT_EQ(key(kMiddleC) - before, row.change) << row.deltaX << " " << row.deltaY;
    }
}

TEST_F(TemperamentEditorTest, ClickOnTheKeyboardAuditionsTheSelectedKey)
{
    // The same column as for a bar but at the height of the keyboard picture. The height decides
    // whether a press plays the key or edits its offset.
    const juce::Point<float> onKeys(page.getColumnArea(kMiddleC).getCentreX(), page.getKeyboardArea().getCentreY());
    const int channel = processor.getKeyboardMidiChannel();
    page.mouseDown(mouseAt(page, onKeys));
    EXPECT_TRUE(processor.getKeyboardState().isNoteOn(channel, kMiddleC));
    // The page learns of its own note through the keyboard state, the same way as of notes played
    // elsewhere.
    EXPECT_TRUE(page.isKeyHeld(kMiddleC));
    page.mouseUp(mouseAt(page, onKeys));
    EXPECT_FALSE(processor.getKeyboardState().isNoteOn(channel, kMiddleC));
    EXPECT_FALSE(page.isKeyHeld(kMiddleC));
    EXPECT_EQ(key(kMiddleC), 0) << "auditioning edits nothing";
}

TEST_F(TemperamentEditorTest, PlayedKeysAreSelectedAndHighlighted)
{
    // Two pixels are left out on every side so that neighbouring columns and edges do not enter
    // the comparison.
    const juce::Rectangle<int> column = page.getColumnArea(64).toNearestInt().reduced(2);
    const juce::Image before = q8m_test::drawn(page);
    // The note is sent on the message thread, so the page has taken it up when the call returns
    // and no settling is needed.
    processor.getKeyboardState().noteOn(1, 64, 0.8f);
    EXPECT_EQ(page.getSelectedKey(), 64);
    EXPECT_TRUE(page.isKeyHeld(64));
    const juce::Image held = q8m_test::drawn(page);
    // At least a hundred rows' worth of pixels must change, so a mere outline or a mark at one end
    // would not pass.
    EXPECT_GT(q8m_test::countDifferentPixels(before, column, held, column, 2), column.getWidth() * 100)
        << "the held key's column is tinted";
    EXPECT_GT(q8m_test::countPixelsOfColour(held, page.getKeyboardArea().toNearestInt(), juce::Colour(kAccent)), 50)
        << "the keyboard shows the held key";

    processor.getKeyboardState().noteOff(1, 64, 0.0f);
    EXPECT_FALSE(page.isKeyHeld(64));
    // The tint goes with the note. Key 64 has offset 0 and therefore no bar that could look
    // different from before.
    EXPECT_EQ(q8m_test::countDifferentPixels(before, column, q8m_test::drawn(page), column, 2), 0);

    // From another thread the note reaches the page on the message thread.
    std::thread player([this] { processor.getKeyboardState().noteOn(1, 67, 0.5f); });
    // Joining first makes sure the note has been sent. The page shows it only after the message
    // loop has run, since components may be touched on the message thread alone.
    player.join();
    EXPECT_TRUE(settle([this] { return page.isKeyHeld(67); }));
    EXPECT_EQ(page.getSelectedKey(), 67);
    processor.getKeyboardState().noteOff(1, 67, 0.0f);
}

TEST_F(TemperamentEditorTest, SavesTheOffsetsIntoTheChosenUserSlot)
{
    setKey(kMiddleC, 1234);
    setKey(21, -9999);
    // Key 127 has no column on the page, but its offset belongs in the file like those of the
    // shown keys.
    setKey(127, 77);
    juce::AlertWindow* dialog = openSaveDialog(page, 2);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Save Temperament");
    juce::Button* ok = q8m_test::findDialogButton(*dialog, "Ok");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(q8m_test::findDialogButton(*dialog, "Cancel"), nullptr);
    ok->triggerClick();
    // The click is handled later by the message loop. Both conditions are awaited together, as the
    // test goes on to read the file and the page.
    ASSERT_TRUE(settle([this] { return userFile(2).existsAsFile() && page.getSaveDialog() == nullptr; }));
    EXPECT_FALSE(userFile(1).exists());
    EXPECT_FALSE(userFile(3).exists());

    const std::unique_ptr<juce::XmlElement> root = juce::XmlDocument::parse(userFile(2));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->hasTagName("temperament"));
    EXPECT_EQ(root->getStringAttribute("type"), "normal");
    // One element for each MIDI key in rising order, keys with offset 0 included.
    ASSERT_EQ(root->getNumChildElements(), 128);
    for (int k = 0; k < 128; ++k)
    {
        const juce::XmlElement* tuning = root->getChildElement(k);
        ASSERT_TRUE(tuning->hasTagName("tuning"));
        // The default of -1 is no key and none of the offsets set here, so a missing attribute
        // fails the comparison.
        EXPECT_EQ(tuning->getIntAttribute("key", -1), k);
        EXPECT_EQ(tuning->getIntAttribute("value", -1), key(k)) << k;
    }
    EXPECT_EQ(handles().temperament.preset->get(), 0) << "saving changes no parameter";
    EXPECT_EQ(key(kMiddleC), 1234);

    // Choosing the slot reads the offsets back.
    setKey(kMiddleC, 0);
    *handles().temperament.preset = 24;
    // Key 60 was set to 0 before preset 24 was chosen, so 1234 can have come only from the file of
    // slot 2.
    EXPECT_EQ(key(kMiddleC), 1234);
    EXPECT_EQ(key(21), -9999);
}

TEST_F(TemperamentEditorTest, CancelOrEscapeInTheSaveDialogWritesNothing)
{
    setKey(kMiddleC, 500);
    juce::AlertWindow* cancelled = openSaveDialog(page, 1);
    ASSERT_NE(cancelled, nullptr);
    q8m_test::findDialogButton(*cancelled, "Cancel")->triggerClick();
    ASSERT_TRUE(saveDialogClosed(page));

    juce::AlertWindow* escaped = openSaveDialog(page, 3);
    ASSERT_NE(escaped, nullptr);
    // As the window's peer delivers it: the framework's own Escape handling.
    EXPECT_TRUE(static_cast<juce::Component&>(*escaped).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    // The dialog closes through the message loop too, so the files are looked at after it is gone.
    ASSERT_TRUE(saveDialogClosed(page));

    EXPECT_FALSE(userFolder("Temperament").getChildFile("temperament_user_1.xml").exists());
    EXPECT_FALSE(userFile(3).exists());
    // Counts every file in the folder, so one left behind under another name would be found as
    // well.
    EXPECT_EQ(userFolder("Temperament").getNumberOfChildFiles(juce::File::findFiles), 0);
    EXPECT_EQ(key(kMiddleC), 500) << "the edit itself stays";
    EXPECT_TRUE(holder().isVisible()) << "the page stays open";
}

TEST_F(TemperamentEditorTest, EscapeOnThePagePutsBackWhatItFoundAndCloses)
{
    // The page remembers the state it finds when it is shown. It has to be closed while that state
    // is set up, and the key comes after the preset because choosing a preset rewrites the keys.
    holder().hideAllPages();
    *handles().temperament.preset = 10;
    *handles().temperament.root = 2;
    setKey(kMiddleC, 321);
    cTemperament::Tuning found {};
    for (int k = 0; k < 128; ++k)
        found[static_cast<size_t>(k)] = static_cast<std::int16_t>(key(k));
    holder().showPage(OverlayPages::pageTemperament);

    press(juce::KeyPress::upKey);
    page.getTemperamentChoice().setSelectedId(2, juce::sendNotificationSync); // Equal Stretch
    // Equal Stretch rewrote the offsets (-300 is -3 cents), so Escape has more to undo than the
    // two steps made with the arrow.
    EXPECT_EQ(key(21), -300);
    press(juce::KeyPress::rightKey);
    press(juce::KeyPress::upKey);
    press(juce::KeyPress::escapeKey);

    EXPECT_FALSE(holder().isVisible()) << "Escape closes the page";
    EXPECT_EQ(handles().temperament.preset->get(), 10);
    EXPECT_EQ(handles().temperament.root->get(), 2);
    // Putting back preset 10 alone would rewrite the keys and lose the 321 on key 60. The offsets
    // therefore have to be restored as well, after preset and root.
    for (int k = 0; k < 128; ++k)
        EXPECT_EQ(key(k), found[static_cast<size_t>(k)]) << k;
    EXPECT_FALSE(userFolder("Temperament").exists() &&
                 userFolder("Temperament").getNumberOfChildFiles(juce::File::findFiles) > 0);
}

// The counterpart of Escape: the close button leaves the parameters as edited.
TEST_F(TemperamentEditorTest, ClosingThePageKeepsTheEdit)
{
    press(juce::KeyPress::upKey);
    holder().getCloseButton().triggerClick();
    EXPECT_TRUE(settle([this] { return !holder().isVisible(); }));
    EXPECT_EQ(key(kMiddleC), 100);
}

TEST_F(TemperamentEditorTest, SnapshotShowsBarsKeysAndPopUp)
{
    *handles().temperament.preset = 1; // Equal Stretch
    // The pointer selects key 70, the note below then selects 64, and the arrow moves on to 65.
    // The picture thus has bars, a held key and the pop-up of a selected key beside it.
    page.mouseEnter(mouseAt(page, inColumn(70, 0.3f)));
    page.mouseMove(mouseAt(page, inColumn(70, 0.3f)));
    processor.getKeyboardState().noteOn(1, 64, 0.8f);
    press(juce::KeyPress::rightKey);
    // Equal Stretch has no root, so the picture is taken after that choice has gone.
    EXPECT_TRUE(settle([this] { return page.getRootChoice().isVisible() == false; }));
    const juce::Image image = q8m_test::drawn(holder());
    EXPECT_TRUE(q8m_test::writeSnapshot(image, "page-temperament").existsAsFile());
    EXPECT_TRUE(q8m_test::writeSnapshot(q8m_test::drawnAtDoubleSize(holder()), "page-temperament-2x").existsAsFile());
    EXPECT_GT(q8m_test::countPixelsOfColour(image, holder().getPageArea(), juce::Colour(kAccent)), 500);
    processor.getKeyboardState().noteOff(1, 64, 0.0f);
}
} // namespace

TEST_F(TemperamentEditorTest, ShownInAWindowItTakesTheKeysAndEscapeReachesIt)
{
    // Closed first so that the page is opened with the editor already in a window, where it can
    // take the keyboard focus.
    holder().hideAllPages();
    editor->addToDesktop(0);
    editor->setVisible(true);
    holder().showPage(OverlayPages::pageTemperament);
    // False asks whether the page itself has the focus and not one of its children. The focus
    // arrives through the message loop.
    ASSERT_TRUE(settle([this] { return page.hasKeyboardFocus(false); }));
    EXPECT_EQ(page.getTitle(), "Edit Temperament");
    juce::ComponentPeer* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    // Goes in where the system's key events arrive and reaches the page through the focus, unlike
    // press, which calls the page directly.
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(key(kMiddleC), 100);
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey)));
    // The offset was 0 when the page was shown, so Escape takes back the step of 100.
    EXPECT_EQ(key(kMiddleC), 0);
    EXPECT_FALSE(holder().isVisible());
    editor->removeFromDesktop();
}

TEST_F(TemperamentEditorTest, ClosingTheEditorWithTheDialogOpenSavesNothing)
{
    juce::AlertWindow* dialog = openSaveDialog(page, 1);
    ASSERT_NE(dialog, nullptr);
    // A SafePointer turns null when its component is deleted, so it can be read after the editor
    // has gone, while the plain pointer cannot.
    const juce::Component::SafePointer<juce::AlertWindow> open(dialog);
    // Destroys the holder and the page with the editor. From here on the test keeps to the
    // SafePointer, the modal manager and the file.
    editor.reset();
    EXPECT_EQ(open.getComponent(), nullptr) << "the dialog goes with its page";
    // A modal entry left behind would keep blocking input to other windows, so the count has to
    // return to 0.
    EXPECT_TRUE(settle([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_FALSE(userFile(1).exists());
}
