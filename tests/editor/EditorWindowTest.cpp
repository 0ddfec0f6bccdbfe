// The editor window on a real processor: its size, limits and aspect ratio, the
// main panel's scaling and areas, the overlay holder's pages, the shared
// look-and-feel and tooltip window with two editors open, keyboard focus and
// accessibility, and snapshots for a reviewer.
#include "EditorTestSupport.h"

#include "EditorColours.h"
#include "MainPanelComponent.h"
#include "PluginEditor.h"
#include "Q8MLookAndFeel.h"
#include "SharedInstance.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using q8m_test::EditorTest;
using q8m_test::openEditor;

// Whether b comes after a in reading order at the level where their branches part: the first
// ancestors of each below their common one, by top edge, then left edge, as the focus traverser
// sorts siblings. Controls of one panel read on within it before the next panel starts.
bool readsAfter(const juce::Component& a, const juce::Component& b, const juce::Component& top)
{
    // Each chain starts at the control itself and climbs through its parents to top, or to the
    // root if top is not among them. Read backwards, both chains therefore begin at the common
    // ancestor.
    std::vector<const juce::Component*> chainA { &a };
    std::vector<const juce::Component*> chainB { &b };
    for (auto* chain : { &chainA, &chainB })
        while (chain->back() != &top && chain->back()->getParentComponent() != nullptr)
            chain->push_back(chain->back()->getParentComponent());
    auto itA = chainA.rbegin();
    auto itB = chainB.rbegin();
    // Skips the ancestors that both share; the iterators then stand on the two siblings where the
    // branches part.
    while (itA != chainA.rend() && itB != chainB.rend() && *itA == *itB)
        ++itA, ++itB;
    if (itA == chainA.rend() || itB == chainB.rend())
        return true; // one holds the other
    // Both siblings have the same parent, so their bounds use the same coordinates and can be
    // compared directly, which the bounds of the two controls themselves could not.
    const juce::Rectangle<int> before = (*itA)->getBounds();
    const juce::Rectangle<int> here = (*itB)->getBounds();
    // A lower top edge wins outright: (0, 36) reads after (500, 0). With equal tops the left edge
    // decides, and an equal position counts as after.
    return here.getY() > before.getY() || (here.getY() == before.getY() && here.getX() >= before.getX());
}

class EditorWindowTest : public EditorTest
{
protected:
    EditorWindowTest()
    {
        // The fixture's own hold ends, so that each test sees what its editors
        // hold.
        lookAndFeel.reset();
        editor = openEditor(processor);
    }

    ~EditorWindowTest() override
    {
        // Only some tests put the editor on the desktop, and it may be null when a test has closed
        // it or openEditor failed, so both are checked first.
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        // Closes the editor while the processor and the base fixture are still whole.
        editor.reset();
    }

    // Needs an open editor; a test that resets the fixture's editor must not call this afterwards.
    MainPanelComponent& panel() { return editor->getMainPanel(); }

    AudioPluginAudioProcessor processor;
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
};

TEST_F(EditorWindowTest, OpensAtTheLogicalSizeWithItsLimits)
{
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 800);
    EXPECT_EQ(editor->getHeight(), 550);
    EXPECT_EQ(processor.getEditorOpenCount(), 1);
    juce::ComponentBoundsConstrainer* constrainer = editor->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    // 16:11 is the ratio of the logical size: 800 / 550 = 1.4545.
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 16.0 / 11.0);
    EXPECT_EQ(constrainer->getMinimumWidth(), 600);
    EXPECT_EQ(constrainer->getMinimumHeight(), 450);
    EXPECT_EQ(constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ(constrainer->getMaximumHeight(), 1200);
    EXPECT_TRUE(editor->isResizable());
    EXPECT_FALSE(editor->getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId).isTransparent());
}

