#pragma once

#include "EditorController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The strip across the top of the main panel: the maker's logo in the middle, About and
// Settings on the left, Undo, Redo, Save and Load on the right. About, Settings, Save and Load
// ask for their overlay page (requestedPage, then a change broadcast); Undo and Redo take back
// and restore whole user gestures. Message thread.
class TopBarComponent
    : public juce::Component
    , public juce::Button::Listener
    , public juce::ChangeBroadcaster
{
public:
    // The logo's width over its height.
    static constexpr float logoAspectRatio = 3.97395243f;

    explicit TopBarComponent(EditorController& controller);
    ~TopBarComponent() override;

    // The page asked for by the last button that asks for one.
    int getRequestedPage() const { return requestedPage; }

    juce::Rectangle<float> getLogoArea() const { return logoArea; }
    juce::DrawableButton& getAboutButton() { return *aboutButton; }
    juce::DrawableButton& getSettingsButton() { return *settingsButton; }
    juce::DrawableButton& getUndoButton() { return *undoButton; }
    juce::DrawableButton& getRedoButton() { return *redoButton; }
    juce::DrawableButton& getSaveButton() { return *saveButton; }
    juce::DrawableButton& getLoadButton() { return *loadButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    // The six buttons in the order of the rows that make them.
    std::array<std::unique_ptr<juce::DrawableButton>*, 6> buttons();

    EditorController& controller;
    int requestedPage;
    std::unique_ptr<juce::Drawable> logo;
    juce::Rectangle<float> logoArea;
    std::unique_ptr<juce::DrawableButton> aboutButton;
    std::unique_ptr<juce::DrawableButton> settingsButton;
    std::unique_ptr<juce::DrawableButton> undoButton;
    std::unique_ptr<juce::DrawableButton> redoButton;
    std::unique_ptr<juce::DrawableButton> saveButton;
    std::unique_ptr<juce::DrawableButton> loadButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TopBarComponent)
};
