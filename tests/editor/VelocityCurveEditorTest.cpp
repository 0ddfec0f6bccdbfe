// The velocity-curve page on a real processor: opened by its id and closed, its layout, the
// graph following the point parameters and the held notes, setting points by click and drag,
// saving into a user slot, and Escape or Cancel leaving files and parameters as they were.
#include "TuningPageTestSupport.h"

#include "UserSlotDialog.h"
#include "VelocityCompandEditorComponent.h"
#include "cVelocityCompander.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using q8m_test::mouseAt;

// Opaque white as ARGB, for exact comparison with single pixels.
constexpr juce::uint32 kWhite = 0xFFFFFFFF;
constexpr int kPoints = VelocityCompandEditorComponent::kPointCount;

// The base class has opened the editor before this constructor runs, so the page can be bound by
// reference. It belongs to the editor's overlay and is already shown when a test body starts.
class VelocityCurveEditorTest : public q8m_test::TuningPageTest
{
protected:
    VelocityCurveEditorTest() : page(holder().getVelocityEditor())
    {
        holder().showPage(OverlayPages::pageVelocityCurve);
    }

    int point(int k) const { return handles().velocityPoint(k)->get(); }
    // Writes through the parameters, not the page, so the graph has to learn of the change as it
    // would from a host.
    void setPoints(const cVelocityCompander::Points& points)
    {
        for (int k = 0; k < kPoints; ++k)
            *handles().velocityPoint(k) = points[static_cast<size_t>(k)];
    }
    juce::File userFile(int slot) const
    {
        return userFolder("Velocity Curve").getChildFile("velocity_curve_user_" + juce::String(slot) + ".xml");
    }
    int userFileCount() const
    {
        const juce::File folder = userFolder("Velocity Curve");
        // The folder may not exist before the first save, which counts as no files.
        return folder.exists() ? folder.getNumberOfChildFiles(juce::File::findFiles) : 0;
    }
    // Calls the page's handlers directly, without hit testing, so positions above or below the
    // graph reach it too. Press and release share one position, so no drag is involved.
    void click(juce::Point<float> position)
    {
        page.mouseDown(mouseAt(page, position));
        page.mouseUp(mouseAt(page, position));
    }

    VelocityCompandEditorComponent& page;
};

TEST_F(VelocityCurveEditorTest, OpensByItsIdAndCloses)
{
    EXPECT_TRUE(holder().isVisible());
    EXPECT_EQ(holder().getPageTitle(), "Edit Velocity Curve");
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(page.getBounds(), holder().getPageArea());
    EXPECT_FALSE(holder().getTemperamentEditor().isVisible());
    holder().getCloseButton().triggerClick();
    // triggerClick() only posts the click, so the overlay closes once messages have run.
    EXPECT_TRUE(settle([this] { return !holder().isVisible(); }));
    EXPECT_FALSE(page.isVisible());
}

TEST_F(VelocityCurveEditorTest, LaysOutTheChoiceSaveButtonAndGraph)
{
    // The control row is 24 high and a gap of 5 follows, so the graph starts at 29 and ends at 29
    // + 347 = 376.
    EXPECT_EQ(page.getGraphArea(), juce::Rectangle<int>(0, 29, 640, 347));
    const juce::Rectangle<int> choice = page.getCurveChoice().getBounds();
    const juce::Rectangle<int> save = page.getSaveButton().getBounds();
    EXPECT_EQ(choice.getX(), 0);
    EXPECT_EQ(save.getRight(), 640);
    EXPECT_EQ(choice.getHeight(), 24);
    EXPECT_EQ(save.getHeight(), 24);
    // Shares of 1 and 0.25 make the choice four times as wide as the button. The tolerance of 2
    // absorbs rounding to whole pixels.
    EXPECT_NEAR(choice.getWidth(), 4 * save.getWidth(), 2) << "flex 1 against 0.25";
    EXPECT_EQ(page.getCurveChoice().getName(), "Preset");
    EXPECT_EQ(page.getSaveButton().getTooltip(), "Save current curve");
}

