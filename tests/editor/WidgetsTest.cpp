// The shared controls on a real processor's parameters: the film-strip knob draws the frame its
// value selects, binds through a handle, re-binds without touching the old parameter, and is
// reachable by keyboard and by screen readers.
#include "EditorTestSupport.h"

#include "FilmStripSlider.h"
#include "LabelledParameter.h"
#include "Q8MLookAndFeel.h"
#include "SectionHeaderComponent.h"

#include "plugin/PluginProcessor.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using q8m_test::EditorTest;

// Frames are numbered 0 to 200, so the middle of a range lands exactly on frame 100.
constexpr int kFrames = 201;
constexpr int kFrameSize = 64;

juce::Image knobStrip()
{
    return juce::ImageCache::getFromMemory(BinaryData::knob_png, BinaryData::knob_pngSize);
}

// Frames are stacked downwards in the strip, so frame 3 starts at y = 3 * 64 = 192 and the last
// one, 200, at 12800.
juce::Rectangle<int> stripFrame(int frame)
{
    return { 0, frame * kFrameSize, kFrameSize, kFrameSize };
}

// The parameter takes normalised values, so the plain value is converted through its own range
// first. Notifying matters: an attached knob only moves because it hears of the change.
void setPlain(juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
}

class WidgetsTest : public EditorTest
{
protected:
    // Declared before the handles, which are read from it while the fixture is being constructed.
    AudioPluginAudioProcessor processor;
    const ParameterHandles& handles = processor.getParameterHandles();
};

TEST_F(WidgetsTest, KnobSelectsTheFrameOfItsValue)
{
    struct Row
    {
        double value;
        int frame;
    };
    FilmStripSlider knob(knobStrip(), false);
    // An interval of 0 makes the range continuous. A step would snap values such as 0.24 and 0.25
    // before the frame is chosen.
    knob.setRange(0.0, 100.0, 0.0);
    // The fraction of the range is scaled to 200 and rounded to the nearest frame. 0.25 gives 0.5,
    // which rounds up to 1; 0.24 gives 0.48 and stays at 0; 99.76 gives 199.52 and reaches the
    // last frame.
    for (const Row row : { Row { 0.0, 0 }, Row { 100.0, 200 }, Row { 50.0, 100 }, Row { 0.25, 1 }, Row { 0.24, 0 },
                           Row { 99.76, 200 } })
    {
        knob.setValue(row.value, juce::dontSendNotification);
        EXPECT_EQ(knob.currentFrame(), row.frame) << row.value;
    }
}

TEST_F(WidgetsTest, KnobSquareFollowsTheLayoutOfEachForm)
{
    struct Row
    {
        bool compact;
        int w, h;
        juce::Rectangle<int> knob;
    };
    // Non-compact: s = min(w, h) - 18, side = s - 2 * (s / 8), centred in the band h / 6 .. 3h / 4.
    // Compact: s = min(w, h) - h / 5, the knob centred in the top s pixels.
    const Row rows[] = {
        { false, 102, 200, { 19, 59, 64, 64 } },
        { false, 100, 100, { 19, 14, 62, 62 } },
        { false, 17, 17, { 0, 0, 0, 0 } },
        { true, 80, 100, { 17, 7, 46, 46 } },
    };
    // The first row works out as s = 102 - 18 = 84 and side = 84 - 2 * 10 = 64, centred between 33
    // and 150, so its top is (33 + 150 - 64) / 2 = 59. In the second, the side of 62 exceeds the
    // band of 16 to 75, so the knob sticks out of it at both ends. At 17 x 17, s is -1 and only
    // emptiness is checked, not position. The compact row has s = 80 - 20 = 60 and side 60 - 2 * 7
    // = 46.
    for (const Row& row : rows)
    {
        FilmStripSlider knob(knobStrip(), row.compact);
        knob.setSize(row.w, row.h);
        const juce::Rectangle<int> bounds = knob.knobBounds();
        if (row.knob.isEmpty())
            EXPECT_TRUE(bounds.isEmpty()) << bounds.toString();
        else
            EXPECT_EQ(bounds, row.knob) << row.w << " x " << row.h;
    }
}

