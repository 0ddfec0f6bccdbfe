/*
 * Appends a parameter's choice names in value order, with ids from 1 because a combo box reserves
 * 0 for no selection.
 */
#include "ChoiceItems.h"

#include "ParameterChoices.h"

void addChoiceItems(juce::ComboBox& box, const AnyParameterHandle& parameter)
{
    const ParameterRow* row = parameter.row();
    if (row == nullptr)
        return;
    for (int value = 0; value < getChoiceCount(row->choices); ++value)
        box.addItem(juce::String::fromUTF8(getChoiceName(row->choices, value)), value + 1);
}
