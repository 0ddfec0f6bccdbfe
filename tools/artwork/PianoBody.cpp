/*
 * Paints an instrument's case from its design colours and the positions in its geometry. drawBody
 * is the way in and fixes the layer order: an upright case first where the shape has one, then
 * lid, front, nameplate, key cavity, rail and side light, and last the details of the shape. The
 * helpers keep no state between calls, but they rely on that order because later layers cover
 * parts of earlier ones. Outline helpers such as lidOutline and uprightCase are called again
 * wherever a layer needs the same edge, so fills, grain and lights stay aligned.
 */
#include "Piano.h"

// The instrument's case: lid, nameboard, key cheeks and front rail, plus each shape's own parts
// (the hood of a suitcase, the grilles of a reed piano, the upright case of a cabinet or grand).
namespace artwork::piano
{
namespace
{
juce::Colour shell(const Design& design)
{
    return juce::Colour(design.shell);
}

juce::Colour trim(const Design& design)
{
    return juce::Colour(design.trim);
}

juce::Path roundedPolygon(std::initializer_list<juce::Point<float>> points, float corner, bool closed)
{
    return polyline(points, closed).createPathWithRoundedCorners(corner);
}

// Pixels by which the front narrows on each side at its bottom edge. Only the reed shape slopes
// inwards. The outline, rail and side light all take the value from here, so they must keep using
// it to stay on the same slanted edge.
float frontInset(const Design& design)
{
    return design.shape == Shape::reed ? 26.0f : 0.0f;
}

// The points run from front left over the back edge to front right. The closed form is for
// filling. The open form leaves out the front edge, so a light drawn along it follows just the
// sides and back.
juce::Path lidOutline(const Design& design, const Geometry& at, bool closed)
{
    return roundedPolygon({ { at.left, at.lidFrontY },
                            { at.left + at.backInset, at.lidBackY },
                            { at.right - at.backInset, at.lidBackY },
                            { at.right, at.lidFrontY } },
                          design.corner, closed);
}

// The front starts on the lid's front line and reaches down to the bottom of the body, behind the
// nameboard and keys that are painted over it. Its corners use about a third of the lid's
// rounding.
juce::Path frontOutline(const Design& design, const Geometry& at)
{
    const auto inset = frontInset(design);
    return roundedPolygon({ { at.left, at.lidFrontY },
                            { at.right, at.lidFrontY },
                            { at.right - inset, at.bodyBottomY },
                            { at.left + inset, at.bodyBottomY } },
                          design.corner * 0.35f, true);
}

void drawLid(juce::Graphics& g, const Design& design, const Geometry& at)
{
    const auto lid = lidOutline(design, at, true);
    const auto top = juce::Colour(design.top);
    fillVertical(g, lid, top.interpolatedWith(amber(), 0.42f), top.darker(0.35f));
    // A soft reflection of the light across the lid's middle.
    juce::ColourGradient sheen(juce::Colours::transparentWhite, at.left, 0.0f, juce::Colours::transparentWhite,
                               at.right, 0.0f, false);
    sheen.addColour(0.5, amber().brighter(0.6f).withAlpha(0.18f));
    g.setGradientFill(sheen);
    g.fillPath(lid);
}

void drawFront(juce::Graphics& g, const Design& design, const Geometry& at)
{
    // The whole front is filled first, and the nameboard then covers its upper part down to
    // keyBackY.
    fillVertical(g, frontOutline(design, at), shell(design), juce::Colour(design.shellShade));
    // The nameboard above the keys, a shade darker, closed by a trim line.
    const juce::Rectangle<float> nameboard(at.left, at.lidFrontY, at.width(), at.keyBackY - at.lidFrontY);
    g.setGradientFill(juce::ColourGradient(shell(design).darker(0.25f), 0.0f, nameboard.getY(),
                                           juce::Colour(design.shellShade), 0.0f, nameboard.getBottom(), false));
    g.fillRect(nameboard);
    g.setColour(trim(design).withAlpha(0.85f));
    // This line ends exactly on keyBackY, where the key cavity begins, so it stays visible when
    // the cavity is painted.
    g.fillRect(nameboard.withY(nameboard.getBottom() - 2.0f).withHeight(2.0f));
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    // A thin dark line along the top edge reads as the shadow of the lid.
    g.fillRect(nameboard.withHeight(1.5f));
}

void drawNameplate(juce::Graphics& g, const Design& design, const Geometry& at)
{
    // The plate takes at most 40% of the nameboard's height and never more than 12 pixels. A
    // nameboard 20 pixels high gets an 8 pixel plate, while one of 40 would allow 16 and is held
    // to 12.
    const auto height = juce::jmin(12.0f, (at.keyBackY - at.lidFrontY) * 0.4f);
    const auto plate =
        juce::Rectangle<float>(86.0f, height).withCentre({ at.centreX(), (at.lidFrontY + at.keyBackY) * 0.5f });
    juce::Path path;
    path.addRoundedRectangle(plate, height * 0.3f);
    fillChrome(g, path, trim(design));
}

void drawCavityAndCheeks(juce::Graphics& g, const Design& design, const Geometry& at)
{
    // The bed reaches from the back of the keys to the bottom of their front faces. Its near-black
    // fill is what shows through the gaps between the keys, so drawKeys has to run after drawBody
    // or this fill would hide them.
    const juce::Rectangle<float> bed(at.left, at.keyBackY, at.width(), at.keyFaceY - at.keyBackY);
    g.setColour(juce::Colour(0xFF050505));
    g.fillRect(bed.reduced(at.cheek, 0.0f));
    // The two cheeks fill the strips left free at the ends of the bed. drawKeys insets its own bed
    // by the same cheek width, so keys and cheeks meet without overlapping.
    for (auto x : { at.left, at.right - at.cheek })
    {
        const juce::Rectangle<float> cheek(x, bed.getY(), at.cheek, bed.getHeight());
        g.setGradientFill(juce::ColourGradient(juce::Colour(design.top).interpolatedWith(amber(), 0.3f), 0.0f,
                                               cheek.getY(), shell(design).darker(0.4f), 0.0f, cheek.getBottom(),
                                               false));
        g.fillRect(cheek);
    }
}

void drawRail(juce::Graphics& g, const Design& design, const Geometry& at)
{
    g.setColour(trim(design).withAlpha(0.45f));
    // The start moves in by 0.2 of the inset and the width shrinks by 0.4 of it, which keeps the
    // line centred while it follows the slope part of the way. With the reed's 26 pixels that is
    // 5.2 on each side.
    g.fillRect(juce::Rectangle<float>(at.left + frontInset(design) * 0.2f, at.keyFaceY, at.width(), 1.5f)
                   .withWidth(at.width() - frontInset(design) * 0.4f));
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    // The shadow lies on the bottom edge, so it takes the full inset on both sides.
    g.fillRect(
        juce::Rectangle<float>(at.left, at.bodyBottomY - 2.0f, at.width(), 2.0f).reduced(frontInset(design), 0.0f));
}

void drawSideLight(juce::Graphics& g, const Design& design, const Geometry& at)
{
    const auto inset = frontInset(design);
    // The sign mirrors one set of sums: subtracting side * 1.0f moves the left edge right and the
    // right edge left, so both lines lie one pixel inside the case.
    for (auto side : { -1.0f, 1.0f })
    {
        const auto x = side < 0.0f ? at.left : at.right;
        juce::Path edge;
        edge.startNewSubPath(x - side * 1.0f, at.lidFrontY);
        // The line stops a little above the bottom so that it ends before the rounded corner
        // instead of sticking out past it.
        edge.lineTo(x - side * (inset + 1.0f), at.bodyBottomY - design.corner * 0.3f);
        g.setGradientFill(juce::ColourGradient(amber().withAlpha(0.85f), 0.0f, at.lidFrontY, amber().withAlpha(0.05f),
                                               0.0f, at.bodyBottomY, false));
        g.strokePath(edge, juce::PathStrokeType(2.0f));
    }
}

// Draws knobs from left to right starting at the centre given in first, spacing pixels apart. Each
// has a shadow two pixels lower and a pointer straight up, drawn in that order so the cap covers
// most of the shadow. A count of zero draws nothing.
void drawKnobRow(juce::Graphics& g, juce::Point<float> first, int count, float spacing, float radius,
                 juce::Colour metal)
{
    for (int knob = 0; knob < count; ++knob)
    {
        const auto centre = first.translated(spacing * static_cast<float>(knob), 0.0f);
        juce::Path cap;
        cap.addEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre));
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        g.fillEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre.translated(0, 2)));
        fillChrome(g, cap, metal);
        g.setColour(juce::Colours::white.withAlpha(0.8f));
        g.drawLine(centre.x, centre.y, centre.x, centre.y - radius * 0.8f, 1.5f);
    }
}

