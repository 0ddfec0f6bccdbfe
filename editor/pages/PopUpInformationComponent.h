#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small two-line label that follows the mouse over the temperament page: the key's name
// above, its offset below. It lets the mouse through to the page. Message thread.
class PopUpInformationComponent : public juce::Component
{
public:
    PopUpInformationComponent();

    void setLines(const juce::String& upper, const juce::String& lower);
    const juce::String& getUpperLine() const { return upperLine; }
    const juce::String& getLowerLine() const { return lowerLine; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::String upperLine;
    juce::String lowerLine;
    juce::Rectangle<int> upperArea;
    juce::Rectangle<int> lowerArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopUpInformationComponent)
};
