/*
 * Paints a section's title on a filled strip and presents it to accessibility clients as static
 * text.
 */
#include "SectionHeaderComponent.h"

#include "EditorColours.h"

SectionHeaderComponent::SectionHeaderComponent(const juce::String& text) : title(text)
{
    // Screen readers read the section's title as text.
    setTitle(text);
}

void SectionHeaderComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(EditorColours::sectionHeaderBackgroundId));
    g.setColour(findColour(EditorColours::sectionHeaderTextId));
    // The font height follows the strip, less 2 pixels: a strip 20 high gets text 18 high.
    g.setFont(juce::Font(static_cast<float>(getHeight() - 2)));
    g.drawFittedText(title, getLocalBounds(), juce::Justification::centred, 1);
}

std::unique_ptr<juce::AccessibilityHandler> SectionHeaderComponent::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::staticText);
}
