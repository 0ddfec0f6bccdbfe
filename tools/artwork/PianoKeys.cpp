/*
 * Draws the keys in two passes over the same note range, followed by a shadow across their back
 * ends. The first pass lays out white keys side by side, and the second walks the notes again to
 * set the black keys on the joins, which is why it must come after. Both passes start at the same
 * x and use one white-key width, so they stay in step.
 */
#include "Piano.h"

// The keyboard seen from slightly above: white keys warmed by the light behind them at their
// back ends, black keys with an amber glint along their back edges.
namespace artwork::piano
{
namespace
{
// The table starts at C, as note numbers divisible by 12 do. Notes must not be negative, since the
// remainder would then index before the table.
bool isBlack(int note)
{
    constexpr bool black[12] = { false, true, false, true, false, false, true, false, true, false, true, false };
    return black[note % 12];
}

// drawKeys divides the bed by this count, so the range needs at least one white key. For example,
// 88 keys from note 21 give 52.
int whiteKeyCount(const Design& design)
{
    int whites = 0;
    for (int note = design.lowestNote; note < design.lowestNote + design.keys; ++note)
        whites += isBlack(note) ? 0 : 1;
    return whites;
}

void drawWhiteKey(juce::Graphics& g, juce::Rectangle<float> top, float faceHeight)
{
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFF0CE92), 0.0f, top.getY(), juce::Colour(0xFFB9B2A6), 0.0f,
                                           top.getBottom(), false));
    g.fillRect(top);
    const auto face = top.withY(top.getBottom()).withHeight(faceHeight);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF8E877C), 0.0f, face.getY(), juce::Colour(0xFF48443F), 0.0f,
                                           face.getBottom(), false));
    g.fillRect(face);
}

void drawBlackKey(juce::Graphics& g, juce::Rectangle<float> key)
{
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(key.translated(1.5f, 3.0f), 1.5f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF3A3836), 0.0f, key.getY(), juce::Colour(0xFF0E0E0E), 0.0f,
                                           key.getBottom(), false));
    g.fillRoundedRectangle(key, 1.5f);
    g.setColour(amber().withAlpha(0.75f));
    g.fillRect(key.withHeight(1.5f).reduced(1.0f, 0.0f));
    g.setColour(juce::Colours::white.withAlpha(0.10f));
    g.fillRect(key.withTrimmedTop(3.0f).withWidth(1.5f).translated(key.getWidth() * 0.2f, 0.0f));
}
} // namespace

void drawKeys(juce::Graphics& g, const Design& design, const Geometry& geometry)
{
    const juce::Rectangle<float> bed(geometry.left + geometry.cheek, geometry.keyBackY + 1.0f,
                                     geometry.width() - geometry.cheek * 2.0f, geometry.keyFrontY - geometry.keyBackY);
    const auto faceHeight = geometry.keyFaceY - geometry.keyFrontY;
    const auto whiteWidth = bed.getWidth() / static_cast<float>(whiteKeyCount(design));
    // The gap is 8% of a key but at least 0.8 pixels, so narrow keys stay separate: a 15 pixel key
    // gets 1.2.
    const auto gap = juce::jmax(0.8f, whiteWidth * 0.08f);

    float x = bed.getX();
    for (int note = design.lowestNote; note < design.lowestNote + design.keys; ++note)
    {
        if (isBlack(note))
            continue;
        drawWhiteKey(g, { x + gap * 0.5f, bed.getY(), whiteWidth - gap, bed.getHeight() }, faceHeight);
        x += whiteWidth;
    }

    x = bed.getX();
    for (int note = design.lowestNote; note < design.lowestNote + design.keys; ++note)
    {
        // Only white keys advance x, so at a black key it marks the join between its neighbours.
        // With keys 10 wide starting at C, C sharp is centred 10 pixels in and spans 7.1 to 12.9.
        if (!isBlack(note))
        {
            x += whiteWidth;
            continue;
        }
        const auto width = whiteWidth * 0.58f;
        drawBlackKey(g, { x - width * 0.5f, bed.getY(), width, bed.getHeight() * 0.62f });
    }

    // Drawn last so that the shadow falls on white and black keys alike.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.7f), 0.0f, bed.getY(),
                                           juce::Colours::transparentBlack, 0.0f, bed.getY() + 8.0f, false));
    g.fillRect(bed.withHeight(8.0f));
}

} // namespace artwork::piano