TEST_F(EditorWindowTest, ResizingKeepsSixteenToElevenWithinTheLimits)
{
    struct Row
    {
        int askedWidth, askedHeight;
        int width, height;
    };
    // The width asked for wins over the height, the limits over both, and the ratio holds.
    const Row rows[] = {
        { 1200, 825, 1200, 825 }, { 1600, 1100, 1600, 1100 }, { 1000, 500, 1000, 688 },
        { 400, 275, 655, 450 },   { 3000, 2000, 1600, 1100 },
    };
    for (const Row& row : rows)
    {
        // At 1000 x 500 the width decides: 1000 * 11 / 16 = 687.5, so 688. At 400 x 275 the
        // minimum height decides, because a width of 600 would give only 412.5: 450 * 16 / 11 =
        // 654.5, so 655. At 3000 x 2000 the maximum width of 1600 gives 1100, which is below the
        // maximum height.
        editor->setBoundsConstrained({ 0, 0, row.askedWidth, row.askedHeight });
        EXPECT_EQ(editor->getWidth(), row.width) << row.askedWidth << " x " << row.askedHeight;
        EXPECT_EQ(editor->getHeight(), row.height) << row.askedWidth << " x " << row.askedHeight;
        // Whole pixels cannot hold the ratio exactly: 655 / 450 is 1.4556 against 1.4545, an error
        // of about 0.001 that the margin allows.
        EXPECT_NEAR(static_cast<double>(editor->getWidth()) / editor->getHeight(), 16.0 / 11.0, 0.005);
    }
}

TEST_F(EditorWindowTest, MainPanelIsLaidOutAtLogicalSizeAndScaledByTheWidth)
{
    struct Row
    {
        int width, height;
        float scale;
    };
    for (const Row row : { Row { 800, 550, 1.0f }, Row { 1200, 825, 1.5f }, Row { 1600, 1100, 2.0f } })
    {
        editor->setSize(row.width, row.height);
        // The panel's bounds stay at 800 x 550 at every window size, since getBounds leaves the
        // transform out. Code that lays out children can thus work in logical units throughout.
        EXPECT_EQ(panel().getBounds(), juce::Rectangle<int>(0, 0, 800, 550));
        const juce::AffineTransform transform = panel().getTransform();
        // The scale is the window's width over 800, so 1200 gives 1.5. The off-diagonal terms must
        // be zero, as the panel is neither rotated nor sheared.
        EXPECT_FLOAT_EQ(transform.mat00, row.scale) << row.width;
        EXPECT_FLOAT_EQ(transform.mat11, row.scale) << row.width;
        EXPECT_FLOAT_EQ(transform.mat01, 0.0f);
        EXPECT_FLOAT_EQ(transform.mat10, 0.0f);
        // The keyboard fills the bottom of the window whatever its size.
        const juce::Rectangle<int> keys =
            editor->getLocalArea(&panel().getKeyboard(), panel().getKeyboard().getLocalBounds());
        // getLocalArea applies the panel's transform: the keyboard's logical bottom of 482 + 68 =
        // 550 becomes 825 at scale 1.5.
        EXPECT_EQ(keys.getRight(), row.width);
        EXPECT_EQ(keys.getBottom(), row.height);
    }
}

