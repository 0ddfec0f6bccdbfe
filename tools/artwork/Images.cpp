/*
 * Builds the full set of named images from the drawing functions in Artwork.h and lays them out on
 * two preview sheets. makeAllImages turns the tables below into pictures, and the sheets then
 * fetch them from the array by file name, so a name must match in both places. The sheets do not
 * draw any artwork afresh; they scale what they are given.
 */
#include "Artwork.h"

// Every bitmap the editor embeds, one row each, and the review sheets that show them together.
namespace artwork
{
namespace
{
using GlyphDrawer = void (*)(juce::Graphics&, juce::Rectangle<float>);

struct GlyphRow
{
    // A plain pointer rather than a juce::String, so that the table can be constexpr.
    const char* fileName;
    // Used for both width and height, so the glyph's grid is scaled evenly.
    int side;
    GlyphDrawer draw;
};

// clang-format off
constexpr GlyphRow glyphRows[] = {
    { "back.png",     96,  drawBackChevron },
    { "forward.png",  96,  drawForwardChevron },
    { "dropdown.png", 96,  drawDropdownArrow },
    { "tick.png",     512, drawTick },
    { "minimize.png", 96,  drawMinimiseBar },
    { "maximize.png", 96,  drawMaximiseBar },
    { "close.png",    96,  drawCloseCross },
};
// clang-format on

struct BarRow
{
    const char* fileName;
    juce::uint32 colour;
};

// In the order of the preset colour index.
// clang-format off
constexpr BarRow barRows[] = {
    { "whiteBar.png",  0xFFE9E6E1 },
    { "redBar.png",    0xFFC8372D },
    { "brownBar.png",  0xFF8C5A32 },
    { "yellowBar.png", 0xFFE3B23C },
    { "blueBar.png",   0xFF3D7CC9 },
    { "grayBar.png",   0xFF8A8D91 },
};
// clang-format on

constexpr int barWidth = 645;
constexpr int barHeight = 28;

juce::Image drawn(int width, int height, const std::function<void(juce::Graphics&, juce::Rectangle<float>)>& draw)
{
    // The last argument clears the pixels, so whatever the drawing leaves untouched stays
    // transparent.
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    draw(g, image.getBounds().toFloat());
    return image;
}

juce::Image find(const juce::Array<GeneratedImage>& images, const juce::String& fileName)
{
    for (const auto& item : images)
        if (item.fileName == fileName)
            return item.image;
    // An unknown name gives a null image, which JUCE skips when drawing, so a missing picture
    // leaves a gap in the sheet instead of stopping it.
    return {};
}

void drawScaled(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    // Fills the area without keeping proportions: an 800 x 1200 piano drawn at 267 x 446 comes out
    // slightly narrower than it is.
    g.drawImage(image, area, juce::RectanglePlacement::stretchToFit);
}
} // namespace

juce::Array<GeneratedImage> makeAllImages()
{
    juce::Array<GeneratedImage> images;
    // One knob strip, seven pianos, seven glyphs and six bars make 21 entries, in that order.
    images.add({ "knob.png", makeKnobStrip() });
    for (int index = 0; index < pianoCount; ++index)
        images.add({ "piano_image_" + juce::String(index) + ".png", makePianoPicture(index) });
    for (const auto& row : glyphRows)
        images.add({ row.fileName, drawn(row.side, row.side, row.draw) });
    for (const auto& row : barRows)
    {
        const juce::Colour colour(row.colour);
        // drawColourBar needs a colour that the callback signature of drawn has no room for, so
        // the lambda carries it along by value.
        images.add({ row.fileName, drawn(barWidth, barHeight, [colour](juce::Graphics& g, juce::Rectangle<float> area) {
                         drawColourBar(g, area, colour);
                     }) });
    }
    return images;
}

juce::Image makePianoSheet(const juce::Array<GeneratedImage>& images)
{
    // The carousel column's size in the 800 x 550 editor.
    constexpr int cellWidth = 267;
    constexpr int cellHeight = 446;
    constexpr int margin = 16;
    // One margin before the first cell and one after each: 16 + 7 * (267 + 16) = 1997 pixels wide,
    // and 446 + 32 = 478 high.
    juce::Image sheet(juce::Image::RGB, margin + pianoCount * (cellWidth + margin), cellHeight + 2 * margin, true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(palette::panel));
    for (int index = 0; index < pianoCount; ++index)
    {
        const juce::Rectangle<float> cell(static_cast<float>(margin + index * (cellWidth + margin)), margin, cellWidth,
                                          cellHeight);
        drawScaled(g, find(images, "piano_image_" + juce::String(index) + ".png"), cell);
        // There are seven pianos but six bars, so index 6 wraps round to the first bar. The
        // divisor has to follow the length of barRows, or the index could run past the table.
        drawScaled(g, find(images, barRows[index % 6].fileName),
                   { cell.getX() + 32, cell.getY() + 62, cellWidth - 64, 7 });
    }
    return sheet;
}

juce::Image makeControlSheet(const juce::Array<GeneratedImage>& images)
{
    juce::Image sheet(juce::Image::RGB, 980, 560, true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(palette::panel));
    const auto knob = find(images, "knob.png");
    for (int step = 0; step <= 10; ++step)
    {
        // Eleven steps of 20 run from frame 0 to frame 200, the last of the 201, so both ends of
        // the knob's travel are shown.
        const auto frame = step * 20;
        // Frames are stacked downwards, so frame 20 starts at y = 20 * 64 = 1280.
        const juce::Rectangle<int> source(0, frame * knobFrameSize, knobFrameSize, knobFrameSize);
        g.drawImage(knob.getClippedImage(source), { 20.0f + static_cast<float>(step) * 86.0f, 20.0f, 72.0f, 72.0f });
        // The smaller knob is shifted by 14 pixels, half of 72 - 44, which centres it under the
        // larger one.
        g.drawImage(knob.getClippedImage(source), { 34.0f + static_cast<float>(step) * 86.0f, 110.0f, 44.0f, 44.0f });
    }
    float x = 20.0f;
    for (const auto& row : glyphRows)
    {
        const auto glyph = find(images, row.fileName);
        g.setColour(juce::Colour(palette::dark));
        // The glyphs have transparent backgrounds, so a dark square is laid under each to make the
        // white strokes stand out.
        g.fillRect(juce::Rectangle<float>(x, 190.0f, 96.0f, 96.0f));
        drawScaled(g, glyph, { x, 190.0f, 96.0f, 96.0f });
        g.setColour(juce::Colour(0xFF333333));
        g.fillRect(juce::Rectangle<float>(x, 300.0f, 28.0f, 28.0f));
        drawScaled(g, glyph, { x, 300.0f, 28.0f, 28.0f });
        // Moves on after both sizes are drawn, so they share a column; the seventh glyph starts at
        // x = 740 and fits the 980 pixel sheet.
        x += 120.0f;
    }
    // The bound is the number of rows in barRows and has to change with that table.
    for (int index = 0; index < 6; ++index)
    {
        const auto bar = find(images, barRows[index].fileName);
        drawScaled(g, bar, { 20.0f, 350.0f + static_cast<float>(index) * 20.0f, 322.0f, 14.0f });
        // 203 x 7 is the size the bars have on the piano sheet, where the width is 267 - 64.
        drawScaled(g, bar, { 380.0f, 353.0f + static_cast<float>(index) * 20.0f, 203.0f, 7.0f });
    }
    return sheet;
}

} // namespace artwork