TEST_F(WidgetsTest, DrawnKnobIsTheStripFrameItsParameterSelects)
{
    const juce::Image strip = knobStrip();
    // Frame rectangles are computed from the constants alone, so a strip of another height would
    // make the pixel comparisons below read the wrong places.
    ASSERT_EQ(strip.getHeight(), kFrames * kFrameSize);
    IntParameterHandle send = handles.reverb.send; // 0..127
    ASSERT_TRUE(send);
    LabelledParameter control(send, &processor.getUndoManager(), false);
    // The knob area is 102 x 200: its frame is drawn 1:1 at (19, 59), clear of the value box.
    control.setSize(102, 200 * 4 / 3 + 1);
    // Of the control's height of 267 the knob gets three quarters, 200 after truncation. The extra
    // pixel in the size above is what keeps the division from ending at 199.
    FilmStripSlider& knob = control.getSlider();
    ASSERT_EQ(knob.getWidth(), 102);
    ASSERT_EQ(knob.getHeight(), 200);
    const juce::Rectangle<int> square = knob.knobBounds();
    // Only a square as large as a frame is drawn without scaling, and scaled pixels could not be
    // compared with the strip one by one.
    ASSERT_EQ(square.getWidth(), kFrameSize);

    struct Row
    {
        int value;
        int frame; // trunc(200 * value / 127 + 0.5)
    };
    // Both ends and two values that fall between frames: 64 gives 100.79 and rounds up to 101, 30
    // gives 47.24 and rounds down to 47.
    for (const Row row : { Row { 0, 0 }, Row { 127, 200 }, Row { 64, 101 }, Row { 30, 47 } })
    {
        setPlain(*send, static_cast<float>(row.value));
        EXPECT_EQ(knob.getValue(), row.value) << "the attachment moves the knob";
        const juce::Image image = q8m_test::drawn(knob);
        EXPECT_EQ(q8m_test::countDifferentPixels(image, square, strip, stripFrame(row.frame), 2), 0) << row.value;
        // A neighbouring frame differs, so the comparison can tell them apart.
        const int neighbour = row.frame == 0 ? 1 : row.frame - 1;
        EXPECT_GT(q8m_test::countDifferentPixels(image, square, strip, stripFrame(neighbour), 2), 0) << row.value;
    }
}

TEST_F(WidgetsTest, KnobAndParameterFollowEachOther)
{
    FloatParameterHandle volume = handles.system.masterVolume; // -24 .. 6 dB
    ASSERT_TRUE(volume);
    LabelledParameter control(volume, &processor.getUndoManager(), false);
    control.setSize(100, 130);
    FilmStripSlider& knob = control.getSlider();
    // The knob was never given a range here; it takes the limits from the parameter it is bound
    // to.
    EXPECT_DOUBLE_EQ(knob.getMinimum(), -24.0);
    EXPECT_DOUBLE_EQ(knob.getMaximum(), 6.0);
    // Synchronous notification delivers the change before the next line reads the parameter. The
    // tolerance covers the trip through a normalised float.
    knob.setValue(-12.5, juce::sendNotificationSync);
    EXPECT_NEAR(volume->get(), -12.5f, 0.01f);
    EXPECT_EQ(knob.getTextFromValue(knob.getValue()), "-12.5 dB") << "the parameter's own text";
    setPlain(*volume, 3.0f);
    EXPECT_NEAR(knob.getValue(), 3.0, 0.01);
}

TEST_F(WidgetsTest, RebindingLeavesTheOldParameterAlone)
{
    IntParameterHandle send = handles.reverb.send;
    IntParameterHandle level = handles.reverbValue(0);
    ASSERT_TRUE(send);
    ASSERT_TRUE(level);
    // The two values differ so that a write in either direction during the re-binding would show.
    setPlain(*send, 10.0f);
    setPlain(*level, 100.0f);
    LabelledParameter control(send, &processor.getUndoManager(), false);
    control.setSize(100, 130);

    control.attachToParameter(AnyParameterHandle { level.parameter, level.instance });
    EXPECT_EQ(send->get(), 10) << "the new parameter's value is not written into the old one";
    EXPECT_EQ(level->get(), 100);
    // The knob jumps from 10 to 100, taking over the new parameter's value rather than keeping its
    // own.
    EXPECT_EQ(control.getSlider().getValue(), 100.0);

    control.getSlider().setValue(90.0, juce::sendNotificationSync);
    EXPECT_EQ(level->get(), 90);
    EXPECT_EQ(send->get(), 10) << "only the new parameter follows the knob";
}

TEST_F(WidgetsTest, UnknownParameterLeavesTheKnobUnattachedAtItsValue)
{
    IntParameterHandle send = handles.reverb.send;
    setPlain(*send, 40.0f);
    LabelledParameter control(send, &processor.getUndoManager(), true);
    control.setSize(80, 100);
    ASSERT_TRUE(control.isAttached());

    // A name that matches no parameter still drops the old binding. The knob stays visible and
    // keeps the last value it showed, 40.
    control.attachToParameter(handles.find("noSuchParameter"));
    EXPECT_FALSE(control.isAttached());
    EXPECT_TRUE(control.getSlider().isVisible());
    EXPECT_EQ(control.getSlider().getValue(), 40.0);
    control.getSlider().setValue(20.0, juce::sendNotificationSync);
    EXPECT_EQ(send->get(), 40) << "an unattached knob changes no parameter";
}

