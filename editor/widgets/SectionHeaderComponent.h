#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The title bar of a panel section: its title centred on a grey strip. Message thread.
class SectionHeaderComponent : public juce::Component
{
public:
    explicit SectionHeaderComponent(const juce::String& title);

    void paint(juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::String title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SectionHeaderComponent)
};
