#pragma once

#include "PluginTestSupport.h"
#include "TestDataFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <ostream>

class AudioPluginAudioProcessor;
class AudioPluginAudioProcessorEditor;
class Q8MLookAndFeel;

namespace q8m_test
{
// Editor suites: the test's thread is the message thread, a standard installation is in place
// and the editor's shared look-and-feel is held for the test, as an editor holds it.
class EditorTest : public MessageThreadTest
{
protected:
    EditorTest();
    ~EditorTest() override;

    TestDataFolder install;
    std::shared_ptr<Q8MLookAndFeel> lookAndFeel;
};

// The processor's editor as a host opens it, with its splash screen run to its end: the main
// view shows. Fails the test when createEditor makes no editor of the product.
std::unique_ptr<AudioPluginAudioProcessorEditor> openEditor(AudioPluginAudioProcessor& processor);

// Runs the editor's splash screen, if it shows one, to its end by driving its ticks (loading
// that is under way is waited for, within a bound), and delivers its end: the main view shows.
void endSplash(AudioPluginAudioProcessorEditor& editor);

// The component as drawn, at its own size and scale 1.
juce::Image drawn(juce::Component& component);
// Writes the image as a PNG into the build's snapshot folder; the file, or none on failure.
juce::File writeSnapshot(const juce::Image& image, const juce::String& name);

// How many pixels of the two areas (of equal size) differ by more than tolerance in any
// channel, premultiplied.
int countDifferentPixels(const juce::Image& a, juce::Rectangle<int> areaA, const juce::Image& b,
                         juce::Rectangle<int> areaB, int tolerance);
// How many pixels of the area are the colour, within tolerance in each channel.
int countPixelsOfColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 2);
} // namespace q8m_test

namespace juce
{
// Rectangles in test failures read as "x y w h".
template <typename Value>
void PrintTo(const Rectangle<Value>& rectangle, std::ostream* out)
{
    *out << rectangle.toString();
}
} // namespace juce
