#pragma once

#include "EditorController.h"
#include "GlobalMessages.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The "Settings" page: the MIDI receive channel and the audio and MIDI device dialog (standalone
// application only), the pedal expression assignment (a parameter, saved with the plug-in state)
// and the automatic update check. The channel and the update check are the installation's
// settings: a change is written to the settings file at once and announced on the message bus,
// so that the on-screen keyboard follows the channel. Message thread.
class SettingsPageComponent
    : public juce::Component
    , public juce::Button::Listener
    , public juce::ComboBox::Listener
{
public:
    static constexpr int rowHeight = 32;
    static constexpr int anyChannelId = 17;

    explicit SettingsPageComponent(EditorController& controller);
    ~SettingsPageComponent() override;

    // Only the standalone application receives on one channel and owns its audio devices.
    bool showsStandaloneRows() const { return standalone; }

    juce::ComboBox& getChannelChoice() { return channelChoice; }
    juce::ComboBox& getExpressionChoice() { return expressionChoice; }
    juce::ToggleButton& getUpdateCheckToggle() { return updateCheckToggle; }
    juce::TextButton& getAudioSettingsButton() { return audioSettingsButton; }

    void resized() override;
    void visibilityChanged() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

private:
    void setUpControls();
    void addRows();
    // Shows the settings as they stand, without notification.
    void showSettings();
    // Writes the settings file and tells the listeners of the bus.
    void settingsChanged();

    EditorController& controller;
    const bool standalone;
    juce::Label updateCheckCaption { "update check", "Automatically check for updates" };
    juce::ToggleButton updateCheckToggle;
    juce::Label channelCaption { "Midi rx label", "Midi Channel" };
    juce::ComboBox channelChoice { "RxMidiChannelCombo" };
    juce::Label expressionCaption { "expression assign label", "Pedal Expression Assign" };
    juce::ComboBox expressionChoice { "expression assign list" };
    std::unique_ptr<juce::ComboBoxParameterAttachment> expressionAttachment;
    juce::Label audioSettingsCaption { "settings label", "Audio/MIDI" };
    juce::TextButton audioSettingsButton { "Settings..." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsPageComponent)
};
