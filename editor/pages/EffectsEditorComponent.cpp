/*
 * Builds the page for the effect type its slot has at construction and reads that type only once.
 * A later change of the type parameter moves the combo box through its attachment, which leads to
 * comboBoxChanged and from there to the page's change listeners.
 */
#include "EffectsEditorComponent.h"

#include "EffectPageParts.h"
#include "ParameterHandles.h"
#include "cEfxTable.h"

#include <algorithm>

// The slot is clamped before the current type is read with it, which relies on slot being declared
// before effectType.
EffectsEditorComponent::EffectsEditorComponent(EditorController& editorController, int slotIndex)
    : controller(editorController), slot(std::clamp(slotIndex, 0, kEfxSlotCount - 1)),
      effectType(controller.getParameterHandles().currentEfxType(slot))
{
    const ParameterHandles& handles = controller.getParameterHandles();
    juce::UndoManager* undo = &controller.getUndoManager();
    typeChoice.setTextWhenNothingSelected("Type");
    typeAttachment = EffectPageParts::attachChoice(typeChoice, handles.efxType(slot), undo);
    onAttachment = EffectPageParts::attachSwitch(onSwitch, handles.efxOn(slot), undo);
    // Listened to once it shows the page's own type, so that building announces nothing.
    typeChoice.addListener(this);
    addKnobs();
    addAndMakeVisible(typeChoice);
    addAndMakeVisible(onSwitch);
}

EffectsEditorComponent::~EffectsEditorComponent()
{
    typeChoice.removeListener(this);
}

void EffectsEditorComponent::addKnobs()
{
    const ParameterHandles& handles = controller.getParameterHandles();
    const cEfxTypeInfo& type = cEfxTable().getEfxType(effectType);
    for (int index = 0; index < type.count; ++index)
    {
        auto knob = std::make_unique<LabelledParameter>(handles.efx(slot, effectType, index),
                                                        &controller.getUndoManager(), false);
        knob->setName(type.params[index].name);
        addAndMakeVisible(*knob);
        parameterKnobs.push_back(std::move(knob));
    }
}

void EffectsEditorComponent::comboBoxChanged(juce::ComboBox*)
{
    // The message is delivered asynchronously, after the combo box has finished notifying, so a
    // listener may delete the page in response.
    sendChangeMessage();
}

void EffectsEditorComponent::resized()
{
    typeChoice.setBounds(EffectPageParts::typeChoiceBounds());
    onSwitch.setBounds(EffectPageParts::onSwitchBounds());
    for (int index = 0; index < getNumKnobs(); ++index)
        getKnob(index).setBounds(EffectPageParts::knobBounds(index, getWidth()));
}
