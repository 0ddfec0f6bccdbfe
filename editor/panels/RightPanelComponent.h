#pragma once

#include "EditorController.h"
#include "LabelledParameter.h"
#include "SectionHeaderComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

// The main panel's right column: volume, pan and modulation; the ambience (reverb send, type,
// Edit, on switch); one row per effect slot (type, the type's two main parameters, Edit, on
// switch); the velocity curve (choice and Edit). Every control is bound to its parameter, so the
// panel keeps no values. The Edit buttons ask for overlay pages. Each effect row follows its
// slot's type: the two knobs are bound to and captioned after the type's main parameters, and
// hidden for a type without them. Message thread; a type change from another thread reaches its
// row here through an asynchronous update.
class RightPanelComponent
    : public juce::Component
    , public juce::Button::Listener
    , public juce::AudioProcessorValueTreeState::Listener
    , public juce::ChangeBroadcaster
    , private juce::AsyncUpdater
{
public:
    static constexpr int slotCount = 3;
    static constexpr int editButtonCount = 5;

    // One effect slot's controls.
    struct EffectRow
    {
        std::unique_ptr<juce::ComboBox> type;
        std::unique_ptr<LabelledParameter> param1;
        std::unique_ptr<LabelledParameter> param2;
        std::unique_ptr<juce::TextButton> edit;
        std::unique_ptr<juce::ToggleButton> on;
    };

    explicit RightPanelComponent(EditorController& controller);
    ~RightPanelComponent() override;

    // The overlay page the last Edit click asked for; -1 before any.
    int getRequestedPage() const { return requestedPage; }

    LabelledParameter& getVolumeKnob() { return *volumeKnob; }
    LabelledParameter& getPanKnob() { return *panKnob; }
    LabelledParameter& getModulationKnob() { return *modulationKnob; }
    LabelledParameter& getSendKnob() { return *sendKnob; }
    juce::ComboBox& getAmbienceTypeBox() { return *ambienceType; }
    juce::TextButton& getAmbienceEditButton() { return *ambienceEdit; }
    juce::ToggleButton& getAmbienceOnSwitch() { return *ambienceOn; }
    const EffectRow& getEffectRow(int slot) const { return effectRows[static_cast<std::size_t>(slot)]; }
    juce::Label& getVelocityCaption() { return *velocityCaption; }
    juce::ComboBox& getVelocityCurveBox() { return *velocityCurve; }
    juce::TextButton& getVelocityEditButton() { return *velocityEdit; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void parameterChanged(const juce::String& parameterID, float newValue) override;

private:
    void makeEffectRow(int slot);
    // Ambience, the three effect slots, velocity curve.
    std::array<juce::Button*, editButtonCount> editButtons() const;
    // Binds and captions the slot's knobs after its current type; hides those it lacks.
    void showEffectType(int slot);
    void handleAsyncUpdate() override;

    EditorController& controller;
    const ParameterHandles& handles;
    juce::UndoManager* undo;

    std::unique_ptr<juce::ToggleButton> ambienceOn;
    std::unique_ptr<juce::Label> velocityCaption;
    std::unique_ptr<juce::TextButton> velocityEdit;
    std::unique_ptr<juce::ComboBox> velocityCurve;
    std::unique_ptr<LabelledParameter> volumeKnob;
    std::unique_ptr<LabelledParameter> panKnob;
    std::unique_ptr<LabelledParameter> modulationKnob;
    std::unique_ptr<LabelledParameter> sendKnob;
    std::unique_ptr<juce::ComboBox> ambienceType;
    std::unique_ptr<juce::TextButton> ambienceEdit;
    std::array<EffectRow, slotCount> effectRows;
    std::unique_ptr<SectionHeaderComponent> ambienceHeader;
    std::unique_ptr<SectionHeaderComponent> effectsHeader;

    // Destroyed before the controls they bind.
    std::unique_ptr<juce::ComboBoxParameterAttachment> velocityCurveAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> ambienceTypeAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> ambienceOnAttachment;
    std::array<std::unique_ptr<juce::ComboBoxParameterAttachment>, slotCount> effectTypeAttachments;
    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, slotCount> effectOnAttachments;

    // Slots (one bit each) whose type changed on another thread, for the asynchronous update.
    std::atomic<unsigned> pendingSlots { 0 };
    int requestedPage = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RightPanelComponent)
};
