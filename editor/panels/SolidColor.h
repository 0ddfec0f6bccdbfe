#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A plain area of one colour of the look-and-feel (by colour id). Message thread.
class SolidColor : public juce::Component
{
public:
    explicit SolidColor(int colourIdToFill) : colourId(colourIdToFill) {}

    void paint(juce::Graphics& g) override { g.fillAll(findColour(colourId)); }

private:
    int colourId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SolidColor)
};
