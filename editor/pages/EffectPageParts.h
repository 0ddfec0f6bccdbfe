#pragma once

#include "ParameterHandles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What the effects and ambience editors share: the type choice and the on switch along the top,
// each bound to its parameter, then the knobs in rows of six square cells a sixth of the page
// wide. Message thread.
namespace EffectPageParts
{
constexpr int kKnobsPerRow = 6;

juce::Rectangle<int> typeChoiceBounds();
juce::Rectangle<int> onSwitchBounds();
// Knob i of a page of the width.
juce::Rectangle<int> knobBounds(int index, int pageWidth);

// Fills the choice with the names of the parameter's list (item id = value + 1) and binds it.
std::unique_ptr<juce::ComboBoxParameterAttachment> attachChoice(juce::ComboBox& choice,
                                                                const IntParameterHandle& parameter,
                                                                juce::UndoManager* undo);
std::unique_ptr<juce::ButtonParameterAttachment> attachSwitch(juce::ToggleButton& button,
                                                              const BoolParameterHandle& parameter,
                                                              juce::UndoManager* undo);
} // namespace EffectPageParts
