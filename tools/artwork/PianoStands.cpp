/*
 * Paints the support between the bottom of the body and the floor, picking one drawer by the
 * design's stand. The drawers take their heights from bodyBottomY and floorY and their sideways
 * positions from the body's edges or centre, so a stand follows its instrument when the layout
 * moves. They build on shared helpers for four-sided shapes, legs and pedals. Within a drawer the
 * order of calls is the depth: what is drawn later lies in front.
 */
#include "Piano.h"

// What each instrument stands on: a speaker cabinet, tubular or tapered legs, a cross stand,
// a cabinet's kick board, two columns, or a grand's legs and pedal lyre.
namespace artwork::piano
{
namespace
{
// The points must go round the outline in order, since swapping two neighbours would make the
// sides cross.
juce::Path quad(juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Point<float> d)
{
    return polyline({ a, b, c, d }, true);
}

// A leg from top centre to foot centre, its width tapering from top to foot.
void drawLeg(juce::Graphics& g, juce::Point<float> top, juce::Point<float> foot, float topWidth, float footWidth,
             juce::Colour metal, float shine = 0.35f)
{
    // Half of each width goes to either side of its centre point, so the top and foot may be
    // offset sideways to slant the leg.
    const auto leg = quad(top.translated(-topWidth * 0.5f, 0.0f), top.translated(topWidth * 0.5f, 0.0f),
                          foot.translated(footWidth * 0.5f, 0.0f), foot.translated(-footWidth * 0.5f, 0.0f));
    fillChrome(g, leg, metal, shine);
    g.setColour(juce::Colour(0xFF0A0A0A));
    // The dark rubber foot is 1.6 times as wide as the leg's end and reaches from 7 pixels above
    // the foot point to 1 below it, hiding the cut end of the leg.
    g.fillRoundedRectangle(juce::Rectangle<float>(footWidth * 1.6f, 8.0f).withCentre(foot.translated(0.0f, -3.0f)),
                           3.0f);
}

// A sustain pedal on the floor; a loose pedal has a cable up to the instrument.
void drawPedal(juce::Graphics& g, const Geometry& at, float x, juce::Colour metal, bool cabled)
{
    const auto y = at.floorY;
    // A trapezoid seen from the front, 56 pixels wide on the floor and 44 at its top edge.
    const auto pedal =
        quad({ x - 28.0f, y - 3.0f }, { x + 28.0f, y - 3.0f }, { x + 22.0f, y - 26.0f }, { x - 22.0f, y - 26.0f });
    fillVertical(g, pedal, juce::Colour(0xFF3A3A3A), juce::Colour(0xFF101010));
    g.setColour(metal.withAlpha(0.9f));
    g.fillRect(juce::Rectangle<float>(x - 21.0f, y - 26.0f, 42.0f, 3.0f));
    // The last two points repeat the first two in reverse, so the shape collapses to a line and
    // only the pedal's top edge is lit.
    rimLight(
        g, quad({ x - 22.0f, y - 26.0f }, { x + 22.0f, y - 26.0f }, { x + 22.0f, y - 26.0f }, { x - 22.0f, y - 26.0f }),
        0.6f);
    if (!cabled)
        return;
    juce::Path cable;
    cable.startNewSubPath(x + 22.0f, y - 10.0f);
    // The cable leaves the pedal's right side near the floor and ends at the bottom of the body,
    // 70 pixels to the right of the pedal's centre.
    cable.cubicTo(x + 80.0f, y - 6.0f, x + 60.0f, at.bodyBottomY + 60.0f, x + 70.0f, at.bodyBottomY);
    g.setColour(juce::Colour(0xFF101010));
    g.strokePath(cable, juce::PathStrokeType(3.0f));
}

void drawSpeakerCabinet(juce::Graphics& g, const Design& design, const Geometry& at)
{
    // The box stops 22 pixels above the floor, and the two short legs drawn below fill that space.
    const juce::Rectangle<float> box(at.left + 8.0f, at.bodyBottomY, at.width() - 16.0f,
                                     at.floorY - at.bodyBottomY - 22.0f);
    juce::Path cabinet;
    cabinet.addRoundedRectangle(box, 14.0f);
    fillVertical(g, cabinet, juce::Colour(design.top).interpolatedWith(amber(), 0.12f),
                 juce::Colour(design.shellShade));
    const auto cloth = box.reduced(34.0f, 30.0f);
    g.setColour(juce::Colour(0xFF2B2621));
    g.fillRoundedRectangle(cloth, 6.0f);
    for (float y = cloth.getY() + 1.0f; y < cloth.getBottom(); y += 3.0f)
    {
        g.setColour(juce::Colours::black.withAlpha(0.25f));
        g.fillRect(cloth.withY(y).withHeight(1.0f));
    }
    for (int cone = 0; cone < 4; ++cone)
    {
        // The four centres lie at 14%, 38%, 62% and 86% of the cloth, which leaves equal margins
        // at both ends.
        const auto centre = juce::Point<float>(
            cloth.getX() + cloth.getWidth() * (0.14f + static_cast<float>(cone) * 0.24f), cloth.getCentreY());
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.5f), centre,
                                               juce::Colours::transparentBlack,
                                               centre.translated(cloth.getHeight() * 0.42f, 0.0f), true));
        g.fillEllipse(juce::Rectangle<float>(cloth.getHeight() * 0.84f, cloth.getHeight() * 0.84f).withCentre(centre));
    }
    g.setColour(juce::Colour(design.trim).withAlpha(0.6f));
    g.drawRoundedRectangle(cloth, 6.0f, 1.5f);
    for (auto corner : { box.getTopLeft(), box.getTopRight(), box.getBottomLeft(), box.getBottomRight() })
    {
        juce::Path guard;
        // Each guard is centred on a corner and then pushed back inside the box. At the top left
        // that moves it 13 pixels right and 13 down, so its outer edges line up with the cabinet.
        guard.addRoundedRectangle(juce::Rectangle<float>(26.0f, 26.0f).withCentre(corner).constrainedWithin(box), 6.0f);
        fillChrome(g, guard, juce::Colour(design.trim));
    }
    for (auto x : { box.getX() + 40.0f, box.getRight() - 40.0f })
        drawLeg(g, { x, box.getBottom() }, { x, at.floorY }, 26.0f, 20.0f, juce::Colour(0xFF2A2A2A));
    rimLight(g,
             quad(box.getTopLeft().translated(0, 40), box.getTopLeft(), box.getTopRight(),
                  box.getTopRight().translated(0, 40)),
             0.5f);
}

