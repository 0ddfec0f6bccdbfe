/*
 * Draws nine parameters as the points of a line graph and turns mouse positions back into values
 * for them. A click or drag sets a parameter inside a gesture; the parameter's listener call
 * schedules an update, which repaints from the parameters' current values. The geometry rests on
 * graphArea, set in resized(): it starts at x = 0, so x needs no offset, while y must allow for
 * the graph's top. Showing the page opens an edit session, and hiding it closes the session.
 */
#include "VelocityCompandEditorComponent.h"

#include "ChoiceItems.h"
#include "cVelocityCompander.h"
#include "EditorColours.h"
#include "FlexBoxes.h"
#include "OverlayPages.h"
#include "ParameterHandles.h"

#include <vector>

namespace
{
constexpr const char* kPointLabels[] = { "ppp", "pp", "p", "mp", "mf", "f", "ff", "fff" };
constexpr int kMaxValue = 127;
constexpr int kTopRowHeight = 24;
constexpr int kTopRowGap = 5;
constexpr float kMargin = 5.0f;
constexpr float kSaveFlex = 0.25f;
constexpr float kDash[] = { 8.0f, 3.0f };
constexpr float kGridThickness = 1.0f;
constexpr float kCurveThickness = 2.0f;
constexpr float kVelocityLineThickness = 1.5f;
constexpr float kDotSize = 8.0f;
// Nine points bound eight columns; kPointLabels needs at least this many entries, since the
// constructor copies one per column.
constexpr int kColumns = VelocityCompandEditorComponent::kPointCount - 1;
} // namespace

VelocityCompandEditorComponent::VelocityCompandEditorComponent(EditorController& editorController)
    : controller(editorController)
{
    const ParameterHandles& handles = controller.getParameterHandles();
    for (int k = 0; k < kPointCount; ++k)
        pointParameters[static_cast<size_t>(k)] = handles.velocityPoint(k).parameter;
    for (int i = 0; i < kColumns; ++i)
        pointLabels[static_cast<size_t>(i)] = kPointLabels[i];
    controller.getKeyboardState().addListener(this);
    for (juce::AudioParameterInt* point : pointParameters)
        if (point != nullptr)
            point->addListener(this);

    saveButton.addListener(this);
    // The items must be in the box before the attachment is made, because the attachment selects
    // the current one on construction.
    addChoiceItems(curveChoice, handles.velocityCurve.preset);
    curveChoice.setTitle("Velocity curve");
    presetParameter = handles.velocityCurve.preset.parameter;
    if (presetParameter != nullptr)
        curveAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(
            controller.getParameterTree(), presetParameter->paramID, curveChoice);
    addAndMakeVisible(curveChoice);
    addAndMakeVisible(saveButton);
    setWantsKeyboardFocus(true);
    setTitle(OverlayPages::rows[OverlayPages::pageVelocityCurve].title);
}

VelocityCompandEditorComponent::~VelocityCompandEditorComponent()
{
    // The listeners go before cancelPendingUpdate(), or a late parameter change could queue
    // another update for a page being destroyed.
    controller.getKeyboardState().removeListener(this);
    saveButton.removeListener(this);
    for (juce::AudioParameterInt* point : pointParameters)
        if (point != nullptr)
            point->removeListener(this);
    cancelPendingUpdate();
}

int VelocityCompandEditorComponent::pointValue(int k) const
{
    // A null parameter counts as 0, so its point lies on the bottom edge.
    const juce::AudioParameterInt* point = pointParameters[static_cast<size_t>(k)];
    return point != nullptr ? point->get() : 0;
}

juce::Point<int> VelocityCompandEditorComponent::getPointPosition(int k) const
{
    const int top = graphArea.getY();
    const int bottom = graphArea.getBottom();
    // The column width is rounded down so that the points sit on the grid lines of paintColumns().
    // In a graph 803 wide from y 29 to 229, point 4 at value 64 gets x = 4 * 100 = 400 and y = 229
    // - 12800 / 127 = 129.
    return { k * (graphArea.getWidth() / kColumns), bottom + (top - bottom) * pointValue(k) / kMaxValue };
}

float VelocityCompandEditorComponent::getVelocityLineX(int velocity) const
{
    // This uses the full width, not whole columns: velocity 64 at width 800 gives about 403, just
    // right of point 4 at 400.
    return static_cast<float>(velocity) / static_cast<float>(kMaxValue) * static_cast<float>(graphArea.getWidth());
}

