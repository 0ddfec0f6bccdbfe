/*
 * Places the controls of an effect page by plain arithmetic and binds a combo box or toggle button
 * to its parameter. The caller owns the returned attachment and must destroy it before the control
 * it is bound to. The attachment is null when there is no parameter to bind.
 */
#include "EffectPageParts.h"

#include "ChoiceItems.h"

namespace
{
constexpr int kRowHeight = 28;
constexpr int kTypeChoiceWidth = 120;
constexpr int kOnSwitchX = 128;
constexpr int kOnSwitchWidth = 32;
// The first row of knobs starts below the type choice.
constexpr int kKnobTop = 46;
// Longer than any parameter name of the rows.
constexpr int kNameLength = 256;
} // namespace

namespace EffectPageParts
{
juce::Rectangle<int> typeChoiceBounds()
{
    return { 0, 0, kTypeChoiceWidth, kRowHeight };
}

juce::Rectangle<int> onSwitchBounds()
{
    return { kOnSwitchX, 0, kOnSwitchWidth, kRowHeight };
}

juce::Rectangle<int> knobBounds(int index, int pageWidth)
{
    // Integer division: a page 500 wide gives cells of 83, so knob 7 lands in column 1 of row 1,
    // at x = 83 and y = 83 + 46 = 129.
    const int cell = pageWidth / kKnobsPerRow;
    return { (index % kKnobsPerRow) * cell, (index / kKnobsPerRow) * cell + kKnobTop, cell, cell };
}

std::unique_ptr<juce::ComboBoxParameterAttachment> attachChoice(juce::ComboBox& choice,
                                                                const IntParameterHandle& parameter,
                                                                juce::UndoManager* undo)
{
    choice.clear(juce::dontSendNotification);
    if (!parameter || parameter.row() == nullptr)
        return {};
    // The items must be in place before the attachment is made, because its constructor selects
    // the item of the parameter's current value.
    addChoiceItems(choice, parameter);
    choice.setTitle(parameter->getName(kNameLength));
    return std::make_unique<juce::ComboBoxParameterAttachment>(*parameter, choice, undo);
}

std::unique_ptr<juce::ButtonParameterAttachment> attachSwitch(juce::ToggleButton& button,
                                                              const BoolParameterHandle& parameter,
                                                              juce::UndoManager* undo)
{
    if (!parameter)
        return {};
    button.setTitle(parameter->getName(kNameLength));
    return std::make_unique<juce::ButtonParameterAttachment>(*parameter, button, undo);
}
} // namespace EffectPageParts
