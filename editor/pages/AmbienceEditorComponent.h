#pragma once

#include "EditorController.h"
#include "LabelledParameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The page of the master reverb: its type (one of the reverb macros), its on switch and a knob
// for each of its five values. Choosing a type makes the processor write the macro's values,
// which the knobs follow through their attachments. Message thread.
class AmbienceEditorComponent : public juce::Component
{
public:
    static constexpr int knobCount = 5;

    explicit AmbienceEditorComponent(EditorController& controller);
    ~AmbienceEditorComponent() override;

    // The knobs in their order on the page: damping, room size, width, pre-delay, level.
    LabelledParameter& getKnob(int index) { return *knobs[static_cast<size_t>(index)]; }
    juce::ComboBox& getTypeChoice() { return typeChoice; }
    juce::ToggleButton& getOnSwitch() { return onSwitch; }

    void resized() override;

private:
    EditorController& controller;
    std::array<std::unique_ptr<LabelledParameter>, knobCount> knobs;
    juce::ComboBox typeChoice { "type" };
    std::unique_ptr<juce::ComboBoxParameterAttachment> typeAttachment;
    juce::ToggleButton onSwitch;
    std::unique_ptr<juce::ButtonParameterAttachment> onAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AmbienceEditorComponent)
};