void drawSplayedLegs(juce::Graphics& g, const Design& design, const Geometry& at)
{
    const juce::Colour metal(design.trim);
    for (auto side : { -1.0f, 1.0f })
    {
        // Subtracting side times a distance from the edge moves towards the middle on both sides,
        // so one set of numbers serves the left and right legs.
        const auto edge = side < 0.0f ? at.left : at.right;
        // The rear leg is drawn first, thinner and darker, and its foot ends 30 pixels above the
        // floor line, which makes it look further away.
        drawLeg(g, { edge - side * 90.0f, at.bodyBottomY }, { edge - side * 80.0f, at.floorY - 30.0f }, 12.0f, 10.0f,
                metal.darker(0.9f));
        // The front leg starts 46 pixels inside the edge and lands 14 inside it, so it splays
        // outwards by 32 pixels.
        drawLeg(g, { edge - side * 46.0f, at.bodyBottomY }, { edge - side * 14.0f, at.floorY }, 16.0f, 12.0f, metal);
    }
    drawPedal(g, at, at.centreX() + 40.0f, metal, true);
}

void drawTaperedLegs(juce::Graphics& g, const Design& design, const Geometry& at)
{
    const juce::Colour metal(design.trim);
    for (auto side : { -1.0f, 1.0f })
    {
        const auto edge = side < 0.0f ? at.left + 26.0f : at.right - 26.0f;
        drawLeg(g, { edge - side * 70.0f, at.bodyBottomY }, { edge - side * 60.0f, at.floorY - 26.0f }, 14.0f, 8.0f,
                metal.darker(1.0f));
        drawLeg(g, { edge - side * 30.0f, at.bodyBottomY }, { edge - side * 8.0f, at.floorY }, 18.0f, 9.0f, metal);
    }
    drawPedal(g, at, at.centreX() - 60.0f, metal, true);
}

