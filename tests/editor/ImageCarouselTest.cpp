// The image carousel on a real processor: the picture and colour bar a preset's numbers
// choose, compared with the resource images; stepping with the buttons and the arrow keys,
// which stops at both ends; a click on the name asks for the preset browser.
#include "MainViewFixture.h"

#include "ImageCarouselComponent.h"
#include "OverlayPages.h"

namespace q8m_test
{
namespace
{
class ImageCarouselTest : public MainViewTest
{
protected:
    ImageCarouselComponent& carousel() { return panel().getImageCarousel(); }

    // The carousel as it would be drawn with this picture and bar.
    juce::Image drawnWith(int picture, int bar)
    {
        // The reference holds only background, picture and bar, without buttons or name, so
        // comparisons must stay in areas those do not cover.
        juce::Image image(juce::Image::ARGB, carousel().getWidth(), carousel().getHeight(), true);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xFF1A1A1Au));
        const juce::Image& source = carousel().getPicture(picture);
        g.drawImage(source, 0, 0, image.getWidth(), image.getHeight(), 0, 0, source.getWidth(), source.getHeight());
        g.drawImage(carousel().getColourBar(bar), carousel().getColourBarArea(),
                    juce::RectanglePlacement::stretchToFit);
        return image;
    }
};

TEST_F(ImageCarouselTest, NumbersWrapIntoThePicturesAndBars)
{
    struct Row
    {
        int number, picture, bar;
    };
    // Negative numbers wrap too: with 7 pictures and 6 bars, -1 gives picture 6 and bar 5, and -7
    // gives picture 0 and bar 5 (-7 + 12). The % operator alone would keep the minus sign and
    // yield an index out of range.
    const Row rows[] = { { 0, 0, 0 }, { 6, 6, 0 }, { 7, 0, 1 }, { 9, 2, 3 }, { -1, 6, 5 }, { -3, 4, 3 }, { -7, 0, 5 } };
    for (const Row& row : rows)
    {
        EXPECT_EQ(ImageCarouselComponent::pictureOf(row.number), row.picture) << row.number;
        EXPECT_EQ(ImageCarouselComponent::colourBarOf(row.number), row.bar) << row.number;
    }
}

TEST_F(ImageCarouselTest, DrawsThePictureAndBarOfTheCurrentPreset)
{
    struct Row
    {
        int program;
        int picture; // img 9, -3, 4
        int bar;     // color 7 (red), 0 (white), 2 (brown)
    };
    // Img 9 wraps to picture 2 and color 7 to bar 1; img -3 wraps to picture 4. Programs 1 and 2
    // share picture 4 and differ in the bar alone, so the two are seen to be chosen separately.
    const Row rows[] = { { 0, 2, 1 }, { 1, 4, 0 }, { 2, 4, 2 } };
    // Below the buttons and the bar: the picture alone.
    const juce::Rectangle<int> pictureArea(0, 80, carousel().getWidth(), carousel().getHeight() - 80);
    const juce::Rectangle<int> barArea = carousel().getColourBarArea().getSmallestIntegerContainer();
    ASSERT_EQ(barArea, juce::Rectangle<int>(32, 62, 268 - 64, 7));
    for (const Row& row : rows)
    {
        processor->selectProgram(row.program);
        EXPECT_EQ(carousel().getImageIndex(), processor->getPresetDatabase().getPreset(row.program).img);
        const juce::Image shown = drawn(carousel());
        // Compares with all the pictures, not only the expected one: that one must match, and each
        // other must differ in more than a twentieth of the area, so the check cannot pass on
        // pictures that look alike.
        for (int picture = 0; picture < ImageCarouselComponent::pictureCount; ++picture)
        {
            const int different = countDifferentPixels(shown, pictureArea, drawnWith(picture, row.bar), pictureArea, 2);
            if (picture == row.picture)
                EXPECT_EQ(different, 0) << "program " << row.program << " picture " << picture;
            else
                EXPECT_GT(different, pictureArea.getWidth() * pictureArea.getHeight() / 20)
                    << "program " << row.program << " picture " << picture;
        }
        for (int bar = 0; bar < ImageCarouselComponent::colourBarCount; ++bar)
        {
            const int different = countDifferentPixels(shown, barArea, drawnWith(row.picture, bar), barArea, 2);
            if (bar == row.bar)
                EXPECT_EQ(different, 0) << "program " << row.program << " bar " << bar;
            else
                EXPECT_GT(different, 0) << "program " << row.program << " bar " << bar;
        }
    }
    // The red bar is red.
    processor->selectProgram(0);
    // The loops take their bar images from the carousel itself, so images stored in the wrong
    // order would still match there. This looks at the colour drawn: bar 1 must have more than
    // twice as much red as green or blue at its centre.
    const juce::Colour middle = drawn(carousel()).getPixelAt(barArea.getCentreX(), barArea.getCentreY());
    EXPECT_GT(middle.getRed(), 2 * middle.getGreen());
    EXPECT_GT(middle.getRed(), 2 * middle.getBlue());
}