void drawGrille(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour frame)
{
    g.setColour(frame.darker(0.6f));
    g.fillRoundedRectangle(area, area.getHeight() * 0.45f);
    g.setColour(juce::Colour(0xFF0A0A0A));
    // Slots 2.5 pixels high repeat every 5 pixels, and the limits keep them clear of the frame. A
    // grille 26 high gets slots at 4, 9, 14 and 19, the last ending at 21.5. The side inset grows
    // with the height, to stay clear of the strongly rounded ends.
    for (float y = area.getY() + 4.0f; y < area.getBottom() - 3.0f; y += 5.0f)
        g.fillRoundedRectangle(area.reduced(area.getHeight() * 0.35f, 0.0f).withY(y).withHeight(2.5f), 1.2f);
}

// A small dark display with a line of amber segments.
void drawDisplay(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour(juce::Colour(0xFF0C0C0C));
    g.fillRoundedRectangle(area, 3.0f);
    const auto glass = area.reduced(6.0f, 7.0f);
    g.setColour(amber().withAlpha(0.18f));
    g.fillRect(glass.expanded(2.0f));
    constexpr int segments = 9;
    // Each segment fills 70% of its step and the rest is gap. For a display 96 wide the glass is
    // 84, a step is about 9.3 and a segment about 6.5.
    const auto step = glass.getWidth() / segments;
    for (int segment = 0; segment < segments; ++segment)
    {
        // The middle one of the nine segments is dimmed, which splits the row into two groups of
        // four.
        g.setColour(amber().brighter(0.5f).withAlpha(segment == 4 ? 0.35f : 0.95f));
        g.fillRect(glass.withX(glass.getX() + static_cast<float>(segment) * step).withWidth(step * 0.7f));
    }
}

