/*
 * Paints a rotary knob for one value, and a vertical strip holding the knob at evenly spaced
 * values. drawKnobFrame turns a proportion into an angle and hands the same centre and side to
 * four layer functions, which must run back to front: track, value arc, cap, pointer. Their sizes
 * are fractions of the side, so a frame keeps its proportions at different sizes. makeKnobStrip
 * calls drawKnobFrame once per frame, moving the area down by one frame each time.
 */
#include "Artwork.h"

// The rotary knob: a dark cap inside an open ring whose amber arc and white pointer follow the
// value over 270 degrees, from seven o'clock to five o'clock.
namespace artwork
{
namespace
{
// Radians clockwise from twelve o'clock, the convention of both addCentredArc and
// getPointOnCircumference, so arc and pointer agree without conversion.
constexpr float arcStart = -0.75f * juce::MathConstants<float>::pi;
constexpr float arcEnd = 0.75f * juce::MathConstants<float>::pi;

// Radii and strokes as fractions of the frame side.
constexpr float ringRadius = 0.405f;
constexpr float ringStroke = 0.066f;
constexpr float capRadius = 0.30f;
constexpr float pointerInner = 0.10f;
constexpr float pointerOuter = 0.245f;
constexpr float pointerStroke = 0.05f;

juce::Path arcPath(juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path path;
    path.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return path;
}

void strokeArc(juce::Graphics& g, const juce::Path& arc, float width)
{
    g.strokePath(arc, juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawTrack(juce::Graphics& g, juce::Point<float> centre, float side)
{
    g.setColour(juce::Colour(palette::white).withAlpha(0.30f));
    strokeArc(g, arcPath(centre, ringRadius * side, arcStart, arcEnd), ringStroke * side);
}

void drawValueArc(juce::Graphics& g, juce::Point<float> centre, float side, float angle)
{
    // At proportion 0 the angle equals arcStart, so the knob shows the bare track with no amber.
    if (angle <= arcStart)
        return;
    const auto arc = arcPath(centre, ringRadius * side, arcStart, angle);
    g.setColour(juce::Colour(palette::accent).withAlpha(0.22f));
    // The wide translucent stroke goes first as a glow, and the solid arc then covers its middle.
    strokeArc(g, arc, ringStroke * side * 2.2f);
    g.setColour(juce::Colour(palette::accent));
    strokeArc(g, arc, ringStroke * side);
}

void drawCap(juce::Graphics& g, juce::Point<float> centre, float side)
{
    const auto radius = capRadius * side;
    const auto disc = juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillEllipse(disc.expanded(side * 0.02f).translated(0.0f, side * 0.025f));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF454545), disc.getCentreX(), disc.getY(),
                                           juce::Colour(0xFF1B1B1B), disc.getCentreX(), disc.getBottom(), false));
    g.fillEllipse(disc);
    // The face gradient runs dark to light, opposite to the rim's, which makes the face look
    // sunken.
    const auto face = disc.reduced(radius * 0.16f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF262626), face.getCentreX(), face.getY(),
                                           juce::Colour(0xFF353535), face.getCentreX(), face.getBottom(), false));
    g.fillEllipse(face);
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.22f), disc.getCentreX(), disc.getY(),
                                           juce::Colours::transparentWhite, disc.getCentreX(), disc.getCentreY(),
                                           false));
    g.drawEllipse(disc.reduced(0.5f), 1.0f);
}

void drawPointer(juce::Graphics& g, juce::Point<float> centre, float side, float angle)
{
    const auto inner = centre.getPointOnCircumference(pointerInner * side, angle);
    const auto outer = centre.getPointOnCircumference(pointerOuter * side, angle);
    juce::Path line;
    line.startNewSubPath(inner);
    line.lineTo(outer);
    g.setColour(juce::Colour(palette::white));
    g.strokePath(
        line, juce::PathStrokeType(pointerStroke * side, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

void drawKnobFrame(juce::Graphics& g, juce::Rectangle<float> area, double proportion)
{
    const auto side = juce::jmin(area.getWidth(), area.getHeight());
    const auto centre = area.getCentre();
    // The clamp keeps the pointer within the ring's ends. A proportion of 0.5 gives angle 0,
    // straight up.
    const auto angle = arcStart + (arcEnd - arcStart) * static_cast<float>(juce::jlimit(0.0, 1.0, proportion));
    drawTrack(g, centre, side);
    drawValueArc(g, centre, side, angle);
    drawCap(g, centre, side);
    drawPointer(g, centre, side, angle);
}

juce::Image makeKnobStrip()
{
    juce::Image strip(juce::Image::ARGB, knobFrameSize, knobFrameSize * knobFrameCount, true);
    juce::Graphics g(strip);
    for (int frame = 0; frame < knobFrameCount; ++frame)
    {
        const auto area = juce::Rectangle<int>(0, frame * knobFrameSize, knobFrameSize, knobFrameSize).toFloat();
        juce::Graphics::ScopedSaveState state(g);
        // The saved state restores the clip after each frame. Without it the clips would
        // intersect, and the second frame onwards would draw nothing.
        g.reduceClipRegion(area.toNearestInt());
        // Dividing by the count less one puts exactly 0 in the first frame and 1 in the last, so
        // the count must be above one.
        drawKnobFrame(g, area, frame / static_cast<double>(knobFrameCount - 1));
    }
    return strip;
}

} // namespace artwork
