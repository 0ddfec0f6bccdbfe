// The look-and-feel: its fonts, colours and drawing, and one instance shared by every editor
// that installs itself as the framework's default while held.
#include "EditorTestSupport.h"

#include "EditorColours.h"
#include "Q8MLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

namespace
{
using q8m_test::EditorTest;

// Adds nothing of its own; the tests use the `lookAndFeel` pointer and `runQueuedMessagesOnce`
// inherited from EditorTest.
class LookAndFeelTest : public EditorTest
{};

TEST_F(LookAndFeelTest, FitsFontHeightsToThreeQuartersWithinSixToTwelve)
{
    struct Row
    {
        int height;
        float font;
    };
    // The rows pin both limits and the rounding. Three quarters of 24 is 18, cut to 12; 16 gives
    // exactly 12; 10 gives 7.5, which must round down to 7; 9 gives 6.75 and so 6; 4 gives 3,
    // raised to 6.
    for (const Row row : { Row { 24, 12.0f }, Row { 16, 12.0f }, Row { 10, 7.0f }, Row { 9, 6.0f }, Row { 4, 6.0f } })
        EXPECT_EQ(lookAndFeel->fittedFontHeight(row.height), row.font) << row.height;

    // A combo box 10 pixels high must get the same 7 as the plain height of 10, so its font
    // follows the box's height by the same rule.
    juce::ComboBox box;
    box.setSize(120, 10);
    EXPECT_EQ(lookAndFeel->getComboBoxFont(box).getHeight(), 7.0f);
}

TEST_F(LookAndFeelTest, SetsTheDarkSchemeWithOneAmberAccent)
{
    struct Row
    {
        int id;
        juce::uint32 argb;
    };
    // Values are ARGB with alpha first: the text box outline is fully transparent, and the shade
    // is black at about half strength (0x7F of 0xFF). The ids come from several widget classes and
    // from EditorColours, all looked up in the one look-and-feel.
    const Row rows[] = {
        { juce::ResizableWindow::backgroundColourId, 0xFF222222 },
        { juce::ComboBox::backgroundColourId, 0xFF2A2A2A },
        { juce::ComboBox::arrowColourId, 0xFFC47F0D },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xFFC47F0D },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, 0xFFC47F0D },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xFFFFFFFF },
        { juce::ScrollBar::thumbColourId, 0xFFC47F0D },
        { EditorColours::captionBackgroundId, 0xFF111111 },
        { EditorColours::sectionHeaderBackgroundId, 0xFF444444 },
        { EditorColours::mainPanelBackgroundId, 0xFF1A1A1A },
        { EditorColours::shadeId, 0x7F000000 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(lookAndFeel->findColour(row.id).getARGB(), row.argb) << std::hex << row.id;
    // The colour scheme is stored apart from the colour ids, so it is checked separately: an id
    // set by hand does not change the scheme.
    const auto scheme = lookAndFeel->getCurrentColourScheme();
    EXPECT_EQ(scheme.getUIColour(juce::LookAndFeel_V4::ColourScheme::highlightedFill).getARGB(), 0xFFC47F0Du);
    EXPECT_EQ(scheme.getUIColour(juce::LookAndFeel_V4::ColourScheme::windowBackground).getARGB(), 0xFF222222u);
}

TEST_F(LookAndFeelTest, DrawsDefaultTextInTheEmbeddedInterTight)
{
    const juce::Typeface::Ptr typeface = Q8MLookAndFeel::getTypeface();
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), "Inter Tight");
    // Compares pointers, not names: a second call has to hand out the same typeface object.
    EXPECT_EQ(Q8MLookAndFeel::getTypeface().get(), typeface.get()) << "one typeface while the framework runs";
    // This font names no typeface, so the look-and-feel decides which one it resolves to.
    const juce::Typeface::Ptr resolved = lookAndFeel->getTypefaceForFont(juce::Font(12.0f));
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->getName(), "Inter Tight");
}

TEST_F(LookAndFeelTest, SharedInstanceIsTheDefaultWhileHeldAndLeavesItWhenReleased)
{
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), lookAndFeel.get());
    // From here two owners hold the one instance, the fixture's pointer and `second`, so dropping
    // either must leave the default in place.
    std::shared_ptr<Q8MLookAndFeel> second = Q8MLookAndFeel::getShared();
    EXPECT_EQ(second.get(), lookAndFeel.get());
    lookAndFeel.reset();
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), second.get()) << "still held";

    // A weak pointer does not keep the instance alive. Once `second`, the last owner here, is
    // reset, it shows whether anything else still holds a share.
    const std::weak_ptr<Q8MLookAndFeel> watch = second;
    second.reset();
    EXPECT_TRUE(watch.expired());
    // The cast gives null when the default is some other look-and-feel, which is what the release
    // must bring back.
    EXPECT_EQ(dynamic_cast<Q8MLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "the framework's own look-and-feel is back";
}

