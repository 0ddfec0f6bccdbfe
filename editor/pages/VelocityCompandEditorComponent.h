#pragma once

#include "EditorController.h"
#include "PageEditing.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The page "Edit Velocity Curve": the curve through its nine points over a graph of input
// velocity (left to right) against output velocity (bottom to top), the curve choice, setting a
// point by click or drag, the velocities of the notes being held, and saving the nine points
// into a user curve. It writes the point parameters directly and redraws when they change;
// Escape puts back what the page found when it was shown and closes it (onCancel). Message
// thread; parameter changes and keyboard-state calls from other threads are handed over.
class VelocityCompandEditorComponent
    : public juce::Component
    , private juce::MidiKeyboardState::Listener
    , private juce::AudioProcessorParameter::Listener
    , private juce::AsyncUpdater
    , public juce::Button::Listener
{
public:
    static constexpr int kPointCount = 9;

    explicit VelocityCompandEditorComponent(EditorController& controller);
    ~VelocityCompandEditorComponent() override;

    // Called after Escape has put the opening values back; the holder closes the page.
    std::function<void()> onCancel;

    juce::Rectangle<int> getGraphArea() const { return graphArea; }
    // Where point k of the current curve lies on the page.
    juce::Point<int> getPointPosition(int k) const;
    // The x of a held velocity's line.
    float getVelocityLineX(int velocity) const;
    int getHoveredColumn() const { return hoveredColumn; }
    int getHighlightX() const { return highlightX; }
    const PageEditing::HeldNotes& getHeldNotes() const { return heldNoteVelocities; }

    juce::Button& getSaveButton() { return saveButton; }
    juce::ComboBox& getCurveChoice() { return curveChoice; }
    juce::AlertWindow* getSaveDialog() const { return session.getSaveDialog(); }

    void buttonClicked(juce::Button* button) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    void handleNoteOn(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}
    void handleAsyncUpdate() override;

    int pointValue(int k) const;
    void setPointAt(const juce::MouseEvent& event);
    void cancelEdit();
    void save(int slot) const;
    void paintColumns(juce::Graphics& g) const;
    void paintCurve(juce::Graphics& g);
    void paintHighlight(juce::Graphics& g) const;

    EditorController& controller;
    std::array<juce::AudioParameterInt*, kPointCount> pointParameters {};
    juce::AudioParameterInt* presetParameter = nullptr;
    PageEditing::HeldNotes heldNoteVelocities;
    std::array<juce::String, kPointCount - 1> pointLabels;
    int hoveredColumn = 0;
    int highlightX = 0;
    int highlightHalfWidth = 10;
    juce::Path curvePath;
    juce::ComboBox curveChoice { "Preset" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> curveAttachment;
    juce::TextButton saveButton { "Save", "Save current curve" };
    juce::Rectangle<int> graphArea;
    PageEditing::EditSession session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelocityCompandEditorComponent)
};