TEST_F(EditorWindowTest, AreasLieWhereTheLayoutPutsThem)
{
    // The layout's rectangles are in the panel's logical coordinates. Later rows compare real
    // components as well, so a layout that is computed but not applied would fail.
    const MainPanelComponent::Layout& layout = panel().getLayout();
    struct Row
    {
        const char* area;
        juce::Rectangle<int> bounds;
        juce::Rectangle<int> expected;
    };
    // Neighbouring columns share one pixel column: the left panel ends at 267 while the carousel
    // starts at 266, and the carousel ends at 534 while the right panel starts at 533. The close
    // button and the page area are relative to the holder, so the page area's (32, 46) lies at
    // (80, 78) in the panel.
    const Row rows[] = {
        { "top bar", layout.topBar, { 0, 0, 800, 36 } },
        { "left panel", layout.leftPanel, { 0, 36, 267, 446 } },
        { "image carousel", layout.imageCarousel, { 266, 36, 268, 446 } },
        { "right panel", layout.rightPanel, { 533, 36, 267, 446 } },
        { "keyboard", layout.keyboard, { 0, 482, 800, 68 } },
        { "AI panel", layout.aiPanel, { 266, 275, 268, 207 } },
        { "overlay holder", layout.overlayHolder, { 48, 32, 704, 452 } },
        { "keyboard component", panel().getKeyboard().getBounds(), { 0, 482, 800, 68 } },
        { "holder component", panel().getOverlayHolder().getBounds(), { 48, 32, 704, 452 } },
        { "shade", panel().getShade().getBounds(), { 0, 0, 800, 550 } },
        { "close button", panel().getOverlayHolder().getCloseButton().getBounds(), { 672, 4, 28, 28 } },
        { "page area", panel().getOverlayHolder().getPageArea(), { 32, 46, 640, 376 } },
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.bounds, row.expected) << row.area;
}

TEST_F(EditorWindowTest, KeyboardShowsFiftyTwoWhiteKeysFromA0)
{
    juce::MidiKeyboardComponent& keyboard = panel().getKeyboard();
    // MIDI note 21 is A0 and 108 is C8. These 88 keys include 52 white ones, so each is 800 / 52,
    // about 15.38 pixels wide, and the range exactly fills the panel.
    EXPECT_EQ(keyboard.getLowestVisibleKey(), 21);
    EXPECT_FLOAT_EQ(keyboard.getKeyWidth(), 800.0f / 52.0f);
    EXPECT_EQ(keyboard.getOctaveForMiddleC(), processor.getOctaveForMiddleC());
    EXPECT_FALSE(keyboard.getMouseClickGrabsKeyboardFocus());
    EXPECT_NEAR(keyboard.getRectangleForKey(21).getX(), 0.0f, 0.01f) << "A0 at the left edge";
    EXPECT_NEAR(keyboard.getRectangleForKey(108).getRight(), 800.0f, 0.5f) << "C8 at the right edge";
    EXPECT_NEAR(keyboard.getTotalKeyboardWidth(), 800.0f, 0.5f);
}

TEST_F(EditorWindowTest, KeyboardFollowsTheMidiChannelSetting)
{
    juce::MidiKeyboardComponent& keyboard = panel().getKeyboard();
    EXPECT_EQ(keyboard.getMidiChannel(), 1) << "any channel plays on 1";
    // One bit for each of the 16 channels, all set here. Channel 5 alone is bit 4, hence 0x0010
    // further down.
    EXPECT_EQ(keyboard.getMidiChannelsToDisplay(), 0xFFFF);
    processor.getSettings().setPluginMode(0);
    processor.getSettings().setMidiChannel(5);
    // A message of another kind goes first to prove that changed settings are not picked up by
    // chance. The checks follow at once, so the test counts on delivery within postMessage.
    processor.getGlobalMessages().postMessage({ GlobalMessages::programChanged, 0 });
    EXPECT_EQ(keyboard.getMidiChannel(), 1) << "only a settings change is followed";
    processor.getGlobalMessages().postMessage({ GlobalMessages::settingsChanged, 0 });
    EXPECT_EQ(keyboard.getMidiChannel(), 5);
    EXPECT_EQ(keyboard.getMidiChannelsToDisplay(), 0x0010);
}