void drawWoodGrain(juce::Graphics& g, const juce::Path& area, juce::Colour wood)
{
    // The clip holds the grain inside the given outline, and the saved state lifts it again on
    // return so later layers are not cut off.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(area);
    // The fixed seed gives the same grain on every run, so repeated renders match. Both panels of
    // a cabinet also start from the same sequence.
    juce::Random random(7);
    const auto box = area.getBounds();
    for (float y = box.getY(); y < box.getBottom(); y += 3.0f)
    {
        juce::Path grain;
        grain.startNewSubPath(box.getX(), y);
        // Both ends of a line stay at y while its two control points stray by up to 2 pixels
        // either way, which bends the line gently.
        grain.cubicTo(box.getX() + box.getWidth() * 0.3f, y + random.nextFloat() * 4.0f - 2.0f,
                      box.getX() + box.getWidth() * 0.7f, y + random.nextFloat() * 4.0f - 2.0f, box.getRight(), y);
        g.setColour(wood.darker(0.8f).withAlpha(0.10f + random.nextFloat() * 0.12f));
        g.strokePath(grain, juce::PathStrokeType(0.8f + random.nextFloat()));
    }
}

// Outline of the part that rises behind the lid, ending at the lid's back edge. A grand gets a
// curved raised lid, and other shapes get a rounded box from the crown down. Cloth and side panels
// are placed from its bounds, so a change here moves them too.
juce::Path uprightCase(const Design& design, const Geometry& at)
{
    const auto top = at.crownY;
    const auto inset = at.cheek * 0.6f;
    juce::Path path;
    if (design.shape == Shape::grand)
    {
        path.startNewSubPath(at.left + inset, at.lidBackY);
        path.lineTo(at.left + inset, at.lidBackY - 90.0f);
        // The crown height serves here only to place the control points. The curve itself runs
        // from 90 pixels above the lid's back edge on the left to 120 above it on the right.
        path.cubicTo(at.left + inset + 60.0f, top - 10.0f, at.right - inset - 260.0f, top, at.right - inset,
                     at.lidBackY - 120.0f);
        path.lineTo(at.right - inset, at.lidBackY);
        path.closeSubPath();
        return path;
    }
    path.addRoundedRectangle(at.left + inset, top, at.width() - inset * 2.0f, at.lidBackY - top, 6.0f);
    return path;
}

