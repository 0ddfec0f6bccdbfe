// The editor's embedded resources: every name the editor asks for exists, decodes and has the
// size and look the editor draws it with (knob frames, pictures, glyphs, bars, icons, font).
#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace
{
// One row per embedded image. Two tests read the table, one for pixel sizes and one for the exact
// list of embedded names, so an image added to or dropped from the resources needs its row changed
// too.
struct ImageRow
{
    // The identifier BinaryData uses, with the dot of the file name turned into an underscore.
    const char* name;
    int width;
    // For the knob strip this is 201 frames of 64 pixels stacked downwards, 12864 in all.
    int height;
};

// clang-format off
constexpr ImageRow imageRows[] = {
    {"knob_png", 64, 12864},
    {"piano_image_0_png", 800, 1200}, {"piano_image_1_png", 800, 1200}, {"piano_image_2_png", 800, 1200},
    {"piano_image_3_png", 800, 1200}, {"piano_image_4_png", 800, 1200}, {"piano_image_5_png", 800, 1200},
    {"piano_image_6_png", 800, 1200},
    {"back_png", 96, 96}, {"forward_png", 96, 96}, {"dropdown_png", 96, 96}, {"tick_png", 512, 512},
    {"minimize_png", 96, 96}, {"maximize_png", 96, 96}, {"close_png", 96, 96},
    {"whiteBar_png", 645, 28}, {"redBar_png", 645, 28}, {"brownBar_png", 645, 28}, {"yellowBar_png", 645, 28},
    {"blueBar_png", 645, 28}, {"grayBar_png", 645, 28},
};
// clang-format on

constexpr const char* iconNames[] = { "close_svg", "ailogo_svg", "corvane_logo_svg", "info_svg", "settings_svg",
                                      "undo_svg",  "redo_svg",   "save_svg",         "open_svg" };

constexpr const char* fontName = "InterTightSemiBold_ttf";

// Gives a null image both for an unknown name and for data that no image format can decode, so
// callers check isValid() or a size before they read pixels.
juce::Image loadImage(const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource(name, size);
    if (data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

// Visits every pixel of an area, unpremultiplied.
void forEachPixel(const juce::Image& image, juce::Rectangle<int> area, const std::function<void(juce::Colour)>& visit)
{
    // The area must lie inside the image, since the pixel access below does not clip it.
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            visit(pixels.getPixelColour(x, y));
}

// Needs strong red, middling green and little blue: (255, 140, 0) passes, while white fails on
// green and blue and a pixel at half alpha or less fails whatever its colour.
bool isAmber(juce::Colour colour)
{
    return colour.getAlpha() > 128 && colour.getRed() > 150 && colour.getGreen() > 80 && colour.getGreen() < 170 &&
           colour.getBlue() < 70;
}

// Looks at the colour only; callers test alpha themselves, because a nearly transparent pixel can
// also read as white.
bool isWhite(juce::Colour colour)
{
    return colour.getRed() > 235 && colour.getGreen() > 235 && colour.getBlue() > 235;
}

int countAmber(const juce::Image& image, juce::Rectangle<int> area)
{
    int amber = 0;
    forEachPixel(image, area, [&amber](juce::Colour colour) { amber += isAmber(colour) ? 1 : 0; });
    return amber;
}

// Frame 200, the last, covers rows 12800 to 12863.
juce::Rectangle<int> knobFrame(int frame)
{
    return { 0, frame * 64, 64, 64 };
}

// How many pixels are at least half covered and where they lie; the colour of the fully covered
// ones (edge pixels blend with a glyph's shadow).
struct Ink
{
    // Check this before the other fields: with no ink the centroid stays at (0, 0) and both colour
    // flags stay true.
    int count = 0;
    juce::Point<double> centroid;
    bool allWhite = true;
    bool allAmber = true;
};

// Gathers everything in one pass: the centroid field first holds the sum of the positions and
// becomes their mean only at the end.
Ink inkOf(const juce::Image& image)
{
    Ink ink;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = pixels.getPixelColour(x, y);
            if (colour.getAlpha() < 128)
                continue;
            ++ink.count;
            ink.centroid += { static_cast<double>(x), static_cast<double>(y) };
            // Partly covered pixels have already counted towards the amount and position of the
            // ink; only their colour is ignored.
            if (colour.getAlpha() < 255)
                continue;
            ink.allWhite = ink.allWhite && isWhite(colour);
            ink.allAmber = ink.allAmber && isAmber(colour);
        }
    if (ink.count > 0)
        ink.centroid /= static_cast<double>(ink.count);
    return ink;
}

// The mean lies between 0 (black) and 1 (white). The area must not be empty, as its sides are the
// divisors.
double meanBrightness(const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    forEachPixel(image, area, [&sum](juce::Colour colour) { sum += colour.getPerceivedBrightness(); });
    return sum / area.getWidth() / area.getHeight();
}

// Means of red, green and blue, in that order, on the 0 to 255 scale.
std::array<double, 3> meanColour(const juce::Image& image, juce::Rectangle<int> area)
{
    std::array<double, 3> sum {};
    forEachPixel(image, area, [&sum](juce::Colour colour) {
        sum[0] += colour.getRed();
        sum[1] += colour.getGreen();
        sum[2] += colour.getBlue();
    });
    for (auto& channel : sum)
        channel /= area.getWidth() * area.getHeight();
    return sum;
}

// Compares every second pixel of every second row, so an 800 by 1200 picture takes 400 * 600 =
// 240000 samples. The loops follow a's size, so b must be at least as large; with even sides the
// divisor equals the number of samples.
double meanDifference(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData left(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData right(b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
            sum += std::abs(left.getPixelColour(x, y).getPerceivedBrightness() -
                            right.getPixelColour(x, y).getPerceivedBrightness());
    return sum / (a.getWidth() / 2) / (a.getHeight() / 2);
}

// Only names the folder; the icon test creates it before writing there.
juce::File reviewFolder()
{
    return juce::File(Q8M_ARTWORK_DIR).getChildFile("review");
}
} // namespace

TEST(EditorResources, EveryImageDecodesAtTheSizeTheEditorDrawsIt)
{
    for (const auto& row : imageRows)
    {
        SCOPED_TRACE(row.name);
        const auto image = loadImage(row.name);
        // Stops the whole test at the first image that fails to load, while a wrong size is
        // recorded and the loop goes on.
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), row.width);
        EXPECT_EQ(image.getHeight(), row.height);
    }
}

// Checks both directions: a missing resource fails, and so does an embedded one that none of the
// tables names.
TEST(EditorResources, TheListHoldsExactlyTheImagesIconsAndFont)
{
    juce::StringArray expected;
    for (const auto& row : imageRows)
        expected.add(row.name);
    for (const auto* name : iconNames)
        expected.add(name);
    expected.add(fontName);

    juce::StringArray embedded;
    for (int index = 0; index < BinaryData::namedResourceListSize; ++index)
        embedded.add(BinaryData::namedResourceList[index]);
    // Sorting makes the order of embedding irrelevant. The lists are then compared as single
    // strings, so a failure prints both in full.
    expected.sort(false);
    embedded.sort(false);
    EXPECT_EQ(embedded.joinIntoString(" "), expected.joinIntoString(" "));
}

TEST(KnobStrip, TheAmberArcGrowsFromTheMinimumFrameToTheMaximum)
{
    const auto strip = loadImage("knob_png");
    // A null image has height 0 and fails here, before any frame is read outside the strip.
    ASSERT_EQ(strip.getHeight(), 201 * 64);
    EXPECT_EQ(countAmber(strip, knobFrame(0)), 0);
    // Below any possible count, so that frame 0 with its 0 amber pixels passes the strict
    // comparison.
    int previous = -1;
    // Steps of ten frames, 21 in all, each of which must hold strictly more amber than the one
    // before.
    for (int frame = 0; frame <= 200; frame += 10)
    {
        SCOPED_TRACE(frame);
        const auto amber = countAmber(strip, knobFrame(frame));
        EXPECT_GT(amber, previous);
        previous = amber;
    }
    // After the loop this is the count of frame 200, the full arc.
    EXPECT_GT(previous, 300);
}

TEST(KnobStrip, EveryFrameDiffersFromTheNextOnATransparentGround)
{
    const auto strip = loadImage("knob_png");
    ASSERT_TRUE(strip.isValid());
    const juce::Image::BitmapData pixels(strip, juce::Image::BitmapData::readOnly);
    // Each frame is compared with its successor, so the last pair is 199 and 200.
    for (int frame = 0; frame < 200; ++frame)
    {
        SCOPED_TRACE(frame);
        bool differs = false;
        // Both loops end at the first differing pixel; one is enough.
        for (int y = 0; y < 64 && !differs; ++y)
            for (int x = 0; x < 64 && !differs; ++x)
                differs = pixels.getPixelColour(x, frame * 64 + y) != pixels.getPixelColour(x, (frame + 1) * 64 + y);
        EXPECT_TRUE(differs);
        // The first point spells out its type because the list's element type is deduced from it;
        // the bare braces then convert to it.
        for (auto corner : { juce::Point<int>(0, 0), { 63, 0 }, { 0, 63 }, { 63, 63 } })
            EXPECT_EQ(pixels.getPixelColour(corner.x, frame * 64 + corner.y).getAlpha(), 0);
    }
}

TEST(KnobStrip, ThePointerTurnsClockwiseFromSevenToFiveOClock)
{
    const auto strip = loadImage("knob_png");
    ASSERT_TRUE(strip.isValid());
    // Frame 0 points down-left, frame 100 straight up, frame 200 down-right: its white pixels
    // inside the cap show where.
    struct Case
    {
        int frame;
        // Limits for the mean pointer position, in pixels of the 64 by 64 frame, whose centre is
        // 32.
        double minX, maxX, minY, maxY;
    };
    for (const auto& c : { Case { 0, 0, 30, 34, 64 }, Case { 100, 28, 36, 0, 30 }, Case { 200, 34, 64, 34, 64 } })
    {
        SCOPED_TRACE(c.frame);
        // Keeps the middle 36 by 36 pixels, which cuts (64 - 36) / 2 = 14 pixels from each side.
        // For frame 100 that is rows 6414 to 6449 of the strip.
        const auto frame = strip.getClippedImage(knobFrame(c.frame).withSizeKeepingCentre(36, 36));
        juce::Point<double> sum;
        int count = 0;
        const juce::Image::BitmapData pixels(frame, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < frame.getHeight(); ++y)
            for (int x = 0; x < frame.getWidth(); ++x)
                if (isWhite(pixels.getPixelColour(x, y)) && pixels.getPixelColour(x, y).getAlpha() > 200)
                {
                    // The clipped image counts from its own corner, so the 14 pixels cut off are
                    // added back to give frame coordinates: 18 becomes 32, the centre.
                    sum += { x + 14.0, y + 14.0 };
                    ++count;
                }
        // Also keeps the division below from having a zero count.
        ASSERT_GT(count, 10);
        const auto centre = sum / static_cast<double>(count);
        EXPECT_GE(centre.x, c.minX);
        EXPECT_LE(centre.x, c.maxX);
        EXPECT_GE(centre.y, c.minY);
        EXPECT_LE(centre.y, c.maxY);
    }
}

TEST(InstrumentPictures, SevenDifferentInstrumentsLitInAmberOnADarkGround)
{
    juce::Array<juce::Image> pictures;
    for (int index = 0; index < 7; ++index)
    {
        SCOPED_TRACE(index);
        // The joined string is a temporary that lives until the end of this statement, long enough
        // for the lookup to use its characters.
        const auto picture = loadImage(("piano_image_" + juce::String(index) + "_png").toRawUTF8());
        ASSERT_TRUE(picture.isValid());
        // Dark at the edges; amber light, and warm colours overall, in the band where the
        // instrument stands.
        EXPECT_LT(meanBrightness(picture, { 0, 0, 800, 40 }), 0.08);
        // The bottom 40 of the 1200 rows.
        EXPECT_LT(meanBrightness(picture, { 0, 1160, 800, 40 }), 0.08);
        const juce::Rectangle<int> band(0, 250, 800, 600);
        EXPECT_GT(countAmber(picture, band), 1000);
        const auto mean = meanColour(picture, band);
        // Red must lead green, and green lead blue, by a fifth: a mean red of 60 needs green below
        // 50, and a green of 48 needs blue below 40.
        EXPECT_GT(mean[0], mean[1] * 1.2);
        EXPECT_GT(mean[1], mean[2] * 1.2);
        pictures.add(picture);
    }
    // Visits each pair once, 7 * 6 / 2 = 21 comparisons. All seven images are valid here, as the
    // loop above leaves the test otherwise.
    for (int a = 0; a < pictures.size(); ++a)
        for (int b = a + 1; b < pictures.size(); ++b)
        {
            SCOPED_TRACE(juce::String(a) + " vs " + juce::String(b));
            EXPECT_GT(meanDifference(pictures[a], pictures[b]), 0.02);
        }
}

TEST(Glyphs, WhiteGlyphsOnTransparentGroundPointTheWayTheirNamesSay)
{
    struct Case
    {
        const char* name;
        // The ranges for back and forward stop just short of the middle, 0.495 and 0.505, so the
        // two pictures cannot be swapped unnoticed.
        double minX, maxX, minY, maxY;
    };
    // Ink centroids as fractions of the image side.
    constexpr Case cases[] = {
        { "back_png", 0.30, 0.495, 0.40, 0.60 },    { "forward_png", 0.505, 0.70, 0.40, 0.60 },
        { "tick_png", 0.35, 0.60, 0.40, 0.65 },     { "close_png", 0.45, 0.55, 0.45, 0.55 },
        { "minimize_png", 0.40, 0.60, 0.55, 0.80 }, { "maximize_png", 0.40, 0.60, 0.20, 0.45 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto image = loadImage(c.name);
        ASSERT_TRUE(image.isValid());
        const auto ink = inkOf(image);
        // One side serves both axes because the glyphs are square. Dividing by it lets the 96
        // pixel glyphs and the 512 pixel tick share one kind of limit: a centroid at x = 40 of 96
        // gives about 0.42.
        const auto side = static_cast<double>(image.getWidth());
        // Grows with the image, 192 pixels for a side of 96 and 1024 for 512, and rules out the
        // empty case in which the colour flag and centroid mean nothing.
        ASSERT_GT(ink.count, image.getWidth() * 2);
        EXPECT_TRUE(ink.allWhite);
        EXPECT_GE(ink.centroid.x / side, c.minX);
        EXPECT_LE(ink.centroid.x / side, c.maxX);
        EXPECT_GE(ink.centroid.y / side, c.minY);
        EXPECT_LE(ink.centroid.y / side, c.maxY);
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
    }
}

TEST(Glyphs, TheDropdownArrowIsASmallAmberTriangle)
{
    const auto image = loadImage("dropdown_png");
    ASSERT_TRUE(image.isValid());
    const auto ink = inkOf(image);
    ASSERT_GT(ink.count, 200);
    EXPECT_TRUE(ink.allAmber);
    // At most a quarter of the image, 2304 pixels.
    EXPECT_LT(ink.count, 96 * 96 / 4);
    // A downward triangle has its centroid in its upper third.
    EXPECT_LT(ink.centroid.y, 48.0);
    EXPECT_NEAR(ink.centroid.x, 48.0, 1.0);
}

TEST(ColourBars, EachBarIsShadedInTheColourOfItsName)
{
    struct Case
    {
        const char* name;
        // Says whether the bar's middle pixel has the named colour.
        std::function<bool(juce::Colour)> hue;
    };
    const Case cases[] = {
        { "whiteBar_png", [](juce::Colour c) { return c.getBrightness() > 0.75f && c.getSaturation() < 0.15f; } },
        { "redBar_png", [](juce::Colour c) { return c.getRed() > 2 * c.getGreen() && c.getRed() > 2 * c.getBlue(); } },
        { "brownBar_png",
          [](juce::Colour c) {
              // Brightness is the largest channel over 255, so red stays at 178 or less here; the
              // yellow test asks for more than 180, and no colour passes both.
              return c.getRed() > c.getGreen() && c.getGreen() > c.getBlue() && c.getBrightness() < 0.7f;
          } },
        { "yellowBar_png", [](juce::Colour c) { return c.getRed() > 180 && c.getGreen() > 130 && c.getBlue() < 100; } },
        { "blueBar_png", [](juce::Colour c) { return c.getBlue() > c.getRed() + 60 && c.getBlue() > c.getGreen(); } },
        { "grayBar_png", [](juce::Colour c) { return c.getSaturation() < 0.12f && c.getBrightness() < 0.75f; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto bar = loadImage(c.name);
        ASSERT_TRUE(bar.isValid());
        // The centre of a 645 by 28 bar. It must be opaque, so the colour tested is the bar's own.
        const auto middle = bar.getPixelAt(322, 14);
        EXPECT_EQ(middle.getAlpha(), 255);
        EXPECT_TRUE(c.hue(middle));
        // Shaded: lighter above the middle than below it.
        EXPECT_GT(bar.getPixelAt(322, 6).getBrightness(), bar.getPixelAt(322, 22).getBrightness());
        EXPECT_EQ(bar.getPixelAt(0, 0).getAlpha(), 0);
    }
}

// Drawables and typefaces use JUCE's process-wide caches, deleted when JUCE shuts down.
class WithJuce : public ::testing::Test
{
protected:
    // Made anew for each test and destroyed after the test body's locals, so drawables and
    // typefaces are released before JUCE shuts down.
    juce::ScopedJuceInitialiser_GUI m_juce;
};

using Icons = WithJuce;
using Font = WithJuce;

TEST_F(Icons, EveryIconParsesIntoAWhiteDrawableThatCanBeDimmed)
{
    constexpr int cell = 96;
    // A contact sheet to look at: nine columns, one per icon name, with the plain icons in the
    // first row, the dimmed ones in the second and the logo at two sizes in the third. A tenth
    // icon would need a wider sheet.
    juce::Image sheet(juce::Image::RGB, cell * 9, cell * 3, true);
    juce::Graphics sheetGraphics(sheet);
    sheetGraphics.fillAll(juce::Colour(0xFF333333));
    int column = 0;
    for (const auto* name : iconNames)
    {
        SCOPED_TRACE(name);
        int size = 0;
        const auto* data = BinaryData::getNamedResource(name, size);
        ASSERT_NE(data, nullptr);
        auto drawable = juce::Drawable::createFromImageData(data, static_cast<size_t>(size));
        ASSERT_NE(drawable, nullptr);
        EXPECT_FALSE(drawable->getDrawableBounds().isEmpty());

        juce::Image image(juce::Image::ARGB, 96, 96, true);
        {
            // The scope ends the drawing before the pixels are read below.
            juce::Graphics g(image);
            drawable->drawWithin(g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
        const auto ink = inkOf(image);
        EXPECT_GT(ink.count, 20);
        // The logo is exempt from the all-white check, though it must still contain some white to
        // be replaced further down.
        if (juce::String(name) != "corvane_logo_svg")
        {
            EXPECT_TRUE(ink.allWhite);
        }
        // Drawn before the colour is replaced, because that changes the drawable itself. The
        // margin of 16 leaves 64 by 64 pixels.
        drawable->drawWithin(sheetGraphics, juce::Rectangle<float>(column * cell, 0, cell, cell).reduced(16.0f),
                             juce::RectanglePlacement::centred, 1.0f);
        if (juce::String(name) == "corvane_logo_svg")
        {
            // At the top bar's size, and twice that.
            drawable->drawWithin(sheetGraphics, { 20.0f, cell * 2.0f + 30.0f, 143.0f, 36.0f },
                                 juce::RectanglePlacement::centred, 1.0f);
            drawable->drawWithin(sheetGraphics, { 200.0f, cell * 2.0f + 12.0f, 286.0f, 72.0f },
                                 juce::RectanglePlacement::centred, 1.0f);
        }
        // The top bar dims the pressed icon by replacing its white.
        EXPECT_TRUE(drawable->replaceColour(juce::Colours::white, juce::Colours::white.withAlpha(0.75f)));
        // The same drawable, now dimmed, at 96 - 2 * 34 = 28 pixels.
        drawable->drawWithin(sheetGraphics, juce::Rectangle<float>(column * cell, cell, cell, cell).reduced(34.0f),
                             juce::RectanglePlacement::centred, 1.0f);
        ++column;
    }
    ASSERT_TRUE(reviewFolder().createDirectory());
    juce::FileOutputStream stream(reviewFolder().getChildFile("icons.png"));
    // A file stream opens an existing file at its end, so without the rewind and truncation a
    // second run would append to the old picture.
    stream.setPosition(0);
    stream.truncate();
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(sheet, stream));
}

TEST_F(Font, TheEmbeddedFontIsInterTightSemiBold)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource(fontName, size);
    ASSERT_NE(data, nullptr);
    EXPECT_GT(size, 300000);
    const auto typeface = juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), "Inter Tight");
    EXPECT_EQ(typeface->getStyle(), "SemiBold");
    const juce::Font font(typeface);
    // Measures real text at the default height, to show that the typeface yields glyph widths as
    // well as a name.
    EXPECT_GT(font.getStringWidthFloat("Q8M Electric Piano"), 10.0f);
}
