#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary knob drawn from one frame of a vertical film strip of square frames (frame 0 at the
// top for the minimum), with an editable value box below it. The compact form is the smaller
// layout of the right panel's effect sections. Reachable by keyboard; its accessible title and
// value are the slider's own (LabelledParameter names it after its parameter). Message thread.
class FilmStripSlider : public juce::Slider
{
public:
    FilmStripSlider(const juce::Image& filmStrip, bool compact);

    // The frame the current value selects, 0 .. numFrames - 1.
    int currentFrame() const;
    // Where the frame is drawn, in the slider's coordinates; empty when it is too small.
    juce::Rectangle<int> knobBounds() const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void enablementChanged() override;

private:
    // The value box is the knob's display, not a stop of its own: Tab goes from knob to knob,
    // and screen readers hear the value from the knob.
    void keepValueBoxOutOfFocus();

    juce::Rectangle<int> compactKnobBounds(int w, int h) const;
    juce::Rectangle<int> fullKnobBounds(int w, int h) const;

    int numFrames = 0;
    int frameSize = 0;
    juce::Image filmStrip;
    bool compact = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilmStripSlider)
};
