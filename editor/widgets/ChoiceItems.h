#pragma once

#include "ParameterHandles.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Fills a combo box with the names of a list parameter's values from the parameter's rows
// (item id = value + 1), so that the framework's combo-box attachment maps item index to value.
// Nothing is added for a parameter without a list. Message thread.
void addChoiceItems(juce::ComboBox& box, const AnyParameterHandle& parameter);

template <typename Parameter>
void addChoiceItems(juce::ComboBox& box, const ParameterHandle<Parameter>& parameter)
{
    addChoiceItems(box, AnyParameterHandle { parameter.parameter, parameter.instance });
}