TEST_F(VelocityCurveEditorTest, ChoiceListsTheCurvesAndRewritesThePoints)
{
    juce::ComboBox& curves = page.getCurveChoice();
    ASSERT_EQ(curves.getNumItems(), cVelocityCompander::kCurveCount);
    EXPECT_EQ(curves.getItemText(0), "Linear");
    EXPECT_EQ(curves.getItemText(20), "Trig High");
    EXPECT_EQ(curves.getItemText(23), "USER 3");
    // Item ids are one above the curve index, so id 21 selects index 20, the entry named Trig
    // High.
    curves.setSelectedId(21, juce::sendNotificationSync);
    EXPECT_EQ(handles().velocityCurve.preset->get(), 20);
    // The points are read with no message pumping in between, so the rewrite has to happen within
    // the selection itself.
    EXPECT_EQ(point(7), 60) << "the processor rewrote the points";
    EXPECT_EQ(point(8), 127);
}

TEST_F(VelocityCurveEditorTest, LinearCurveIsTheGraphsDiagonal)
{
    setPoints(cVelocityCompander::kLinearPoints);
    const juce::Rectangle<int> graph = page.getGraphArea();
    EXPECT_EQ(page.getPointPosition(0), graph.getBottomLeft());
    EXPECT_EQ(page.getPointPosition(8), graph.getTopRight());
    for (int k = 1; k < 8; ++k)
    {
        const juce::Point<int> p = page.getPointPosition(k);
        // Nine points span eight equal gaps, so they stand 640 / 8 = 80 pixels apart, the first
        // and last on the graph's edges.
        EXPECT_EQ(p.x, 80 * k);
        const double onDiagonal = graph.getBottom() - graph.getHeight() * (p.x / 640.0);
        // Values are whole numbers, so points can miss the diagonal slightly. Point 3 is 48, which
        // lies 48 / 127 * 347 = 131 pixels up, while the diagonal at x = 240 is 130 up.
        EXPECT_NEAR(p.y, onDiagonal, 3.0) << k;
    }
    const juce::Image image = q8m_test::drawn(page);
    for (int k = 1; k < 8; ++k)
    {
        const juce::Point<int> p = page.getPointPosition(k);
        EXPECT_EQ(image.getPixelAt(p.x, p.y).getARGB(), kWhite) << "a dot at point " << k;
    }
}

TEST_F(VelocityCurveEditorTest, GraphFollowsThePointParameters)
{
    setPoints(cVelocityCompander::kLinearPoints);
    const juce::Image before = q8m_test::drawn(page);
    *handles().velocityPoint(4) = 127;
    EXPECT_EQ(page.getPointPosition(4), juce::Point<int>(320, 29)) << "mf at the top";
    const juce::Image after = q8m_test::drawn(page);
    // Two pixels below the top edge is still inside the dot. The same pixel in the earlier image
    // must not be white, so the dot really moved there.
    EXPECT_EQ(after.getPixelAt(320, 31).getARGB(), kWhite);
    EXPECT_NE(before.getPixelAt(320, 31).getARGB(), kWhite);
}

TEST_F(VelocityCurveEditorTest, ClicksSetTheNearestPoint)
{
    const juce::Rectangle<int> graph = page.getGraphArea();
    struct Row
    {
        const char* where;
        float x, y;
        int k, value;
    };
    const float middle = static_cast<float>(graph.getCentreY());
    // The point is the whole part of 9 * x / 640: 300 gives 4.2, so point 4, and 639 gives 8.98,
    // so point 8. The height maps to 0 to 127, half of it being 63.5, and positions outside the
    // graph are held to its ends.
    const Row rows[] = {
        { "left edge", 0.0f, middle, 0, 64 },
        { "right edge", 639.0f, middle, 8, 64 },
        { "above the graph", 300.0f, -40.0f, 4, 127 },
        { "below the graph", 300.0f, 500.0f, 4, 0 },
        { "a quarter up", 150.0f, graph.getBottom() - graph.getHeight() * 0.25f, 2, 32 },
    };
    for (const Row& row : rows)
    {
        click({ row.x, row.y });
        // A difference of 1 is allowed because a pixel row seldom falls on a whole value: a
        // quarter up is 31.75.
        EXPECT_NEAR(point(row.k), row.value, 1) << row.where;
    }
}

