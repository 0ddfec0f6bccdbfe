/*
 * Opens the product's editor for a test, brings it past its splash screen, and turns components
 * into images that can be saved or compared pixel by pixel. openEditor hands its window to
 * endSplash before returning it, so callers start from the main view. A test then passes the
 * editor to drawn and gives the image to writeSnapshot or to the two counting functions. Both
 * counters read pixels through pixelAt and judge them with near, so they share one idea of
 * equality. Failures in opening or in the splash screen are recorded as test failures, while
 * writeSnapshot reports its own through an empty file.
 */
#include "EditorTestSupport.h"

#include "PluginEditor.h"
#include "Q8MLookAndFeel.h"
#include "VirtualDisplay.h"

#include "plugin/PluginProcessor.h"

#include <cstdlib>

namespace q8m_test
{
namespace
{
// The tolerance is inclusive and applies to each channel alone: with 2, a red of 0x13 matches 0x11
// but 0x14 does not.
bool near(juce::PixelARGB a, juce::PixelARGB b, int tolerance)
{
    return std::abs(a.getAlpha() - b.getAlpha()) <= tolerance && std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

juce::PixelARGB pixelAt(const juce::Image::BitmapData& pixels, int x, int y)
{
    // getPixelARGB premultiplies the colour by its alpha, so fully transparent pixels compare
    // equal whatever their colour.
    juce::PixelARGB pixel = pixels.getPixelColour(x, y).getPixelARGB();
    return pixel;
}
} // namespace

EditorTest::EditorTest()
{
    tolerateMissingWindowManager();
    EXPECT_TRUE(install.writeStandardInstallation());
    lookAndFeel = Q8MLookAndFeel::getShared();
}

EditorTest::~EditorTest() = default;

std::unique_ptr<AudioPluginAudioProcessorEditor> openEditor(AudioPluginAudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> window(processor.createEditor());
    auto* editor = dynamic_cast<AudioPluginAudioProcessorEditor*>(window.get());
    EXPECT_NE(editor, nullptr) << "createEditor makes the product's editor";
    if (editor == nullptr)
        return nullptr;
    // Released only after the cast has succeeded; on the early return above, window still owns the
    // editor and deletes it.
    window.release();
    endSplash(*editor);
    return std::unique_ptr<AudioPluginAudioProcessorEditor>(editor);
}

void endSplash(AudioPluginAudioProcessorEditor& editor)
{
    Q8MSplashScreen* const splash = editor.getSplashScreen();
    if (splash == nullptr)
        return;
    // Ten seconds at most, so a loader that never finishes fails the test instead of hanging it.
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 10000;
    while (!splash->hasEnded() && juce::Time::getMillisecondCounter() < deadline)
    {
        splash->tick();
        // Past its minimum time only loading keeps it: give the loader time.
        if (!splash->hasEnded() && splash->getElapsedMs() >= Q8MSplashScreen::minimumSeconds * 1000)
            juce::Thread::sleep(5);
    }
    EXPECT_TRUE(splash->hasEnded()) << "the splash screen ends";
    splash->dispatchPendingMessages();
}

juce::Image drawn(juce::Component& component)
{
    // At least one pixel each way, because JUCE images cannot be empty; the last argument clears
    // the image to transparent.
    juce::Image image(juce::Image::ARGB, std::max(1, component.getWidth()), std::max(1, component.getHeight()), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}

juce::File writeSnapshot(const juce::Image& image, const juce::String& name)
{
    const juce::File folder(Q8M_SNAPSHOT_DIR);
    if (!folder.createDirectory())
        return {};
    const juce::File file = folder.getChildFile(name + ".png");
    // FileOutputStream appends to an existing file, so an old snapshot must go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    if (!out.openedOk() || !png.writeImageToStream(image, out))
        return {};
    return file;
}

int countDifferentPixels(const juce::Image& a, juce::Rectangle<int> areaA, const juce::Image& b,
                         juce::Rectangle<int> areaB, int tolerance)
{
    const juce::Image::BitmapData pixelsA(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixelsB(b, juce::Image::BitmapData::readOnly);
    int different = 0;
    // Walks by areaA's size and applies the same offsets to areaB, so both areas must be equally
    // large and lie inside their images.
    for (int y = 0; y < areaA.getHeight(); ++y)
        for (int x = 0; x < areaA.getWidth(); ++x)
        {
            const juce::PixelARGB pa = pixelAt(pixelsA, areaA.getX() + x, areaA.getY() + y);
            const juce::PixelARGB pb = pixelAt(pixelsB, areaB.getX() + x, areaB.getY() + y);
            different += near(pa, pb, tolerance) ? 0 : 1;
        }
    return different;
}

int countPixelsOfColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const juce::PixelARGB wanted = colour.getPixelARGB();
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near(pixelAt(pixels, x, y), wanted, tolerance) ? 1 : 0;
    return count;
}
} // namespace q8m_test