void drawCrossStand(juce::Graphics& g, const Design&, const Geometry& at)
{
    const juce::Colour metal(0xFF3A3A3C);
    // The bars begin 24 pixels below the body. The arms drawn at the end are 26 high, so they
    // overlap the bars by 2 pixels and leave no gap.
    const auto top = at.bodyBottomY + 24.0f;
    const auto halfSpan = at.width() * 0.34f;
    const auto cx = at.centreX();
    for (auto side : { -1.0f, 1.0f })
    {
        // Each bar runs from one side at the top to the opposite side at the floor, so the two
        // passes form the cross and the second bar lies in front. A body 800 wide gives a half
        // span of 272.
        const auto bar = quad({ cx + side * halfSpan - 9.0f, top }, { cx + side * halfSpan + 9.0f, top },
                              { cx - side * halfSpan + 9.0f, at.floorY }, { cx - side * halfSpan - 9.0f, at.floorY });
        fillChrome(g, bar, metal);
        g.setColour(juce::Colour(0xFF0A0A0A));
        g.fillRoundedRectangle(
            juce::Rectangle<float>(44.0f, 10.0f).withCentre({ cx - side * halfSpan, at.floorY - 4.0f }), 4.0f);
    }
    // The bars mirror each other, so they cross on the centre line at half height, and the bolt
    // goes there on top of both.
    const auto hub = juce::Point<float>(cx, (top + at.floorY) * 0.5f);
    juce::Path bolt;
    bolt.addEllipse(juce::Rectangle<float>(30.0f, 30.0f).withCentre(hub));
    fillChrome(g, bolt, juce::Colour(0xFF8A8A8A));
    for (auto side : { -1.0f, 1.0f })
    {
        juce::Path arm;
        arm.addRoundedRectangle(juce::Rectangle<float>(cx + side * halfSpan - 40.0f, at.bodyBottomY, 80.0f, 26.0f),
                                5.0f);
        fillChrome(g, arm, metal);
    }
}

void drawKickBoard(juce::Graphics& g, const Design& design, const Geometry& at)
{
    // The 14 pixel inset matches the inner edges of the panels that drawSidePanels in
    // PianoBody.cpp draws for a cabinet, so the board fills the space between them exactly. Change
    // both together.
    const juce::Rectangle<float> board(at.left + 14.0f, at.bodyBottomY, at.width() - 28.0f, at.floorY - at.bodyBottomY);
    g.setGradientFill(juce::ColourGradient(juce::Colour(design.shellShade), 0.0f, board.getY(),
                                           juce::Colour(design.shellShade).darker(0.6f), 0.0f, board.getBottom(),
                                           false));
    g.fillRect(board);
    g.setColour(juce::Colour(design.shell).withAlpha(0.35f));
    g.drawRect(board.reduced(40.0f, 40.0f), 2.0f);
    // The pedal belongs to the board here, so it gets no cable.
    drawPedal(g, at, at.centreX(), juce::Colour(design.trim), false);
}

void drawColumns(juce::Graphics& g, const Design&, const Geometry& at)
{
    const juce::Colour metal(0xFF2C2C2E);
    for (auto fraction : { 0.2f, 0.8f })
    {
        const auto x = at.left + at.width() * fraction;
        juce::Path column;
        // The column ends 14 pixels above the floor, while the foot starts 16 above it. The
        // overlap of 2 pixels hides the join.
        column.addRectangle(x - 17.0f, at.bodyBottomY, 34.0f, at.floorY - at.bodyBottomY - 14.0f);
        fillChrome(g, column, metal);
        juce::Path foot;
        foot.addRoundedRectangle(x - 80.0f, at.floorY - 16.0f, 160.0f, 14.0f, 5.0f);
        fillChrome(g, foot, metal.darker(0.2f));
        juce::Path saddle;
        saddle.addRoundedRectangle(x - 60.0f, at.bodyBottomY, 120.0f, 12.0f, 3.0f);
        fillChrome(g, saddle, metal);
    }
    juce::Path brace;
    // From 20% of the width, a length of 60% ends at 80%, so the brace runs between the centre
    // lines of the two columns. It is drawn after them and lies in front.
    brace.addRectangle(at.left + at.width() * 0.2f, (at.bodyBottomY + at.floorY) * 0.55f, at.width() * 0.6f, 10.0f);
    fillChrome(g, brace, metal.darker(0.3f));
    drawPedal(g, at, at.centreX() + 90.0f, juce::Colour(0xFF9A9A9A), true);
}