void VelocityCompandEditorComponent::resized()
{
    // The areas are cut off from the top: a page 229 high gives 24 to the row, 5 to the gap and
    // 200 to the graph.
    graphArea = getLocalBounds();
    const juce::Rectangle<int> topRow = graphArea.removeFromTop(std::min(graphArea.getHeight(), kTopRowHeight));
    graphArea.removeFromTop(std::min(graphArea.getHeight(), kTopRowGap));

    juce::FlexBox row =
        FlexBoxes::make(FlexBoxes::Direction::row, FlexBoxes::Justify::center, FlexBoxes::Align::flexStart);
    const auto height = static_cast<float>(topRow.getHeight());
    using Margin = juce::FlexItem::Margin;
    // The flex values share the width 4 to 1 after the margins: of 410, the choice gets 320, the
    // button 80 and the space between them 10.
    row.items.add(juce::FlexItem(curveChoice).withFlex(1.0f).withHeight(height).withMargin(Margin(0, kMargin, 0, 0)));
    row.items.add(
        juce::FlexItem(saveButton).withFlex(kSaveFlex).withHeight(height).withMargin(Margin(0, 0, 0, kMargin)));
    row.performLayout(topRow);
}

void VelocityCompandEditorComponent::paint(juce::Graphics& g)
{
    paintColumns(g);
    g.setColour(findColour(EditorColours::curveScaleId));
    g.drawText("127", graphArea, juce::Justification::centredTop, false);
    g.drawText("0", graphArea, juce::Justification::centredBottom, false);
    g.setColour(findColour(EditorColours::curveOutlineId));
    g.drawRect(graphArea, 1);
    paintCurve(g);
    paintHighlight(g);
}

void VelocityCompandEditorComponent::paintColumns(juce::Graphics& g) const
{
    const int top = graphArea.getY();
    const int column = graphArea.getWidth() / kColumns;
    const juce::Colour grid = findColour(EditorColours::curveGridId);
    g.setColour(grid);
    for (int i = 0; i < kColumns; ++i)
    {
        const auto x = static_cast<float>(i * column);
        g.drawDashedLine({ x, static_cast<float>(top), x, static_cast<float>(graphArea.getBottom()) }, kDash, 2,
                         kGridThickness);
        g.drawText(pointLabels[static_cast<size_t>(i)], i * column, top, column, graphArea.getHeight(),
                   juce::Justification::centred, true);
        if (i == hoveredColumn)
        {
            // The hover band spans the page's full height, not just the graph; the grid colour is
            // then restored for the next column.
            g.setColour(findColour(EditorColours::curveColumnHoverId));
            g.fillRect(i * column, 0, column, getHeight());
            g.setColour(grid);
        }
    }
}

