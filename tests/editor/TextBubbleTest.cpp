// The answer bubble on its own: its listeners, showing and hiding once each, closing by a click
// or by itself, its height for a text, where its cross stands and how it is painted.
#include "EditorTestSupport.h"
#include "support/MessagePump.h"

#include "TextBubble.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace q8m_test
{
namespace
{
// Records what a bubble tells it, in order.
class BubbleLog : public TextBubble::Listener
{
public:
    // Both callbacks append to the same vector, so the order of events across showing and hiding
    // is checked as well as their number.
    void bubbleShown() override { events.push_back("shown"); }
    void bubbleHidden() override { events.push_back("hidden"); }

    std::vector<std::string> events;
};

class TextBubbleTest : public EditorTest
{
protected:
    TextBubbleTest()
    {
        // The later figures rest on this size: the cross positions, the pixel at (130, 50) and the
        // first height measurements all use a bubble 262 wide.
        bubble.setBounds(0, 0, 262, 60);
        // Component visibility is separate from isShown(), which the first test still finds false
        // after this line. A component must be visible for getComponentAt() to find it.
        bubble.setVisible(true);
    }

    TextBubble bubble { -1 };
    BubbleLog log;
};

TEST_F(TextBubbleTest, TellsEachListenerOnceOfEachShowingAndHiding)
{
    BubbleLog other;
    bubble.addListener(&log);
    bubble.addListener(&log); // already listening
    bubble.addListener(nullptr);
    bubble.addListener(&other);
    EXPECT_FALSE(bubble.isShown());
    bubble.hide(); // not shown: nothing to tell
    bubble.show();
    bubble.show(); // already shown
    EXPECT_TRUE(bubble.isShown());
    bubble.hide();
    bubble.hide();
    EXPECT_FALSE(bubble.isShown());
    const std::vector<std::string> once { "shown", "hidden" };
    EXPECT_EQ(log.events, once);
    EXPECT_EQ(other.events, once);

    bubble.removeListener(&other);
    bubble.show();
    EXPECT_EQ(other.events, once) << "a listener that left hears nothing more";
    // The remaining listener has shown, hidden and shown again, which proves that removing one
    // listener leaves the other registered.
    EXPECT_EQ(log.events.size(), 3u);
}

TEST_F(TextBubbleTest, HidesByItselfOnlyWithAnAutoHideTime)
{
    TextBubble timed(40);
    BubbleLog timedLog;
    timed.addListener(&timedLog);
    bubble.addListener(&log);
    timed.show();
    bubble.show();
    // The 5000 ms are only a ceiling: the wait ends as soon as the 40 ms bubble has gone.
    ASSERT_TRUE(runMessagesUntil([&] { return !timed.isShown(); }, std::chrono::milliseconds(5000)));
    // Keeps messages running after the hide, so a second hidden event, or the untimed bubble
    // closing late, would be caught below.
    runMessagesFor(std::chrono::milliseconds(100));
    EXPECT_EQ(timedLog.events, (std::vector<std::string> { "shown", "hidden" }));
    EXPECT_TRUE(bubble.isShown()) << "below 1 ms the bubble stays until it is closed";
}

TEST_F(TextBubbleTest, ClicksOnTheTextReachTheBubble)
{
    bubble.setText("Some reason.");
    const juce::Rectangle<int> text = bubble.getLabel().getBounds();
    // The label fills the bubble less 2 pixels on each side, here (2, 2, 258, 56), so nearly every
    // click lands on it.
    EXPECT_EQ(text, bubble.getLocalBounds().reduced(2));
    // The label covers this point, so finding the bubble there means the label lets clicks through
    // to its parent. The cross must still catch its own.
    EXPECT_EQ(bubble.getComponentAt(text.getCentre()), &bubble);
    EXPECT_EQ(bubble.getComponentAt(bubble.getCloseButton().getBounds().getCentre()), &bubble.getCloseButton());
}

TEST_F(TextBubbleTest, IsAsHighAsItsWrappedTextAndItsMargins)
{
    bubble.clearText();
    EXPECT_EQ(bubble.getNeededHeight(), TextBubble::closeButtonSize + 20) << "no text, only the margins";
    bubble.setText("One line.");
    const int oneLine = bubble.getNeededHeight();
    // 28 is the height of the margins alone, so one line of text has to add more than 10 pixels.
    EXPECT_GT(oneLine, 28 + 10);
    juce::String many;
    for (int i = 0; i < 40; ++i)
        many << "word ";
    bubble.setText(many);
    const int wide = bubble.getNeededHeight();
    // oneLine - 28 is the height of one line, so the bound is the margins plus three lines. With a
    // line of 16 the bubble would need more than 28 + 48 = 76.
    EXPECT_GT(wide, oneLine + 2 * (oneLine - 28)) << "wraps into several lines";
    // The needed height depends on the current width, so the same text is measured again after
    // narrowing.
    bubble.setSize(130, 60);
    EXPECT_GT(bubble.getNeededHeight(), wide) << "narrower, so more lines";
}

TEST_F(TextBubbleTest, TheCrossStandsInTheTopRightCornerInsideTheRounding)
{
    struct Row
    {
        int width, height;
        juce::Rectangle<int> cross;
    };
    // Half the corner radius in from the top and the right, two pixels more.
    const Row rows[] = {
        { 262, 60, { 246, 8, 8, 8 } },
        { 262, 28, { 246, 8, 8, 8 } },
        { 262, 12, { 249, 5, 8, 8 } },
        { 100, 40, { 84, 8, 8, 8 } },
    };
    // With a radius of 12 the inset is 6 + 2 = 8, so the cross starts at 262 - 8 - 8 = 246. At a
    // height of 12 the radius shrinks to 6, the inset to 3 + 2 = 5 and the cross starts at 249.
    for (const Row& row : rows)
    {
        bubble.setSize(row.width, row.height);
        EXPECT_EQ(bubble.getCloseButton().getBounds(), row.cross) << row.width << " x " << row.height;
    }
}

TEST_F(TextBubbleTest, PaintsARoundedTranslucentFieldWithItsTextAndCross)
{
    bubble.setText("A reason");
    const juce::Image image = drawn(bubble);
    writeSnapshot(image, "text-bubble");
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "rounded corner";
    // Sampled near the lower edge, clear of the text and the cross, so only the field's own colour
    // is measured.
    const juce::Colour fill = image.getPixelAt(130, 50);
    EXPECT_NEAR(fill.getAlpha(), 242, 2) << "the dark field, slightly translucent";
    EXPECT_NEAR(fill.getRed(), 0x22, 2);
    const juce::Rectangle<int> cross = bubble.getCloseButton().getBounds();
    EXPECT_GT(countPixelsOfColour(image, cross, juce::Colours::white, 80), 4) << "the white cross";
    EXPECT_GT(countPixelsOfColour(image, { 10, 10, 120, 40 }, juce::Colours::white, 80), 10) << "the white text";
}
} // namespace
} // namespace q8m_test