TEST_F(WidgetsTest, KnobIsNamedAfterItsParameterForScreenReaders)
{
    IntParameterHandle send = handles.reverb.send;
    setPlain(*send, 64.0f);
    LabelledParameter control(send, &processor.getUndoManager(), false);
    // The caption differs from the parameter's full name, so the title expected below can only
    // come from the parameter.
    control.setName("Send");
    control.setSize(100, 130);
    // JUCE gives a component an accessibility handler only while it belongs to a window, so the
    // control must be on the desktop before the handler is asked for.
    control.addToDesktop(0);

    juce::AccessibilityHandler* handler = control.getSlider().getAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getTitle(), "Reverb Send");
    ASSERT_NE(handler->getValueInterface(), nullptr);
    EXPECT_EQ(handler->getValueInterface()->getCurrentValueAsString(), send->getCurrentValueAsText());
    EXPECT_EQ(handler->getValueInterface()->getCurrentValueAsString(), "64");

    // Re-binding must rename the knob too. The handler is fetched again because a component may
    // replace it, which would leave the earlier pointer dangling.
    control.attachToParameter(handles.find("revSize"));
    EXPECT_EQ(control.getSlider().getAccessibilityHandler()->getTitle(), "Reverb Room Size");
    control.removeFromDesktop();
}

TEST_F(WidgetsTest, TabMovesThroughKnobsInReadingOrder)
{
    juce::Component panel;
    panel.setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    panel.setSize(300, 260);
    std::vector<std::unique_ptr<LabelledParameter>> controls;
    // Made in an order unlike the reading order; placed in a 3 x 2 grid.
    const int places[][2] = { { 2, 1 }, { 0, 0 }, { 1, 1 }, { 2, 0 }, { 0, 1 }, { 1, 0 } };
    for (const auto& place : places)
    {
        // All six share one parameter and have no undo manager, since only their positions matter
        // here.
        controls.push_back(std::make_unique<LabelledParameter>(handles.reverb.send, nullptr, false));
        controls.back()->setBounds(place[0] * 100, place[1] * 130, 100, 130);
        panel.addAndMakeVisible(*controls.back());
    }
    panel.addToDesktop(0);
    panel.setVisible(true);

    std::unique_ptr<juce::ComponentTraverser> traverser = panel.createKeyboardFocusTraverser();
    std::vector<juce::Component*> order = traverser->getAllComponents(&panel);
    // Equal sizes mean that each control offers a single tab stop; the loop below shows that this
    // stop is its knob, not the caption or the value box.
    ASSERT_EQ(order.size(), controls.size());
    // Indices into the creation order: controls[1] sits at column 0, row 0, controls[5] to its
    // right, and controls[0], made first, comes last at the bottom right.
    const int reading[] = { 1, 5, 3, 4, 2, 0 }; // row by row, left to right
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], &controls[static_cast<size_t>(reading[i])]->getSlider()) << i;
    panel.removeFromDesktop();
}

TEST_F(WidgetsTest, CaptionAndHeaderDrawWithTheLookAndFeelColours)
{
    LabelledParameter control(handles.reverb.send, nullptr, false);
    control.setName("Send");
    control.setSize(100, 120);
    const juce::Image image = q8m_test::drawn(control);
    EXPECT_TRUE(q8m_test::writeSnapshot(image, "labelled-parameter").existsAsFile());
    const juce::Colour caption(0xFF111111);
    // The caption's fill must cover more than half of the top 30 rows, 1500 of 3000 pixels, which
    // leaves room for the text drawn over it.
    EXPECT_GT(q8m_test::countPixelsOfColour(image, { 0, 0, 100, 30 }, caption), 100 * 30 / 2);
    EXPECT_GT(q8m_test::countPixelsOfColour(image, { 0, 0, 100, 30 }, juce::Colours::white, 40), 5) << "caption text";

    SectionHeaderComponent header("EFX 1");
    header.setSize(200, 20);
    const juce::Image headerImage = q8m_test::drawn(header);
    EXPECT_GT(q8m_test::countPixelsOfColour(headerImage, header.getLocalBounds(), juce::Colour(0xFF444444)),
              200 * 20 / 2);
    EXPECT_GT(q8m_test::countPixelsOfColour(headerImage, header.getLocalBounds(), juce::Colours::white, 40), 5);
    // As with the knob, the header has no accessibility handler until it is in a window.
    header.addToDesktop(0);
    ASSERT_NE(header.getAccessibilityHandler(), nullptr);
    EXPECT_EQ(header.getAccessibilityHandler()->getTitle(), "EFX 1");
    header.removeFromDesktop();
}
} // namespace