void VelocityCompandEditorComponent::paintCurve(juce::Graphics& g)
{
    curvePath.clear();
    for (int k = 0; k < kPointCount; ++k)
    {
        const juce::Point<float> point = getPointPosition(k).toFloat();
        if (k == 0)
            curvePath.startNewSubPath(point);
        else
            curvePath.lineTo(point);
    }
    // This colour also serves the held-note lines and the dots. The curved joint style rounds only
    // the corners; the segments stay straight.
    g.setColour(findColour(EditorColours::curveLineId));
    g.strokePath(curvePath,
                 juce::PathStrokeType(kCurveThickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const auto top = static_cast<float>(graphArea.getY());
    const auto bottom = static_cast<float>(graphArea.getBottom());
    for (const PageEditing::HeldNotes::Note& note : heldNoteVelocities.get())
    {
        const float x = getVelocityLineX(note.velocity);
        g.drawLine(x, top, x, bottom, kVelocityLineThickness);
    }
    for (int k = 0; k < kPointCount; ++k)
    {
        const juce::Point<float> point = getPointPosition(k).toFloat();
        g.fillEllipse(juce::Rectangle<float>(kDotSize, kDotSize).withCentre(point));
    }
}

void VelocityCompandEditorComponent::paintHighlight(juce::Graphics& g) const
{
    const juce::Colour band = findColour(EditorColours::curveHighlightId);
    const auto left = static_cast<float>(highlightX - highlightHalfWidth);
    const auto right = static_cast<float>(highlightX + highlightHalfWidth);
    const auto y = static_cast<float>(graphArea.getY());
    // Both ends share one y, so the band fades sideways, from full colour in the middle to
    // transparent at its edges.
    juce::ColourGradient gradient(band.withAlpha(0.0f), left, y, band.withAlpha(0.0f), right, y, false);
    gradient.addColour(0.5, band);
    g.setGradientFill(gradient);
    g.fillRect(highlightX - highlightHalfWidth, graphArea.getY(), 2 * highlightHalfWidth, graphArea.getHeight());
}

void VelocityCompandEditorComponent::mouseMove(const juce::MouseEvent& event)
{
    const int width = graphArea.getWidth();
    if (width <= 0 || getWidth() <= 0)
        return;
    // The highlight divides the width into nine zones, one per point, but the hover uses eight
    // columns. At width 800, x = 250 gives k = 2250 / 800 = 2, a highlight at 200 and column 2000
    // / 800 = 2.
    const int k = event.x * kPointCount / width;
    const int x = k * width / kColumns;
    const int column = kColumns * event.x / getWidth();
    if (x == highlightX && column == hoveredColumn)
        return;
    highlightX = x;
    hoveredColumn = column;
    repaint();
}

void VelocityCompandEditorComponent::mouseExit(const juce::MouseEvent&)
{
    // -1 matches no column; the highlight band stays where it was.
    hoveredColumn = -1;
    repaint();
}

void VelocityCompandEditorComponent::mouseDown(const juce::MouseEvent& event)
{
    setPointAt(event);
}

void VelocityCompandEditorComponent::mouseDrag(const juce::MouseEvent& event)
{
    setPointAt(event);
}

void VelocityCompandEditorComponent::mouseUp(const juce::MouseEvent&)
{
    session.gesture.end();
}

void VelocityCompandEditorComponent::setPointAt(const juce::MouseEvent& event)
{
    // Width and height are divisors below.
    if (graphArea.isEmpty())
        return;
    // A drag can leave the page, so both results are clamped: left of it still means point 0, and
    // above the graph means 1. The value is the height as a fraction: with the graph's top at 29
    // and 200 high, y = 79 gives 1 - 50 / 200 = 0.75.
    const int k = juce::jlimit(0, kPointCount - 1, event.x * kPointCount / graphArea.getWidth());
    const float value = juce::jlimit(
        0.0f, 1.0f, 1.0f - static_cast<float>(event.y - graphArea.getY()) / static_cast<float>(graphArea.getHeight()));
    juce::AudioParameterInt* point = pointParameters[static_cast<size_t>(k)];
    if (point == nullptr)
        return;
    // One gesture per point while the drag stays on it.
    session.gesture.begin(*point);
    session.gesture.setValue(*point, value);
}

bool VelocityCompandEditorComponent::keyPressed(const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent component.
    if (!key.isKeyCode(juce::KeyPress::escapeKey))
        return false;
    cancelEdit();
    return true;
}

void VelocityCompandEditorComponent::visibilityChanged()
{
    if (!isVisible())
    {
        session.close();
        return;
    }
    // The curve choice first, since it rewrites the points.
    std::vector<juce::AudioParameterInt*> parameters { presetParameter };
    parameters.insert(parameters.end(), pointParameters.begin(), pointParameters.end());
    session.open(parameters);
    // A component can take the keyboard focus only while it is on screen; the focus is what brings
    // Escape to keyPressed().
    if (isShowing())
        grabKeyboardFocus();
}

void VelocityCompandEditorComponent::cancelEdit()
{
    // The values go back before onCancel runs, since hiding the page from there would close the
    // session.
    session.cancel();
    if (onCancel != nullptr)
        onCancel();
}

void VelocityCompandEditorComponent::buttonClicked(juce::Button* button)
{
    if (button == &saveButton)
        session.askToSave(*this, "Save velocity curve", "Select which slot to save this curve to",
                          [this](int slot) { save(slot); });
}

// Slots count from 1: slot 1 is kFirstUserCurve itself, slot 3 the curve two after it. The points
// are read when this runs, not when the button is clicked.
void VelocityCompandEditorComponent::save(int slot) const
{
    cVelocityCompander::Points points {};
    for (int k = 0; k < kPointCount; ++k)
        points[static_cast<size_t>(k)] = static_cast<std::uint8_t>(juce::jlimit(0, kMaxValue, pointValue(k)));
    // A failed save leaves the slot as it was.
    cVelocityCompander().saveUser(cVelocityCompander::kFirstUserCurve - 1 + slot, points);
}

void VelocityCompandEditorComponent::handleNoteOn(juce::MidiKeyboardState*, int, int midiNoteNumber, float velocity)
{
    // The channel is dropped, so notes are told apart by number alone.
    heldNoteVelocities.follow(*this, midiNoteNumber, velocity);
}

void VelocityCompandEditorComponent::handleNoteOff(juce::MidiKeyboardState*, int, int midiNoteNumber, float)
{
    heldNoteVelocities.release(*this, midiNoteNumber);
}

void VelocityCompandEditorComponent::parameterValueChanged(int, float)
{
    // Parameter listeners may be called on any thread, so the repaint is left to the message
    // thread. Changes arriving before it runs are merged into one repaint, as when a curve choice
    // rewrites several points.
    triggerAsyncUpdate();
}

void VelocityCompandEditorComponent::handleAsyncUpdate()
{
    repaint();
}