TEST_F(VelocityCurveEditorTest, DragSetsEachPointItCrosses)
{
    setPoints(cVelocityCompander::kLinearPoints);
    const float top = static_cast<float>(page.getGraphArea().getY());
    // The three positions fall on points 0, 1 and 2 (9 * 10 / 640 = 0.14, then 1.1 and 2.1). The
    // top edge gives 127, so each point touched differs from its linear value.
    page.mouseDown(mouseAt(page, { 10.0f, top }));
    page.mouseDrag(mouseAt(page, { 80.0f, top }));
    page.mouseDrag(mouseAt(page, { 150.0f, top }));
    page.mouseUp(mouseAt(page, { 150.0f, top }));
    EXPECT_EQ(point(0), 127);
    EXPECT_EQ(point(1), 127);
    EXPECT_EQ(point(2), 127);
    // Point 3 begins only at x = 640 / 3, about 213, so it keeps its linear value of 48.
    EXPECT_EQ(point(3), 48) << "not reached";
}

TEST_F(VelocityCurveEditorTest, HoverShadesAColumnAndHighlightsThePoint)
{
    page.mouseMove(mouseAt(page, { 250.0f, 100.0f }));
    EXPECT_EQ(page.getHoveredColumn(), 3);
    // The band is placed by the point's position on the graph, 3 * 80 = 240, and not by the
    // mouse's x of 250.
    EXPECT_EQ(page.getHighlightX(), 3 * 640 / 8) << "9 x 250 / 640 = point 3";
    page.mouseExit(mouseAt(page, { 250.0f, 100.0f }));
    // Leaving the page clears the hovered column to -1 but not the band's place, so the two are
    // kept separately.
    EXPECT_EQ(page.getHoveredColumn(), -1);
    EXPECT_EQ(page.getHighlightX(), 240) << "the band stays";
}

TEST_F(VelocityCurveEditorTest, HeldNotesShowTheirVelocity)
{
    const juce::Image before = q8m_test::drawn(page);
    // Velocities are given as fractions, so 64 / 127 must come back as exactly 64. On the message
    // thread the list of held notes is up to date at once, with no waiting.
    processor.getKeyboardState().noteOn(1, 60, 64.0f / 127.0f);
    ASSERT_EQ(page.getHeldNotes().get().size(), 1u);
    EXPECT_EQ(page.getHeldNotes().get()[0].velocity, 64);
    const float x = page.getVelocityLineX(64);
    EXPECT_NEAR(x, 320.0f, 3.0f) << "about half the graph's width";
    // A strip 3 pixels wide and 100 high around the line. More than 90 white pixels in it means a
    // line running down nearly the whole strip, not a stray dot.
    const juce::Rectangle<int> line(static_cast<int>(x) - 1, 200, 3, 100);
    const juce::Image held = q8m_test::drawn(page);
    EXPECT_GT(q8m_test::countPixelsOfColour(held, line, juce::Colour(kWhite), 40), 90);
    processor.getKeyboardState().noteOff(1, 60, 0.0f);
    EXPECT_TRUE(page.getHeldNotes().get().empty());
    // Releasing the note must leave the strip as it was before, with no trace of the line.
    EXPECT_EQ(q8m_test::countDifferentPixels(before, line, q8m_test::drawn(page), line, 2), 0);

    // A note from another thread, as from the audio side, reaches the page through the message
    // queue, hence the wait after the join.
    std::thread player([this] { processor.getKeyboardState().noteOn(1, 62, 1.0f); });
    player.join();
    EXPECT_TRUE(settle([this] { return page.getHeldNotes().get().size() == 1u; }));
    EXPECT_EQ(page.getHeldNotes().get()[0].velocity, 127);
    processor.getKeyboardState().noteOff(1, 62, 0.0f);
}