TEST_F(EditorWindowTest, HolderShowsOnePageAtATimeUnderTheShade)
{
    OverlayComponentHolder& holder = panel().getOverlayHolder();
    // Delivers the holder's queued messages, so that visibility can be checked without running the
    // message loop.
    const auto settle = [&holder] { holder.dispatchPendingMessages(); };
    EXPECT_FALSE(holder.isVisible());

    holder.showPage(OverlayPages::pageAbout);
    settle();
    EXPECT_TRUE(holder.isVisible());
    EXPECT_TRUE(panel().getShade().isVisible());
    EXPECT_EQ(holder.getPageTitle(), "About");
    EXPECT_EQ(holder.getTitle(), "About") << "the dialog's accessible title";
    const juce::Image shown = q8m_test::drawn(*editor);
    EXPECT_TRUE(q8m_test::writeSnapshot(shown, "editor-800x550-page").existsAsFile());
    // The shade darkens the panel outside the dialog; the dialog is the overlay's dark grey.
    EXPECT_NEAR(shown.getPixelAt(20, 200).getRed(), 0x1A * 128 / 255, 1) << "half the panel's 0x1A";
    // The point (400, 200) lies inside the holder, which spans 48 to 752 across and 32 to 484
    // down, whereas x = 20 lies left of it under the shade. There 0x1A, or 26, becomes 26 * 128 /
    // 255 = 13.
    EXPECT_EQ(shown.getPixelAt(400, 200).getARGB(), 0xFF222222u);

    // A request made while a page is open is ignored, not queued, so the title must still be the
    // first page's.
    holder.showPage(OverlayPages::pageTemperament);
    EXPECT_EQ(holder.getPageTitle(), "About") << "a shown page must be closed first";

    holder.getCloseButton().triggerClick();
    // triggerClick only posts the click, so one pass of the message queue is needed before the
    // holder is hidden.
    runQueuedMessagesOnce();
    EXPECT_FALSE(holder.isVisible());
    EXPECT_FALSE(panel().getShade().isVisible());
    EXPECT_TRUE(holder.getPageTitle().isEmpty());

    holder.showPage(OverlayPages::pageTemperament);
    settle();
    EXPECT_EQ(holder.getPageTitle(), "Edit Temperament");
    holder.hideAllPages();

    // Ids without a page, one too high and one negative, must leave both the holder and the shade
    // hidden. A shade without a dialog would cover the panel with nothing to close.
    for (int outside : { 10, -1 })
    {
        holder.showPage(outside);
        settle();
        EXPECT_FALSE(holder.isVisible()) << outside;
        EXPECT_FALSE(panel().getShade().isVisible()) << outside;
    }
    for (const OverlayPages::Row& row : OverlayPages::rows)
    {
        // Each page is hidden again before the next is asked for, because the holder ignores a
        // request while one is showing. The title is read without settling, so it must be set
        // within showPage.
        holder.showPage(row.id);
        EXPECT_EQ(holder.getPageTitle(), row.title);
        holder.hideAllPages();
    }
}

