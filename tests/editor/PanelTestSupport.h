#pragma once

#include "LabelledParameter.h"
#include "ParameterHandles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace q8m_test
{
// A parameter's plain value, and setting it as the host would (notifying the listeners).
float plainValue(const AnyParameterHandle& parameter);
void setPlain(const AnyParameterHandle& parameter, float value);

template <typename Parameter>
AnyParameterHandle anyOf(const ParameterHandle<Parameter>& parameter)
{
    return { parameter.parameter, parameter.instance };
}

// One control of a panel and the parameter it is meant to be bound to: how the user moves it
// to a value, and the value it shows.
struct ControlProbe
{
    std::string control;
    AnyParameterHandle parameter;
    std::function<void(float)> move;
    std::function<float()> shown;
    // Two values within the parameter's range, both away from its default.
    float movedTo;
    float setTo;
};

ControlProbe knobProbe(const std::string& control, LabelledParameter& knob, const AnyParameterHandle& parameter,
                       float movedTo, float setTo);
// Values are item ids less one.
ControlProbe choiceProbe(const std::string& control, juce::ComboBox& box, const AnyParameterHandle& parameter,
                         float movedTo, float setTo);
ControlProbe switchProbe(const std::string& control, juce::ToggleButton& toggle, const AnyParameterHandle& parameter);

// Moves the control and expects the parameter to follow, then sets the parameter and expects
// the control to follow.
void expectBoundBothWays(const ControlProbe& probe);

// The ids of the parameters the rows place on a part of the editor.
std::set<std::string> idsPlacedOn(const ParameterHandles& handles, EditorPlace place);
std::set<std::string> idsOf(const std::vector<ControlProbe>& probes);

// A combo box's item texts and ids in order.
std::vector<std::string> itemTexts(const juce::ComboBox& box);
std::vector<int> itemIds(const juce::ComboBox& box);
} // namespace q8m_test