TEST_F(VelocityCurveEditorTest, SavesThePointsIntoTheChosenUserSlot)
{
    // Nine different values, so a point stored under the wrong id or in the wrong order would
    // show.
    const cVelocityCompander::Points points = { 5, 20, 33, 50, 70, 90, 100, 110, 120 };
    setPoints(points);
    juce::AlertWindow* dialog = openSaveDialog(page, 3);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Save velocity curve");
    ASSERT_NE(q8m_test::findDialogButton(*dialog, "Cancel"), nullptr);
    q8m_test::findDialogButton(*dialog, "Ok")->triggerClick();
    // The click on Ok is posted, so both of its results are awaited: the file written and the
    // dialog gone.
    ASSERT_TRUE(settle([this] { return userFile(3).existsAsFile() && page.getSaveDialog() == nullptr; }));
    EXPECT_EQ(userFileCount(), 1);

    const std::unique_ptr<juce::XmlElement> root = juce::XmlDocument::parse(userFile(3));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->hasTagName("velocity_curve"));
    EXPECT_EQ(root->getStringAttribute("version"), "1.0");
    EXPECT_EQ(root->getStringAttribute("name"), "curve");
    ASSERT_EQ(root->getNumChildElements(), kPoints);
    for (int k = 0; k < kPoints; ++k)
    {
        const juce::XmlElement* entry = root->getChildElement(k);
        ASSERT_TRUE(entry->hasTagName("point"));
        EXPECT_EQ(entry->getIntAttribute("id", -1), k);
        // The default of -1 is no valid id or value, so a missing attribute fails the check
        // instead of passing as 0.
        EXPECT_EQ(entry->getIntAttribute("value", -1), points[static_cast<size_t>(k)]);
    }
    EXPECT_EQ(handles().velocityCurve.preset->get(), 0) << "saving changes no parameter";

    // Overwrites the saved points first, so the values found afterwards can only come from the
    // user curve. Index 23 is USER 3, the slot chosen in the dialog.
    setPoints(cVelocityCompander::kLinearPoints);
    *handles().velocityCurve.preset = 23;
    for (int k = 0; k < kPoints; ++k)
        EXPECT_EQ(point(k), points[static_cast<size_t>(k)]) << "the user curve reads back, point " << k;
}