void drawUprightCase(juce::Graphics& g, const Design& design, const Geometry& at)
{
    const auto path = uprightCase(design, at);
    const auto box = path.getBounds();
    fillVertical(g, path, juce::Colour(design.top).interpolatedWith(amber(), 0.25f), juce::Colour(design.shellShade));
    juce::ColourGradient gloss(juce::Colours::white.withAlpha(0.0f), box.getX(), box.getY(),
                               juce::Colours::white.withAlpha(0.0f), box.getRight(), box.getBottom(), false);
    // The transparent stops at 0.42 and 0.58 squeeze the amber into a narrow diagonal band.
    // Without them it would spread from corner to corner.
    gloss.addColour(0.42, juce::Colours::white.withAlpha(0.0f));
    gloss.addColour(0.5, amber().brighter(0.5f).withAlpha(0.16f));
    gloss.addColour(0.58, juce::Colours::white.withAlpha(0.0f));
    g.setGradientFill(gloss);
    g.fillPath(path);
    juce::Path rim;
    rim.addPath(path);
    rimLight(g, rim, 1.0f);
    g.setColour(trim(design).withAlpha(0.7f));
    g.strokePath(path, juce::PathStrokeType(1.5f));
}

void drawCabinetCloth(juce::Graphics& g, const Design& design, const Geometry& at)
{
    // The margins leave a wooden frame around the cloth, 44 pixels at the sides and 34 above and
    // below.
    const auto cloth = uprightCase(design, at).getBounds().reduced(44.0f, 34.0f);
    g.setColour(juce::Colour(0xFF2A221A));
    g.fillRoundedRectangle(cloth, 4.0f);
    for (float y = cloth.getY() + 2.0f; y < cloth.getBottom(); y += 3.0f)
    {
        g.setColour(juce::Colours::black.withAlpha(0.22f));
        g.fillRect(cloth.withY(y).withHeight(1.0f));
    }
    // The cones sit at 27% and 73% of the width, so they are symmetrical about the middle.
    for (auto x : { cloth.getX() + cloth.getWidth() * 0.27f, cloth.getX() + cloth.getWidth() * 0.73f })
    {
        const auto cone = juce::Rectangle<float>(110.0f, 110.0f).withCentre({ x, cloth.getCentreY() });
        // The radial gradient ends 55 pixels from the centre, which is the radius of the 110 pixel
        // circle, so the shadow fades out at its edge without a visible rim.
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.45f), cone.getCentre(),
                                               juce::Colours::transparentBlack, cone.getCentre().translated(55, 0),
                                               true));
        g.fillEllipse(cone);
    }
    g.setColour(trim(design).withAlpha(0.8f));
    g.drawRoundedRectangle(cloth, 4.0f, 2.0f);
}

void drawMusicStand(juce::Graphics& g, const Design& design, const Geometry& at)
{
    // The stand is a trapezoid, 46% of the instrument wide at its base and slightly narrower at
    // the top. Its foot reaches 6 pixels over the lid, so it must be drawn after the lid.
    const auto width = at.width() * 0.46f;
    juce::Path stand = roundedPolygon({ { at.centreX() - width * 0.5f, at.lidBackY + 6.0f },
                                        { at.centreX() - width * 0.47f, at.lidBackY - 96.0f },
                                        { at.centreX() + width * 0.47f, at.lidBackY - 96.0f },
                                        { at.centreX() + width * 0.5f, at.lidBackY + 6.0f } },
                                      4.0f, true);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillPath(stand);
    g.setColour(trim(design).withAlpha(0.75f));
    g.strokePath(stand, juce::PathStrokeType(1.5f));
}

void drawSidePanels(juce::Graphics& g, const Design& design, const Geometry& at)
{
    const auto top = uprightCase(design, at).getBounds().getY() - 8.0f;
    // The offsets are mirrored for panels 30 pixels wide: each reaches 16 pixels outside the case
    // and 14 inside. Because the panels are drawn last, they cover the ends of the lid, front and
    // cheeks.
    for (auto x : { at.left - 16.0f, at.right - 14.0f })
    {
        juce::Path panel;
        panel.addRoundedRectangle(x, top, 30.0f, at.floorY - top, 4.0f);
        fillVertical(g, panel, juce::Colour(design.top).interpolatedWith(amber(), 0.35f),
                     juce::Colour(design.shellShade));
        drawWoodGrain(g, panel, shell(design));
        juce::Path edge;
        // The light lies one pixel inside the panel's outer edge, on the left for the left panel
        // and on the right for the other.
        edge.startNewSubPath(x + (x < at.centreX() ? 1.0f : 29.0f), top + 4.0f);
        edge.lineTo(x + (x < at.centreX() ? 1.0f : 29.0f), at.floorY - 4.0f);
        g.setGradientFill(juce::ColourGradient(amber(), 0.0f, top, amber().withAlpha(0.1f), 0.0f, at.floorY, false));
        g.strokePath(edge, juce::PathStrokeType(2.0f));
    }
}

