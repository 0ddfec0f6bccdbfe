/*
 * Builds a page of reverb controls, each tied to a parameter of the controller and to its undo
 * manager. One table decides both the order of the knobs and the parameter behind each, and the
 * same index runs through the table, the knob array and the layout. Attachments and positions come
 * from EffectPageParts.
 */
#include "AmbienceEditorComponent.h"

#include "EffectPageParts.h"
#include "ParameterHandles.h"

#include <iterator>

namespace
{
struct KnobRow
{
    // Not the row's own position: Level is value 0 but stands last on the page.
    int reverbValue; // ParameterHandles::reverbValue: level, damping, size, width, pre-delay
    const char* caption;
};

// clang-format off
constexpr KnobRow kKnobRows[] = {
    {1, "Damp"},
    {2, "Room Size"},
    {3, "Width"},
    {4, "Predelay"},
    {0, "Level"},
};
// clang-format on
static_assert(std::size(kKnobRows) == AmbienceEditorComponent::knobCount, "one row per knob");
} // namespace

AmbienceEditorComponent::AmbienceEditorComponent(EditorController& editorController) : controller(editorController)
{
    const ParameterHandles& handles = controller.getParameterHandles();
    juce::UndoManager* undo = &controller.getUndoManager();
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i] = std::make_unique<LabelledParameter>(handles.reverbValue(kKnobRows[i].reverbValue), undo, false);
        knobs[i]->setName(kKnobRows[i].caption);
    }
    typeChoice.setTextWhenNothingSelected("Type");
    typeAttachment = EffectPageParts::attachChoice(typeChoice, handles.reverb.type, undo);
    onAttachment = EffectPageParts::attachSwitch(onSwitch, handles.reverb.enable, undo);
    for (std::unique_ptr<LabelledParameter>& knob : knobs)
        addAndMakeVisible(*knob);
    addAndMakeVisible(typeChoice);
    addAndMakeVisible(onSwitch);
}

AmbienceEditorComponent::~AmbienceEditorComponent() = default;

void AmbienceEditorComponent::resized()
{
    typeChoice.setBounds(EffectPageParts::typeChoiceBounds());
    onSwitch.setBounds(EffectPageParts::onSwitchBounds());
    // Only the knobs are placed by the page's width; the type choice and the switch get bounds
    // that do not depend on it.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds(EffectPageParts::knobBounds(static_cast<int>(i), getWidth()));
}