TEST_F(VelocityCurveEditorTest, CancelOrEscapeInTheSaveDialogWritesNothing)
{
    *handles().velocityPoint(2) = 99;
    juce::AlertWindow* cancelled = openSaveDialog(page, 1);
    ASSERT_NE(cancelled, nullptr);
    q8m_test::findDialogButton(*cancelled, "Cancel")->triggerClick();
    ASSERT_TRUE(saveDialogClosed(page));
    // The first dialog must be gone before this one is opened, otherwise the wait for a dialog
    // would find the old one.
    juce::AlertWindow* escaped = openSaveDialog(page, 2);
    ASSERT_NE(escaped, nullptr);
    // AlertWindow does not make its keyPressed() public, so the call goes through the Component
    // base class.
    EXPECT_TRUE(static_cast<juce::Component&>(*escaped).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    ASSERT_TRUE(saveDialogClosed(page));
    // Checked after both dialogs have closed, so a write made while closing would be seen too.
    EXPECT_EQ(userFileCount(), 0);
    EXPECT_EQ(point(2), 99) << "the edit itself stays";
    EXPECT_TRUE(holder().isVisible());
}

TEST_F(VelocityCurveEditorTest, EscapeOnThePagePutsBackWhatItFoundAndCloses)
{
    // The fixture has already opened the page. It is closed here so that the state set below is
    // what the page finds when it opens again.
    holder().hideAllPages();
    *handles().velocityCurve.preset = 5;
    *handles().velocityPoint(3) = 77;
    // Choosing a curve rewrites the points, so point 3 was set after it. The result is read back
    // in full, as it matches no curve by number alone.
    cVelocityCompander::Points found {};
    for (int k = 0; k < kPoints; ++k)
        found[static_cast<size_t>(k)] = static_cast<std::uint8_t>(point(k));
    holder().showPage(OverlayPages::pageVelocityCurve);

    // Makes three kinds of change to be taken back: a point at each end of the graph and another
    // curve, which rewrites all points between the two clicks.
    click({ 0.0f, 0.0f });
    page.getCurveChoice().setSelectedId(10, juce::sendNotificationSync);
    EXPECT_EQ(handles().velocityCurve.preset->get(), 9);
    click({ 639.0f, 300.0f });
    EXPECT_TRUE(page.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));

    EXPECT_FALSE(holder().isVisible()) << "Escape closes the page";
    // Restoring curve 5 alone would not bring back the 77 at point 3, so the loop below checks
    // each point as well.
    EXPECT_EQ(handles().velocityCurve.preset->get(), 5);
    for (int k = 0; k < kPoints; ++k)
        EXPECT_EQ(point(k), found[static_cast<size_t>(k)]) << k;
    EXPECT_EQ(userFileCount(), 0);
    EXPECT_FALSE(page.keyPressed(juce::KeyPress('x'))) << "other keys are not the page's";
}

TEST_F(VelocityCurveEditorTest, SnapshotShowsTheCurveAndAHeldNote)
{
    *handles().velocityCurve.preset = 11; // Lift Expand Light
    page.mouseMove(mouseAt(page, { 250.0f, 100.0f }));
    processor.getKeyboardState().noteOn(1, 60, 0.6f);
    const juce::Image image = q8m_test::drawn(holder());
    EXPECT_TRUE(q8m_test::writeSnapshot(image, "page-velocity-curve").existsAsFile());
    // The second snapshot renders the page at double scale instead of enlarging the first, so it
    // shows fine lines and text as a larger window would.
    EXPECT_TRUE(
        q8m_test::writeSnapshot(q8m_test::drawnAtDoubleSize(holder()), "page-velocity-curve-2x").existsAsFile());
    EXPECT_GT(q8m_test::countPixelsOfColour(image, holder().getPageArea(), juce::Colour(kWhite)), 500);
    processor.getKeyboardState().noteOff(1, 60, 0.0f);
}
} // namespace

TEST_F(VelocityCurveEditorTest, ShownInAWindowEscapeReachesIt)
{
    // The fixture showed the page while the editor had no window. It is shown again once there is
    // one, so that it can take the keyboard focus.
    holder().hideAllPages();
    // Gives the editor a native window of its own, without which there is no peer to send keys to.
    editor->addToDesktop(0);
    editor->setVisible(true);
    holder().showPage(OverlayPages::pageVelocityCurve);
    // Without the focus the key press below would not be routed to the page, so the test stops
    // here if it never arrives.
    ASSERT_TRUE(settle([this] { return page.hasKeyboardFocus(true); }));
    EXPECT_EQ(page.getTitle(), "Edit Velocity Curve");
    // x = 320 gives 9 * 320 / 640 = 4.5, so point 4, and a position above the graph gives the
    // highest value.
    click({ 320.0f, 0.0f });
    ASSERT_EQ(point(4), 127);
    juce::ComponentPeer* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    // Enters through the window, so the key takes the framework's route to the focused component.
    // The earlier Escape test calls the page directly and would not notice a focus problem.
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(point(4), 64);
    EXPECT_FALSE(holder().isVisible());
    // Takes the native window away before the fixture destroys the editor.
    editor->removeFromDesktop();
}