void drawShapeDetails(juce::Graphics& g, const Design& design, const Geometry& at)
{
    // Middle of the front rail below the keys, where the suitcase, stage and reed shapes place
    // their controls.
    const auto railMid = (at.keyFaceY + at.bodyBottomY) * 0.5f;
    switch (design.shape)
    {
    case Shape::suitcase:
        g.setColour(trim(design).withAlpha(0.9f));
        g.fillRect(juce::Rectangle<float>(at.left + 6.0f, at.lidFrontY - 3.0f, at.width() - 12.0f, 3.0f));
        drawKnobRow(g, { at.left + 44.0f, railMid }, 2, 26.0f, 7.0f, trim(design));
        break;
    case Shape::stage:
        drawKnobRow(g, { at.left + 40.0f, railMid }, 2, 24.0f, 6.0f, trim(design));
        break;
    case Shape::reed:
        drawGrille(g, juce::Rectangle<float>(140.0f, 26.0f).withCentre({ at.left + 120.0f, railMid }), shell(design));
        drawGrille(g, juce::Rectangle<float>(140.0f, 26.0f).withCentre({ at.right - 120.0f, railMid }), shell(design));
        g.setColour(amber().brighter(0.6f));
        g.fillEllipse(juce::Rectangle<float>(7.0f, 7.0f).withCentre({ at.centreX(), railMid }));
        break;
    case Shape::compact:
        // The grain covers the whole lid, so it has to come before the knobs that stand on it.
        drawWoodGrain(g, lidOutline(design, at, true), shell(design));
        drawKnobRow(g, { at.left + 60.0f, (at.lidBackY + at.lidFrontY) * 0.5f }, 3, 22.0f, 5.5f,
                    juce::Colour(0xFF303030));
        break;
    case Shape::cabinet:
        drawSidePanels(g, design, at);
        break;
    case Shape::slab:
        drawKnobRow(g, { at.left + 50.0f, (at.lidBackY + at.lidFrontY) * 0.5f }, 8, 30.0f, 6.5f,
                    juce::Colour(0xFF2E2E2E));
        // The first and fourth of the six lamps are bright and the others dim. Their centres run
        // from 200 to 70 pixels left of the right edge.
        for (int led = 0; led < 6; ++led)
        {
            g.setColour(led % 3 == 0 ? amber().brighter(0.8f) : amber().withAlpha(0.35f));
            g.fillEllipse(juce::Rectangle<float>(5.0f, 5.0f)
                              .withCentre({ at.right - 200.0f + static_cast<float>(led) * 26.0f,
                                            (at.lidBackY + at.lidFrontY) * 0.5f }));
        }
        drawDisplay(g, juce::Rectangle<float>(96.0f, 24.0f)
                           .withCentre({ at.centreX() + 40.0f, (at.lidBackY + at.lidFrontY) * 0.5f }));
        break;
    case Shape::grand:
        drawMusicStand(g, design, at);
        break;
    }
}
} // namespace

void drawBody(juce::Graphics& g, const Design& design, const Geometry& geometry)
{
    const bool upright = design.shape == Shape::cabinet || design.shape == Shape::grand;
    if (upright)
        drawUprightCase(g, design, geometry);
    if (design.shape == Shape::cabinet)
        drawCabinetCloth(g, design, geometry);
    drawLid(g, design, geometry);
    // Upright shapes already got their rim light on the tall case, so only the others are lit
    // along the lid.
    if (!upright)
        rimLight(g, lidOutline(design, geometry, false), 1.0f);
    drawFront(g, design, geometry);
    drawNameplate(g, design, geometry);
    drawCavityAndCheeks(g, design, geometry);
    drawRail(g, design, geometry);
    drawSideLight(g, design, geometry);
    drawShapeDetails(g, design, geometry);
}

} // namespace artwork::piano
