#pragma once

#include "EditorController.h"
#include "PageEditing.h"
#include "PopUpInformationComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The page "Edit Temperament": the offset of every key of the 88-key range as a bar above a
// drawn keyboard, the temperament and root-note choices, key edits by mouse drag, wheel and
// arrow keys, auditioning a key, and saving the 128 offsets into a user temperament. It writes
// the per-key parameters directly and redraws when they change; Escape puts back what the page
// found when it was shown and closes it (onCancel). Message thread; parameter changes and
// keyboard-state calls from other threads are handed over.
class TemperamentEditorComponent
    : public juce::Component
    , private juce::Button::Listener
    , private juce::KeyListener
    , private juce::MidiKeyboardState::Listener
    , private juce::AudioProcessorParameter::Listener
    , private juce::AsyncUpdater
{
public:
    static constexpr int kKeyCount = 128;
    static constexpr int kFirstShownKey = 21; // A0
    static constexpr int kShownKeyCount = 88;

    explicit TemperamentEditorComponent(EditorController& controller);
    ~TemperamentEditorComponent() override;

    // Called after Escape has put the opening values back; the holder closes the page.
    std::function<void()> onCancel;

    // A key's offset in hundredths of a cent, clamped by the parameter; nothing above key 127.
    void setNoteTuning(int key, int value);
    int getNoteTuning(int key) const;
    // "C3" for key 60, with the processor's octave for middle C.
    juce::String getKeyName(int key) const;
    static bool isWhiteKey(int key);

    int getSelectedKey() const { return selectedKey; }
    bool isKeyHeld(int key) const { return heldNotes.contains(key); }
    juce::Rectangle<float> getTuningArea() const { return tuningArea; }
    juce::Rectangle<float> getKeyboardArea() const { return keyboardArea; }
    // The column of a shown key over the tuning area.
    juce::Rectangle<float> getColumnArea(int key) const;
    // The bar an offset draws in a column: empty for 0.
    juce::Rectangle<float> getBarArea(int key) const;

    juce::Button& getSaveButton() { return saveButton; }
    juce::ComboBox& getTemperamentChoice() { return temperamentChoice; }
    juce::ComboBox& getRootChoice() { return rootChoice; }
    const PopUpInformationComponent& getPopUp() const { return popUp; }
    // The open save dialog, if any.
    juce::AlertWindow* getSaveDialog() const { return session.getSaveDialog(); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    using juce::Component::keyPressed;
    // Arrows edit and select, Escape cancels; only for events of this page.
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    void buttonClicked(juce::Button* button) override;
    void handleNoteOn(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}
    void handleAsyncUpdate() override;

    void fillChoices();
    void bindParameters();
    void updatePopUp(int key);
    void updateRootVisibility();
    void editSelectedKey(int change);
    void selectKey(int key);
    void cancelEdit();
    void save(int slot) const;
    int keyAt(float x) const;
    float halfTuningHeight() const { return tuningArea.getHeight() * 0.5f; }

    void paintWhiteKeys(juce::Graphics& g) const;
    void paintBlackKeys(juce::Graphics& g) const;
    void paintBars(juce::Graphics& g) const;
    void paintScale(juce::Graphics& g) const;

    EditorController& controller;
    std::array<juce::AudioParameterInt*, kKeyCount> keyParameters {};
    juce::AudioParameterInt* presetParameter = nullptr;
    juce::AudioParameterInt* rootParameter = nullptr;
    PageEditing::HeldNotes heldNotes;
    juce::Rectangle<float> tuningArea;
    juce::Rectangle<float> keyboardArea;
    juce::TextButton saveButton { "Save" };
    juce::ComboBox temperamentChoice;
    juce::ComboBox rootChoice;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> temperamentAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rootAttachment;
    PopUpInformationComponent popUp;
    int selectedKey = 60;
    bool dragging = false;
    int dragStartY = 0;
    int barStartY = 0;
    float blackKeyLength = 0.75f;
    PageEditing::EditSession session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TemperamentEditorComponent)
};
