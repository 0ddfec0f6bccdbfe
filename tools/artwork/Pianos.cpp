/*
 * Paints one instrument picture in back-to-front layers on a fixed-size canvas. A row of the
 * design table goes through layOut, which turns its sizes into absolute edges, and the drawing
 * functions take their positions from that geometry, so the layers line up. Nothing drawn is
 * remembered between calls: the layers meet only in the pixels, which makes their order
 * significant. The fill and rim helpers derive their gradients from the bounds of the path they
 * are given, so they follow the part wherever the layout puts it.
 */
#include "Piano.h"

// The seven instrument pictures: the design table, the layout it implies and the light around it.
namespace artwork::piano
{
namespace
{
// In canvas pixels with y growing downwards; shared by all designs, so the instruments stand on
// the same line whatever their body height.
constexpr float floorLine = 1010.0f;
constexpr float keyFaceHeight = 8.0f;

// clang-format off
constexpr Design designs[pianoCount] = {
    // shape            stand                 keys low  width  bottom  lid  face  keys rail taper corner shell       shade       top         trim
    { Shape::suitcase,  Stand::speakerCabinet, 73, 28, 700.0f, 640.0f, 70.0f, 34.0f, 62.0f, 44.0f, 0.035f, 26.0f, 0xFF202022, 0xFF0C0C0D, 0xFF2C2C2F, 0xFFBFC3C7 },
    { Shape::stage,     Stand::splayedLegs,    88, 21, 760.0f, 690.0f, 58.0f, 30.0f, 60.0f, 36.0f, 0.020f,  8.0f, 0xFF161617, 0xFF070708, 0xFF1F1F21, 0xFFD6D9DC },
    { Shape::reed,      Stand::taperedLegs,    64, 33, 640.0f, 690.0f, 92.0f, 26.0f, 60.0f, 52.0f, 0.110f, 48.0f, 0xFFA8402E, 0xFF4A150E, 0xFFB8503A, 0xFFE2D6C2 },
    { Shape::compact,   Stand::crossStand,     61, 36, 620.0f, 700.0f, 46.0f, 18.0f, 58.0f, 26.0f, 0.015f,  6.0f, 0xFF8A5530, 0xFF3E2210, 0xFF9A6238, 0xFF2A1A10 },
    { Shape::cabinet,   Stand::sidePanels,     64, 33, 660.0f, 720.0f, 40.0f, 26.0f, 60.0f, 40.0f, 0.000f,  4.0f, 0xFF5C3A22, 0xFF22140A, 0xFF6E4628, 0xFFC8A466 },
    { Shape::slab,      Stand::columns,        76, 28, 740.0f, 660.0f, 64.0f, 14.0f, 60.0f, 22.0f, 0.012f,  5.0f, 0xFFC0281E, 0xFF4E0C08, 0xFFCC3328, 0xFF1C1C1C },
    { Shape::grand,     Stand::lyre,           73, 28, 720.0f, 660.0f, 44.0f, 30.0f, 62.0f, 40.0f, 0.000f, 10.0f, 0xFF141416, 0xFF050506, 0xFF1C1C1F, 0xFFC9A25A },
};
// clang-format on

// Height of the case that stands behind the keys of a cabinet or an electric grand.
float uprightHeight(Shape shape)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a Shape is added. Zero puts crownY on lidBackY, meaning nothing rises behind the lid.
    switch (shape)
    {
    case Shape::cabinet:
        return 250.0f;
    case Shape::grand:
        return 200.0f;
    case Shape::suitcase:
    case Shape::stage:
    case Shape::reed:
    case Shape::compact:
    case Shape::slab:
        break;
    }
    return 0.0f;
}

// A gradient drawn through a transform: a radial gradient squeezed into an ellipse.
juce::FillType transformed(const juce::ColourGradient& gradient, juce::AffineTransform transform)
{
    // The transform moves only the colours; the area painted is still the shape passed to the
    // later fill call.
    juce::FillType fill(gradient);
    fill.transform = transform;
    return fill;
}

// Each layer covers the ones before it: the floor light must follow the backdrop, whose floor is
// opaque, and the vignette comes last so that it darkens the instrument as well as the room.
void drawPicture(juce::Graphics& g, const Design& design)
{
    const auto canvas = juce::Rectangle<float>(0.0f, 0.0f, pianoWidth, pianoHeight);
    const auto geometry = layOut(design);
    drawBackdrop(g, canvas, geometry);
    drawFloorLight(g, geometry);
    drawStand(g, design, geometry);
    drawBody(g, design, geometry);
    drawKeys(g, design, geometry);
    drawVignette(g, canvas);
}
} // namespace

const Design& design(int index)
{
    // Out-of-range indices are clamped, not rejected: -1 gives the first row. The reference points
    // into the constant table, so it stays valid.
    return designs[juce::jlimit(0, pianoCount - 1, index)];
}

