#pragma once

#include "Q8MLookAndFeel.h"

// The AI panel's prompt field: the editor's look with rounded, slightly translucent ends. Every
// colour and font is Q8MLookAndFeel's; only the text editor's background and outline differ.
// Message thread.
class AILookAndFeel : public Q8MLookAndFeel
{
public:
    static constexpr float cornerRadius = 12.0f;
    static constexpr float fillAlpha = 0.95f;
    // The prompt's text while it is empty.
    static constexpr juce::uint32 placeholderText = 0xFF555555;

    AILookAndFeel() = default;
    ~AILookAndFeel() override;

    // The corner of a rounded shape this high: at most half of it.
    static float getCornerRadius(float height);
    // What keeps a field's text clear of its rounded ends, for a field this high.
    static juce::BorderSize<int> getTextEditorBorder(int height);

    // juce::TextEditor::LookAndFeelMethods
    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

private:
    // The field's shape: one pixel in from each side.
    static juce::Rectangle<float> fieldArea(int width, int height);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AILookAndFeel)
};
