#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's bitmap artwork, drawn with JUCE's software renderer. Every picture is a function
// of its size alone, so the build can make them again at any time; nothing here needs a display.
namespace artwork
{

// The editor's palette: a dark UI with one amber accent.
namespace palette
{
constexpr juce::uint32 white = 0xFFFFFFFF;
constexpr juce::uint32 dark = 0xFF222222;
constexpr juce::uint32 widget = 0xFF2A2A2A;
constexpr juce::uint32 outline = 0xFF606060;
constexpr juce::uint32 accent = 0xFFC47F0D;
constexpr juce::uint32 panel = 0xFF1A1A1A;
} // namespace palette

// Knob film strip: square frames stacked vertically, frame 0 at the minimum.
constexpr int knobFrameSize = 64;
constexpr int knobFrameCount = 201;
void drawKnobFrame(juce::Graphics& g, juce::Rectangle<float> area, double proportion);
juce::Image makeKnobStrip();

// Instrument pictures: one stylised electric piano per index, on its stand, lit from behind.
constexpr int pianoCount = 7;
constexpr int pianoWidth = 800;
constexpr int pianoHeight = 1200;
juce::Image makePianoPicture(int index);

// The path through the points, in order; closed when asked.
juce::Path polyline(std::initializer_list<juce::Point<float>> points, bool closed = false);

// Small glyphs and bars; each draws into the whole image it is given.
void drawBackChevron(juce::Graphics& g, juce::Rectangle<float> area);
void drawForwardChevron(juce::Graphics& g, juce::Rectangle<float> area);
void drawDropdownArrow(juce::Graphics& g, juce::Rectangle<float> area);
void drawTick(juce::Graphics& g, juce::Rectangle<float> area);
void drawCloseCross(juce::Graphics& g, juce::Rectangle<float> area);
void drawMinimiseBar(juce::Graphics& g, juce::Rectangle<float> area);
void drawMaximiseBar(juce::Graphics& g, juce::Rectangle<float> area);
void drawColourBar(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

// One image the editor embeds: its file name (which makes its resource name) and its picture.
struct GeneratedImage
{
    juce::String fileName;
    juce::Image image;
};

juce::Array<GeneratedImage> makeAllImages();

// Sheets that show the generated images at the sizes the editor draws them, for a reviewer.
juce::Image makePianoSheet(const juce::Array<GeneratedImage>& images);
juce::Image makeControlSheet(const juce::Array<GeneratedImage>& images);

} // namespace artwork