TEST_F(ImageCarouselTest, ButtonsStepThroughTheProgramsWithoutWrapping)
{
    struct Row
    {
        const char* click;
        int program;
        bool backEnabled, forwardEnabled;
    };
    // Starts at program 0 of three, so the first Back and the third Fwd meet an end and leave the
    // program where it is.
    const Row rows[] = {
        { "Back", 0, false, true }, { "Fwd", 1, true, true },  { "Fwd", 2, true, false },
        { "Fwd", 2, true, false },  { "Back", 1, true, true }, { "Back", 0, false, true },
    };
    ImageCarouselComponent& shown = carousel();
    EXPECT_EQ(shown.getPresetNameLabel().getText(), "Grand Piano");
    for (const Row& row : rows)
    {
        juce::Button& button = juce::String(row.click) == "Fwd" ? shown.getForwardButton() : shown.getBackButton();
        // A disabled button takes no click; the processor's step does nothing at the ends either.
        clickOn(button);
        // Asked after the click, so it also holds when that click has just reached an end: Fwd
        // from 1 to 2 disables the button, and the direct step of +1 must then leave program 2 in
        // place.
        if (!button.isEnabled())
            processor->stepProgram(&button == &shown.getForwardButton() ? +1 : -1);
        EXPECT_EQ(processor->getCurrentProgram(), row.program) << row.click;
        EXPECT_EQ(shown.getPresetNameLabel().getText(), processor->getProgramName(row.program)) << row.click;
        EXPECT_EQ(shown.getBackButton().isEnabled(), row.backEnabled) << row.click << " to " << row.program;
        EXPECT_EQ(shown.getForwardButton().isEnabled(), row.forwardEnabled) << row.click << " to " << row.program;
        // A parameter value from the preset shows that its settings were loaded, not only its
        // name.
        EXPECT_EQ(valueOf("revSend"), sendOf[row.program]);
    }
}

TEST_F(ImageCarouselTest, ArrowKeysStepOnlyWhileTheCarouselHasTheFocus)
{
    carousel().grabKeyboardFocus();
    ASSERT_TRUE(carousel().hasKeyboardFocus(false));
    struct Row
    {
        int key;
        int program;
    };
    // Right and up step forward, left and down back. The first left at program 0 and the second up
    // at program 2 change nothing, yet the key still counts as handled.
    const Row rows[] = {
        { juce::KeyPress::leftKey, 0 }, { juce::KeyPress::rightKey, 1 }, { juce::KeyPress::upKey, 2 },
        { juce::KeyPress::upKey, 2 },   { juce::KeyPress::downKey, 1 },  { juce::KeyPress::leftKey, 0 }
    };
    for (const Row& row : rows)
    {
        EXPECT_TRUE(pressKey(row.key)) << row.key;
        EXPECT_EQ(processor->getCurrentProgram(), row.program) << row.key;
    }
    EXPECT_FALSE(pressKey('a')) << "other keys are not the carousel's";

    // With the focus on a top-bar button the arrows do not step.
    panel().getTopBar().getAboutButton().grabKeyboardFocus();
    ASSERT_FALSE(carousel().hasKeyboardFocus(false));
    pressKey(juce::KeyPress::rightKey);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    // Calls the handler directly with the keyboard as the origin, as when a key unused by a
    // focused component is passed up to its parents. The carousel must refuse it and not step.
    EXPECT_FALSE(carousel().keyPressed(juce::KeyPress(juce::KeyPress::rightKey), &panel().getKeyboard()));
    EXPECT_EQ(processor->getCurrentProgram(), 0);
}

TEST_F(ImageCarouselTest, AClickOnTheNameOpensThePresetBrowser)
{
    OverlayComponentHolder& holder = panel().getOverlayHolder();
    clickOn(carousel());
    // Opening a page travels as a pending message, so it is dispatched here too; otherwise the
    // holder would look closed merely because nothing had arrived.
    carousel().dispatchPendingMessages();
    EXPECT_FALSE(holder.isVisible()) << "a click on the picture opens nothing";

    clickOn(carousel().getPresetNameLabel());
    carousel().dispatchPendingMessages();
    EXPECT_TRUE(holder.isVisible());
    EXPECT_EQ(holder.getCurrentPage(), OverlayPages::pageLoadPreset);
    EXPECT_EQ(holder.getPageTitle(), "Load Preset");
}

TEST_F(ImageCarouselTest, FollowsThePresetListAndTheProgramThroughTheBus)
{
    // Behind the carousel's back the record changes; the bus tells it.
    PresetDatabase& database = processor->getPresetDatabase();
    database.currentPreset = database.getPreset(2);
    EXPECT_EQ(carousel().getPresetNameLabel().getText(), "Grand Piano");
    // The label is read straight after each post, with no message loop run between, so the bus has
    // to reach the carousel within the call.
    processor->getGlobalMessages().postMessage({ GlobalMessages::settingsChanged, 0 });
    EXPECT_EQ(carousel().getPresetNameLabel().getText(), "Grand Piano") << "settings are not its business";
    processor->getGlobalMessages().postMessage({ GlobalMessages::presetListChanged, 0 });
    EXPECT_EQ(carousel().getPresetNameLabel().getText(), "Bright Tines");
    EXPECT_EQ(carousel().getImageIndex(), 4);
}
} // namespace
} // namespace q8m_test