TEST_F(LookAndFeelTest, ToggleBoxFillsTheRightQuarterWhenTheButtonHasText)
{
    struct Row
    {
        const char* text;
        bool on;
        juce::Rectangle<int> box;
    };
    // On a button 100 wide, the right quarter starts at 75 and is 25 wide. Without text the box
    // takes the whole button, and the on state changes only the fill colour.
    const Row rows[] = {
        { "Reverb", false, { 75, 0, 25, 20 } },
        { "Reverb", true, { 75, 0, 25, 20 } },
        { "", true, { 0, 0, 100, 20 } },
    };
    for (const Row& row : rows)
    {
        juce::ToggleButton toggle(row.text);
        toggle.setSize(100, 20);
        toggle.setToggleState(row.on, juce::dontSendNotification);
        const juce::Image image = q8m_test::drawn(toggle);
        const juce::Colour fill(row.on ? Q8MLookAndFeel::accent : Q8MLookAndFeel::widget);
        // Two pixels are taken off each side to keep the box's edge out of the count. The 25 by 20
        // box leaves 21 by 16, or 336 pixels, of which more than 168 must be fill.
        const juce::Rectangle<int> inside = row.box.reduced(2);
        // The box's middle holds the "On"/"Off" text; its corners are the fill.
        const int filled = q8m_test::countPixelsOfColour(image, inside, fill);
        EXPECT_GT(filled, inside.getWidth() * inside.getHeight() / 2) << row.text << row.on;
        // Every pixel here must stay transparent, so the button's own text is not drawn either.
        // For the box that starts at 0 this part is empty and both counts are 0.
        const juce::Rectangle<int> leftPart(0, 0, row.box.getX(), 20);
        EXPECT_EQ(q8m_test::countPixelsOfColour(image, leftPart, juce::Colours::transparentBlack, 0),
                  leftPart.getWidth() * leftPart.getHeight())
            << "nothing drawn left of the box";
    }
}

TEST_F(LookAndFeelTest, PopupItemShowsTheTickInItsSquareAndDimsWhenDisabled)
{
    const juce::Rectangle<int> area(0, 0, 200, 24);
    // Paints one item that is not highlighted straight onto a cleared image, without opening a
    // menu, so only the item's own drawing can add pixels.
    const auto draw = [this, area](bool ticked, bool enabled) {
        juce::PopupMenu::Item item("Equal");
        item.setTicked(ticked).setEnabled(enabled);
        juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g(image);
        lookAndFeel->drawPopupMenuItemWithOptions(g, area, false, item, juce::PopupMenu::Options());
        return image;
    };
    // The tick's square is as wide as the item is high, 24, and the text has the remaining 176.
    // Counting them apart keeps the white of the text from passing for a tick.
    const juce::Rectangle<int> square(0, 0, 24, 24);
    const juce::Colour white(Q8MLookAndFeel::white);
    EXPECT_GT(q8m_test::countPixelsOfColour(draw(true, true), square, white, 8), 10) << "tick";
    EXPECT_EQ(q8m_test::countPixelsOfColour(draw(false, true), square, white, 8), 0) << "no tick";
    const juce::Rectangle<int> textArea(24, 0, 176, 24);
    EXPECT_GT(q8m_test::countPixelsOfColour(draw(false, true), textArea, white, 8), 10) << "text";
    // A disabled item still has its text, but no pixel of it may come near full white.
    EXPECT_EQ(q8m_test::countPixelsOfColour(draw(false, false), textArea, white, 8), 0) << "dimmed";
}

TEST_F(LookAndFeelTest, OptionsButtonHidesAfterItsFirstPaint)
{
    juce::TextButton options("Options");
    juce::TextButton other("Save");
    // Both buttons get the same treatment, so the difference at the end can only come from their
    // names and texts.
    for (juce::TextButton* button : { &options, &other })
    {
        button->setSize(80, 24);
        button->setVisible(true);
        q8m_test::drawn(*button);
    }
    // The hiding is looked for only after the queued messages have run, not straight after the
    // paint.
    runQueuedMessagesOnce();
    EXPECT_FALSE(options.isVisible());
    EXPECT_TRUE(other.isVisible());
}

TEST_F(LookAndFeelTest, WindowButtonsAreNamedImageButtons)
{
    struct Row
    {
        int type;
        const char* name;
    };
    for (const Row row : { Row { juce::DocumentWindow::minimiseButton, "Minimise" },
                           Row { juce::DocumentWindow::maximiseButton, "Maximise" },
                           Row { juce::DocumentWindow::closeButton, "Close" } })
    {
        // The look-and-feel returns a new button that the caller owns, hence the unique_ptr.
        std::unique_ptr<juce::Button> button(lookAndFeel->createDocumentWindowButton(row.type));
        ASSERT_NE(dynamic_cast<juce::ImageButton*>(button.get()), nullptr) << row.name;
        EXPECT_EQ(button->getName(), row.name);
    }
    // The three window button types are the flags 1, 2 and 4, so 8 is none of them and must give
    // null.
    EXPECT_EQ(lookAndFeel->createDocumentWindowButton(8), nullptr);
}
} // namespace
