/*
 * Draws two centred lines of text, one in each half of the component. The halves are computed in
 * resized, and paint derives the font height from them, two thirds of a half.
 */
#include "PopUpInformationComponent.h"

#include "EditorColours.h"

PopUpInformationComponent::PopUpInformationComponent()
{
    setInterceptsMouseClicks(false, false);
}

void PopUpInformationComponent::setLines(const juce::String& upper, const juce::String& lower)
{
    upperLine = upper;
    lowerLine = lower;
    repaint();
}

void PopUpInformationComponent::resized()
{
    const int half = static_cast<int>(getHeight() * 0.5);
    upperArea = getLocalBounds().withHeight(half);
    // At an odd height the middle pixel row belongs to neither half: a height of 31 gives two
    // areas 15 high, at y = 0 and y = 16.
    lowerArea = getLocalBounds().withTrimmedTop(getHeight() - half);
}

void PopUpInformationComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(EditorColours::popUpBackgroundId));
    g.setColour(findColour(EditorColours::popUpTextId));
    g.setFont(juce::Font(static_cast<float>(upperArea.getHeight()) / 3.0f * 2.0f));
    g.drawText(upperLine, upperArea, juce::Justification::centred, true);
    g.drawText(lowerLine, lowerArea, juce::Justification::centred, true);
}