// Works upwards from the bottom of the body, so each height is subtracted from the line below it.
// The suitcase row starts at 640: key face 596, key front 588, key back 526, lid front 492, lid
// back 422. Its crown is also 422, while the grand's lid back at 476 gives a crown at 276.
Geometry layOut(const Design& design)
{
    Geometry geometry;
    geometry.left = (pianoWidth - design.width) * 0.5f;
    geometry.right = geometry.left + design.width;
    geometry.backInset = design.width * design.backTaper;
    geometry.bodyBottomY = design.bodyBottom;
    geometry.keyFaceY = design.bodyBottom - design.rail;
    geometry.keyFrontY = geometry.keyFaceY - keyFaceHeight;
    geometry.keyBackY = geometry.keyFrontY - design.keyDepth;
    geometry.lidFrontY = geometry.keyBackY - design.lidFace;
    geometry.lidBackY = geometry.lidFrontY - design.lidDepth;
    geometry.crownY = geometry.lidBackY - uprightHeight(design.shape);
    geometry.floorY = floorLine;
    // The minimum of 18 takes over below a width of 562.5; a 700 wide body gets 22.4.
    geometry.cheek = juce::jmax(18.0f, design.width * 0.032f);
    return geometry;
}

juce::Colour amber()
{
    return juce::Colour(palette::accent);
}

void fillVertical(juce::Graphics& g, const juce::Path& path, juce::Colour top, juce::Colour bottom)
{
    const auto box = path.getBounds();
    g.setGradientFill(juce::ColourGradient(top, 0.0f, box.getY(), bottom, 0.0f, box.getBottom(), false));
    g.fillPath(path);
}

void fillChrome(juce::Graphics& g, const juce::Path& path, juce::Colour base, float shine)
{
    // Across the narrow side of the part: tall parts catch the light on their right edge, long
    // ones on their top edge.
    const auto box = path.getBounds();
    const bool tall = box.getHeight() > box.getWidth();
    // A shine of 0 leaves the highlight at the base colour and 1 makes it white.
    const auto highlight = base.interpolatedWith(juce::Colours::white, shine);
    if (tall)
    {
        // Stops are fractions of the width: on a part 20 wide, the highlight lies 9 pixels from
        // the left edge and the amber reflection 17.6, before the right edge falls dark again.
        juce::ColourGradient chrome(base.darker(1.4f), box.getX(), 0.0f, base.darker(1.2f), box.getRight(), 0.0f,
                                    false);
        chrome.addColour(0.30, base);
        chrome.addColour(0.45, highlight);
        chrome.addColour(0.62, base.darker(0.8f));
        chrome.addColour(0.88, amber().withMultipliedBrightness(0.9f));
        g.setGradientFill(chrome);
    }
    else
    {
        juce::ColourGradient chrome(amber().withMultipliedBrightness(0.9f), 0.0f, box.getY(), base.darker(1.4f), 0.0f,
                                    box.getBottom(), false);
        chrome.addColour(0.18, highlight);
        chrome.addColour(0.50, base);
        g.setGradientFill(chrome);
    }
    g.fillPath(path);
}

void rimLight(juce::Graphics& g, const juce::Path& edge, float strength)
{
    const auto box = edge.getBounds();
    // The glow peaks halfway along the edge and drops to a quarter at both ends. At strength 1 the
    // narrow stroke goes from 0.2375 to 0.95; the clamp keeps the peak a valid alpha when strength
    // exceeds about 1.05.
    auto glow = [&box](float alpha) {
        juce::ColourGradient gradient(amber().withAlpha(alpha * 0.25f), box.getX(), 0.0f,
                                      amber().withAlpha(alpha * 0.25f), box.getRight(), 0.0f, false);
        gradient.addColour(0.5, amber().brighter(0.4f).withAlpha(juce::jmin(1.0f, alpha)));
        return gradient;
    };
    const juce::PathStrokeType wide(16.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType narrow(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The wide, faint stroke goes first so the thin bright one sits on top of it as the core of
    // the glow.
    g.setGradientFill(glow(0.22f * strength));
    g.strokePath(edge, wide);
    g.setGradientFill(glow(0.95f * strength));
    g.strokePath(edge, narrow);
}

void drawBackdrop(juce::Graphics& g, juce::Rectangle<float> canvas, const Geometry& geometry)
{
    g.fillAll(juce::Colour(0xFF0E0D0C));
    // The light sits 20 pixels below the crown, so the instrument drawn later stands in front of
    // its centre.
    const juce::Point<float> source(geometry.centreX(), geometry.crownY + 20.0f);

    juce::ColourGradient halo(juce::Colour(0xFFF2B45A), source, juce::Colours::transparentBlack,
                              source.translated(620.0f, 0.0f), true);
    halo.addColour(0.10, amber().withAlpha(0.92f));
    halo.addColour(0.30, juce::Colour(0xFF7A4706).withAlpha(0.55f));
    halo.addColour(0.60, juce::Colour(0xFF2E1B04).withAlpha(0.28f));
    // The squeeze is about the source, which therefore stays put while the 620 radius becomes 775
    // across and 558 up and down.
    g.setFillType(transformed(halo, juce::AffineTransform::scale(1.25f, 0.9f, source.x, source.y)));
    g.fillRect(canvas);

    // Faint beams fanning up from behind the instrument.
    for (int beam = 0; beam < 9; ++beam)
    {
        // Angles run clockwise from straight up, from -64 to 64 degrees, with beam 4 vertical.
        // Spread is a half-angle, so even beams are 6 degrees wide and odd ones 3.2.
        const auto angle = juce::degreesToRadians(-64.0f + static_cast<float>(beam) * 16.0f);
        const auto spread = juce::degreesToRadians(beam % 2 == 0 ? 3.0f : 1.6f);
        juce::Path wedge;
        wedge.addTriangle(source, source.getPointOnCircumference(900.0f, angle - spread),
                          source.getPointOnCircumference(900.0f, angle + spread));
        // The light fades out at 700, well inside the 900 long wedge, so the wedge's cut end never
        // shows.
        g.setGradientFill(juce::ColourGradient(amber().withAlpha(0.07f), source, juce::Colours::transparentBlack,
                                               source.translated(0.0f, -700.0f), true));
        g.fillPath(wedge);
    }

    // Painted after the halo and beams to cover whatever they spill below the floor line.
    const auto floor = canvas.withTop(geometry.floorY);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF19130C), 0.0f, floor.getY(), juce::Colour(0xFF070707), 0.0f,
                                           floor.getBottom(), false));
    g.fillRect(floor);
    juce::ColourGradient line(amber().withAlpha(0.0f), floor.getX(), 0.0f, amber().withAlpha(0.0f), floor.getRight(),
                              0.0f, false);
    line.addColour(0.5, amber().withAlpha(0.55f));
    g.setGradientFill(line);
    g.fillRect(floor.withHeight(1.5f));
}

