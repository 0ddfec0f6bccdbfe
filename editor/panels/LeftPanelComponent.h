#pragma once

#include "EditorController.h"
#include "GlobalMessages.h"
#include "LabelledParameter.h"
#include "SectionHeaderComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The main panel's left column: the three tuning knobs, the temperament section (temperament,
// its root note, shown only for temperaments that have one, and Edit, which asks for the
// temperament editor) and the six assignable controls of the current sound, captioned with
// what each does in that sound and hidden where a control does nothing ("None"). The captions
// follow the current program through the message bus. Message thread; a temperament change
// from another thread reaches the root note's visibility here through an asynchronous update.
class LeftPanelComponent
    : public juce::Component
    , public juce::Button::Listener
    , public juce::ChangeBroadcaster
    , public juce::AudioProcessorParameter::Listener
    , public GlobalMessages::Listener
    , private juce::AsyncUpdater
{
public:
    static constexpr int controlCount = 6;

    explicit LeftPanelComponent(EditorController& controller);
    ~LeftPanelComponent() override;

    // The overlay page the last Edit click asked for; -1 before any.
    int getRequestedPage() const { return requestedPage; }

    LabelledParameter& getMasterTuneKnob() { return *masterTuneKnob; }
    LabelledParameter& getCoarseTuneKnob() { return *coarseTuneKnob; }
    LabelledParameter& getFineTuneKnob() { return *fineTuneKnob; }
    LabelledParameter& getControlKnob(int i) { return *controlKnobs[static_cast<std::size_t>(i)]; }
    juce::ComboBox& getTemperamentBox() { return *temperamentBox; }
    juce::ComboBox& getRootBox() { return *rootBox; }
    juce::Label& getRootLabel() { return *rootLabel; }
    juce::TextButton& getEditButton() { return *editButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}
    void handleGlobalMessage(const GlobalMessages::Message& message) override;

private:
    void handleAsyncUpdate() override;
    void updateRootVisibility();
    void updateControlNames();

    EditorController& controller;
    const ParameterHandles& handles;
    std::unique_ptr<LabelledParameter> masterTuneKnob;
    std::unique_ptr<LabelledParameter> coarseTuneKnob;
    std::unique_ptr<LabelledParameter> fineTuneKnob;
    std::array<std::unique_ptr<LabelledParameter>, controlCount> controlKnobs;
    std::unique_ptr<juce::ComboBox> temperamentBox;
    std::unique_ptr<juce::TextButton> editButton;
    std::unique_ptr<juce::ComboBox> rootBox;
    std::unique_ptr<juce::Label> rootLabel;
    // Destroyed before the boxes they bind.
    std::unique_ptr<juce::ComboBoxParameterAttachment> temperamentAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> rootAttachment;
    std::unique_ptr<SectionHeaderComponent> temperamentHeader;
    std::unique_ptr<SectionHeaderComponent> controlHeader;
    int requestedPage = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LeftPanelComponent)
};