void drawLyre(juce::Graphics& g, const Design& design, const Geometry& at)
{
    const juce::Colour gloss(design.top);
    const juce::Colour brass(design.trim);
    for (auto x : { at.left + 40.0f, at.right - 40.0f })
    {
        // The lower shine replaces the leg's default of 0.35 to give dark lacquer a weaker gleam
        // than metal. The leg stops 16 pixels above the floor, where the castor drawn below takes
        // over.
        drawLeg(g, { x, at.bodyBottomY }, { x, at.floorY - 16.0f }, 46.0f, 28.0f, gloss, 0.14f);
        juce::Path collar;
        collar.addRoundedRectangle(x - 18.0f, at.floorY - 28.0f, 36.0f, 12.0f, 3.0f);
        fillChrome(g, collar, brass);
        g.setColour(juce::Colour(0xFF090909));
        g.fillEllipse(juce::Rectangle<float>(26.0f, 16.0f).withCentre({ x, at.floorY - 8.0f }));
    }
    const auto cx = at.centreX();
    const auto boxTop = at.floorY - 70.0f;
    for (auto side : { -1.0f, 1.0f })
    {
        juce::Path rod;
        rod.startNewSubPath(cx + side * 14.0f, at.bodyBottomY);
        // The control points pull each rod outwards below the body and back in above the box,
        // giving the lyre its curve. The sign of side mirrors it about the centre.
        rod.cubicTo(cx + side * 70.0f, at.bodyBottomY + 120.0f, cx + side * 10.0f, boxTop - 120.0f, cx + side * 40.0f,
                    boxTop);
        g.setColour(brass.darker(0.2f));
        g.strokePath(rod, juce::PathStrokeType(7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    // The box comes after the rods so that it covers their rounded lower ends.
    juce::Path pedalBox;
    pedalBox.addRoundedRectangle(cx - 70.0f, boxTop, 140.0f, 44.0f, 6.0f);
    fillVertical(g, pedalBox, gloss.brighter(0.2f), gloss.darker(0.5f));
    for (auto x : { cx - 26.0f, cx + 26.0f })
    {
        juce::Path pedal;
        // The pedals start 30 pixels down the box, which is 44 high, and end at 60. They overlap
        // its front by 14 pixels, show 16 below it and stop 10 above the floor.
        pedal.addRoundedRectangle(x - 12.0f, boxTop + 30.0f, 24.0f, 30.0f, 4.0f);
        fillChrome(g, pedal, brass);
    }
}
} // namespace

void drawStand(juce::Graphics& g, const Design& design, const Geometry& geometry)
{
    // There is no default case, so a new stand needs its own entry here or nothing is drawn for
    // it. The sidePanels entry adds just the kick board, since the panels themselves are drawn
    // with the body.
    switch (design.stand)
    {
    case Stand::speakerCabinet:
        drawSpeakerCabinet(g, design, geometry);
        break;
    case Stand::splayedLegs:
        drawSplayedLegs(g, design, geometry);
        break;
    case Stand::taperedLegs:
        drawTaperedLegs(g, design, geometry);
        break;
    case Stand::crossStand:
        drawCrossStand(g, design, geometry);
        break;
    case Stand::sidePanels:
        drawKickBoard(g, design, geometry);
        break;
    case Stand::columns:
        drawColumns(g, design, geometry);
        break;
    case Stand::lyre:
        drawLyre(g, design, geometry);
        break;
    }
}

} // namespace artwork::piano