void drawFloorLight(juce::Graphics& g, const Geometry& geometry)
{
    const auto centre = juce::Point<float>(geometry.centreX(), geometry.floorY + 6.0f);
    juce::ColourGradient pool(amber().withAlpha(0.38f), centre, amber().withAlpha(0.0f),
                              centre.translated(geometry.width() * 0.75f, 0.0f), true);
    // Flattens the circle into a pool lying on the floor: a width of 700 gives a radius of 525
    // across and 63 in depth. The fill starts at the floor line, which cuts off the part that
    // would climb the wall.
    g.setFillType(transformed(pool, juce::AffineTransform::scale(1.0f, 0.12f, centre.x, centre.y)));
    g.fillRect(juce::Rectangle<float>(0.0f, geometry.floorY, pianoWidth, 140.0f));

    juce::ColourGradient shadow(juce::Colours::black.withAlpha(0.75f), centre, juce::Colours::black.withAlpha(0.0f),
                                centre.translated(geometry.width() * 0.55f, 0.0f), true);
    // Smaller and flatter than the pool and drawn over it, leaving a lit fringe around the shadow.
    // At a width of 700 it reaches about 21 above the floor line and 33 below, inside the filled
    // band.
    g.setFillType(transformed(shadow, juce::AffineTransform::scale(1.0f, 0.07f, centre.x, centre.y)));
    g.fillRect(juce::Rectangle<float>(0.0f, geometry.floorY - 30.0f, pianoWidth, 80.0f));
}

void drawVignette(juce::Graphics& g, juce::Rectangle<float> canvas)
{
    const auto centre = canvas.getCentre().translated(0.0f, 40.0f);
    juce::ColourGradient vignette(juce::Colours::transparentBlack, centre, juce::Colours::black.withAlpha(0.8f),
                                  centre.translated(canvas.getWidth() * 0.95f, 0.0f), true);
    // Keeps the inner half of the radius clear. At the height of the centre, the canvas sides lie
    // about 0.73 of the way out and get roughly 0.37 black.
    vignette.addColour(0.5, juce::Colours::transparentBlack);
    g.setFillType(transformed(vignette, juce::AffineTransform::scale(0.72f, 1.0f, centre.x, centre.y)));
    g.fillRect(canvas);

    // Darker top so the preset name above the picture stays legible.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.55f), 0.0f, 0.0f,
                                           juce::Colours::transparentBlack, 0.0f, canvas.getHeight() * 0.22f, false));
    // The band ends exactly where its gradient reaches zero, so no seam shows.
    g.fillRect(canvas.withHeight(canvas.getHeight() * 0.22f));
}

} // namespace artwork::piano

namespace artwork
{

juce::Image makePianoPicture(int index)
{
    // The format has no alpha channel; the backdrop fills the whole canvas before anything
    // translucent is blended in.
    juce::Image picture(juce::Image::RGB, pianoWidth, pianoHeight, true);
    juce::Graphics g(picture);
    piano::drawPicture(g, piano::design(index));
    return picture;
}

} // namespace artwork
