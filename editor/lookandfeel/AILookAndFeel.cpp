/*
 * Draws text editors as rounded fields. The fill and the outline take their shape from the same
 * fieldArea() and getCornerRadius(), so they stay aligned.
 */
#include "AILookAndFeel.h"

#include <algorithm>

namespace
{
constexpr float kOutlineThickness = 1.0f;
constexpr int kFieldInset = 2; // the field is this much smaller than the editor, centred
} // namespace

AILookAndFeel::~AILookAndFeel() = default;

float AILookAndFeel::getCornerRadius(float height)
{
    // Capped at half the height, so a low field gets semicircular ends at most.
    return std::min(cornerRadius, height / 2.0f);
}

juce::BorderSize<int> AILookAndFeel::getTextEditorBorder(int height)
{
    // Half the corner radius keeps text off the curves: height 30 gives a field of 28, a radius of
    // at most 14 and a side of at most 7.
    const int side = static_cast<int>(getCornerRadius(static_cast<float>(height - kFieldInset)) / 2.0f);
    return { 0, side, 0, side };
}

juce::Rectangle<float> AILookAndFeel::fieldArea(int width, int height)
{
    const juce::Rectangle<int> bounds(0, 0, width, height);
    // A 100 x 30 editor gives 98 x 28 at (1, 1); the clamp keeps tiny editors from getting
    // negative sizes.
    return bounds.withSizeKeepingCentre(std::max(0, width - kFieldInset), std::max(0, height - kFieldInset)).toFloat();
}

void AILookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    const juce::Rectangle<float> area = fieldArea(width, height);
    g.setColour(findColour(juce::TextEditor::backgroundColourId).withAlpha(fillAlpha));
    g.fillRoundedRectangle(area, getCornerRadius(area.getHeight()));
}

void AILookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    const juce::Rectangle<float> area = fieldArea(width, height);
    g.setColour(findColour(juce::TextEditor::outlineColourId));
    // Half a line in, so that the line covers whole pixels along the field's edge.
    g.drawRoundedRectangle(area.reduced(kOutlineThickness / 2.0f), getCornerRadius(area.getHeight()),
                           kOutlineThickness);
}
