/*
 * Draws the button glyphs and the carousel bars as vector shapes, scaled to whatever area the
 * caller passes. Most glyphs are open lines built by polyline and handed to strokeGlyph, which
 * maps them onto the area, adds a shadow and fills them in white; the dropdown arrow is a filled
 * triangle in the accent colour. The bars skip the grid and are built up from gradients laid over
 * one another.
 */
#include "Artwork.h"

// Button glyphs and the carousel's colour bars. Glyph coordinates are on a 96-unit square and
// scaled to the image, so every glyph keeps its stroke weight relative to its size.
namespace artwork
{
namespace
{
constexpr float glyphGrid = 96.0f;

juce::AffineTransform gridToArea(juce::Rectangle<float> area)
{
    // Scaling has to come before the move, or the offset would be scaled too. For a 28 pixel area
    // at x = 10, grid x 48 becomes 48 * 28 / 96 + 10 = 24.
    return juce::AffineTransform::scale(area.getWidth() / glyphGrid, area.getHeight() / glyphGrid)
        .translated(area.getX(), area.getY());
}

void strokeGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Path path, float stroke, juce::Colour colour)
{
    // Taken from the width alone, so stroke and shadow are in proportion when the area is square.
    const auto scale = area.getWidth() / glyphGrid;
    // The path is a by-value copy, so it can be transformed in place. It is scaled before being
    // stroked, which is why the stroke width needs its own scaling: 9 units on a 512 pixel image
    // give 48 pixels.
    path.applyTransform(gridToArea(area));
    const juce::PathStrokeType type(stroke * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path outline;
    type.createStrokedPath(outline, path);
    // The shadow goes down first so that the glyph covers it. Blur and offset grow with the image:
    // 4 and 2 pixels at 96, 21 and 11 at 512.
    juce::DropShadow(juce::Colours::black.withAlpha(0.55f), juce::roundToInt(4.0f * scale),
                     { 0, juce::roundToInt(2.0f * scale) })
        .drawForPath(g, outline);
    g.setColour(colour);
    g.fillPath(outline);
}

juce::Colour glyphWhite()
{
    return juce::Colour(palette::white);
}
} // namespace

juce::Path polyline(std::initializer_list<juce::Point<float>> points, bool closed)
{
    juce::Path path;
    for (auto point = points.begin(); point != points.end(); ++point)
    {
        // The first point has to open the sub-path; the others extend it. An empty list yields an
        // empty path.
        if (point == points.begin())
            path.startNewSubPath(*point);
        else
            path.lineTo(*point);
    }
    if (closed)
        path.closeSubPath();
    return path;
}

void drawBackChevron(juce::Graphics& g, juce::Rectangle<float> area)
{
    strokeGlyph(g, area, polyline({ { 57.0f, 24.0f }, { 33.0f, 48.0f }, { 57.0f, 72.0f } }), 8.0f, glyphWhite());
}

void drawForwardChevron(juce::Graphics& g, juce::Rectangle<float> area)
{
    // The back chevron mirrored about the centre line x = 48: 57 becomes 39 and 33 becomes 63.
    strokeGlyph(g, area, polyline({ { 39.0f, 24.0f }, { 63.0f, 48.0f }, { 39.0f, 72.0f } }), 8.0f, glyphWhite());
}

void drawDropdownArrow(juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path triangle;
    triangle.addTriangle(30.0f, 38.0f, 66.0f, 38.0f, 48.0f, 60.0f);
    // Rounded while still in grid units, so the corner radius scales along with the triangle.
    triangle = triangle.createPathWithRoundedCorners(5.0f);
    triangle.applyTransform(gridToArea(area));
    g.setColour(juce::Colour(palette::accent));
    g.fillPath(triangle);
}

void drawTick(juce::Graphics& g, juce::Rectangle<float> area)
{
    strokeGlyph(g, area, polyline({ { 24.0f, 50.0f }, { 41.0f, 67.0f }, { 73.0f, 31.0f } }), 9.0f, glyphWhite());
}

void drawCloseCross(juce::Graphics& g, juce::Rectangle<float> area)
{
    auto cross = polyline({ { 30.0f, 30.0f }, { 66.0f, 66.0f } });
    // Added as a second sub-path; a single polyline through all four points would also draw a line
    // joining the two strokes.
    cross.addPath(polyline({ { 66.0f, 30.0f }, { 30.0f, 66.0f } }));
    strokeGlyph(g, area, cross, 7.0f, glyphWhite());
}

void drawMinimiseBar(juce::Graphics& g, juce::Rectangle<float> area)
{
    strokeGlyph(g, area, polyline({ { 30.0f, 64.0f }, { 66.0f, 64.0f } }), 7.0f, glyphWhite());
}

void drawMaximiseBar(juce::Graphics& g, juce::Rectangle<float> area)
{
    strokeGlyph(g, area, polyline({ { 30.0f, 32.0f }, { 66.0f, 32.0f } }), 7.0f, glyphWhite());
}

void drawColourBar(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // The one pixel inset leaves room for the outline, which is centred on the edge of the bar. A
    // 645 x 28 image gives a 643 x 26 bar with a corner radius of 13, so the ends are half
    // circles.
    const auto bar = area.reduced(1.0f);
    const auto corner = bar.getHeight() * 0.5f;
    juce::ColourGradient body(colour.brighter(0.45f), bar.getX(), bar.getY(), colour.darker(0.55f), bar.getX(),
                              bar.getBottom(), false);
    body.addColour(0.45, colour);
    g.setGradientFill(body);
    g.fillRoundedRectangle(bar, corner);

    // Both points share the same y, so the shading runs purely sideways: dark at the two ends and
    // fading out within the outer 12 percent of the length.
    juce::ColourGradient ends(juce::Colours::black.withAlpha(0.35f), bar.getX(), 0.0f,
                              juce::Colours::black.withAlpha(0.35f), bar.getRight(), 0.0f, false);
    ends.addColour(0.12, juce::Colours::transparentBlack);
    ends.addColour(0.88, juce::Colours::transparentBlack);
    g.setGradientFill(ends);
    g.fillRoundedRectangle(bar, corner);

    // withHeight keeps the top edge, so the highlight stays in the upper part of the bar: about
    // 9.4 pixels high on a 26 pixel bar.
    const auto gloss = bar.reduced(corner * 0.6f, bar.getHeight() * 0.12f).withHeight(bar.getHeight() * 0.36f);
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.38f), gloss.getX(), gloss.getY(),
                                           juce::Colours::white.withAlpha(0.0f), gloss.getX(), gloss.getBottom(),
                                           false));
    g.fillRoundedRectangle(gloss, gloss.getHeight() * 0.5f);

    // Drawn last, so the gradients and the highlight do not cover the edge.
    g.setColour(colour.darker(0.9f).withAlpha(0.8f));
    g.drawRoundedRectangle(bar, corner, 1.0f);
}

} // namespace artwork