TEST_F(EditorWindowTest, TwoEditorsShareTheLookAndFeelClosedInEitherOrder)
{
    // Closes the fixture's own editor, so that the two opened below are the only ones holding the
    // shared objects.
    editor.reset();
    for (const bool firstClosesFirst : { true, false })
    {
        // Declared before the editors, so it outlives the one that is built on it.
        AudioPluginAudioProcessor other;
        std::unique_ptr<AudioPluginAudioProcessorEditor> first = openEditor(processor);
        std::unique_ptr<AudioPluginAudioProcessorEditor> second = openEditor(other);
        for (auto* open : { first.get(), second.get() })
        {
            open->addToDesktop(0);
            open->setVisible(true);
        }
        EXPECT_EQ(&first->getLookAndFeel(), &second->getLookAndFeel());
        EXPECT_EQ(first->getSharedTooltipWindow(), second->getSharedTooltipWindow());

        // References, not moves: closed and left name the two pointers, so resetting them closes
        // the real editors. The first pass closes first and keeps second, the next pass does the
        // reverse.
        std::unique_ptr<AudioPluginAudioProcessorEditor>& closed = firstClosesFirst ? first : second;
        std::unique_ptr<AudioPluginAudioProcessorEditor>& left = firstClosesFirst ? second : first;
        closed.reset();
        // The shared look-and-feel must survive the first closing whichever editor created it, and
        // it must remain JUCE's default.
        EXPECT_NE(dynamic_cast<Q8MLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
            << "the default stays the editors' while one is open";
        EXPECT_EQ(&left->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
        EXPECT_TRUE(SharedInstance<juce::TooltipWindow>::isAlive());
        // The editor still open draws with it.
        left->setSize(800, 550);
        const juce::Image image = q8m_test::drawn(*left);
        EXPECT_EQ(image.getPixelAt(200, 18).getARGB(), 0xFF333333u) << "the top bar's grey";

        left.reset();
        // With the last editor gone, the default must no longer be the product's, and both shared
        // objects must be destroyed. This can be checked only because the fixture gave up its own
        // hold in the constructor.
        EXPECT_EQ(dynamic_cast<Q8MLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
        EXPECT_FALSE(SharedInstance<Q8MLookAndFeel>::isAlive());
        EXPECT_FALSE(SharedInstance<juce::TooltipWindow>::isAlive());
    }
}

TEST_F(EditorWindowTest, EveryFocusableControlHasATitleInReadingOrder)
{
    // JUCE creates accessibility handlers only for components that have a native window, so
    // without this getAccessibilityHandler would return null.
    editor->addToDesktop(0);
    editor->setVisible(true);
    // Asks the panel for its own traverser, so the order checked is the one the Tab key follows.
    std::unique_ptr<juce::ComponentTraverser> traverser = panel().createKeyboardFocusTraverser();
    const std::vector<juce::Component*> order = traverser->getAllComponents(&panel());
    ASSERT_FALSE(order.empty());
    // The keyboard must be reachable by focus traversal even though a mouse click on it does not
    // grab the focus.
    EXPECT_NE(std::find(order.begin(), order.end(), &panel().getKeyboard()), order.end());
    for (size_t i = 0; i < order.size(); ++i)
    {
        juce::AccessibilityHandler* handler = order[i]->getAccessibilityHandler();
        ASSERT_NE(handler, nullptr) << i;
        EXPECT_TRUE(handler->getTitle().isNotEmpty()) << order[i]->getName();
        if (i == 0)
            continue;
        // Compares each control with the one just before it; the first has no predecessor and is
        // skipped above.
        EXPECT_TRUE(readsAfter(*order[i - 1], *order[i], panel())) << i;
    }
}

TEST_F(EditorWindowTest, SnapshotsShowTheDarkPanelAndTheKeyboard)
{
    struct Row
    {
        int width, height;
        const char* name;
    };
    for (const Row row : { Row { 800, 550, "editor-800x550" }, Row { 1600, 1100, "editor-1600x1100" } })
    {
        editor->setSize(row.width, row.height);
        const juce::Image image = q8m_test::drawn(*editor);
        const juce::File file = q8m_test::writeSnapshot(image, row.name);
        EXPECT_TRUE(file.existsAsFile()) << row.name;
        const float scale = static_cast<float>(row.width) / 800.0f;
        // Maps logical coordinates to image pixels, so the same points serve both sizes: (200, 18)
        // becomes (400, 36) at scale 2.
        const auto at = [scale](int x, int y) {
            return juce::Point<int>(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        // The top bar's grey between its buttons and the logo, white keys along the bottom.
        const juce::Point<int> topBar = at(200, 18);
        EXPECT_EQ(image.getPixelAt(topBar.x, topBar.y).getARGB(), 0xFF333333u) << row.name;
        // A strip four logical pixels high near the bottom of the keys, below the reach of the
        // black ones. At scale 2 it starts at y = 1080 and is 8 pixels high.
        const juce::Rectangle<int> whiteKeys(0, at(0, 540).y, row.width, static_cast<int>(4 * scale));
        // More than half must be nearly white, 1600 of 3200 pixels at the logical size. The share
        // and the wide tolerance of 24 leave room for the lines and shading between keys.
        EXPECT_GT(q8m_test::countPixelsOfColour(image, whiteKeys, juce::Colours::white, 24),
                  whiteKeys.getWidth() * whiteKeys.getHeight() / 2)
            << row.name;
    }
}
} // namespace
