#pragma once

#include "EditorController.h"
#include "LabelledParameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The page of one effect slot: its type choice, its on switch and one knob for every parameter
// of the type it was built for, in the effect table's order. A page never changes its knobs:
// when the slot's type changes (here or from the host) it broadcasts a change, and its owner
// replaces it by a new page for the new type. Message thread.
class EffectsEditorComponent
    : public juce::Component
    , private juce::ComboBox::Listener
    , public juce::ChangeBroadcaster
{
public:
    EffectsEditorComponent(EditorController& controller, int slot);
    ~EffectsEditorComponent() override;

    int getSlot() const { return slot; }
    // The effect type whose parameters the knobs show.
    int getEffectType() const { return effectType; }
    int getNumKnobs() const { return static_cast<int>(parameterKnobs.size()); }
    LabelledParameter& getKnob(int index) { return *parameterKnobs[static_cast<size_t>(index)]; }
    juce::ComboBox& getTypeChoice() { return typeChoice; }
    juce::ToggleButton& getOnSwitch() { return onSwitch; }

    void resized() override;

private:
    void comboBoxChanged(juce::ComboBox* box) override;
    void addKnobs();

    EditorController& controller;
    int slot;
    int effectType;
    juce::ComboBox typeChoice { "efx type" };
    std::unique_ptr<juce::ComboBoxParameterAttachment> typeAttachment;
    juce::ToggleButton onSwitch;
    std::unique_ptr<juce::ButtonParameterAttachment> onAttachment;
    std::vector<std::unique_ptr<LabelledParameter>> parameterKnobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectsEditorComponent)
};
