#pragma once

#include "EditorController.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "About" page: the product's name, version, plug-in format and the user and factory data
// folders the program uses. Ten clicks on the page switch it, for the rest of its life, to a
// diagnostic view with the framework version, the channel count, the host's and the engine's
// rates and block sizes, the voices and effects in use, the engine's CPU load, the preset folders
// and the number of presets; a timer keeps the live figures current. Message thread.
class AboutPageComponent
    : public juce::Component
    , private juce::Timer
    , private juce::Button::Listener
    , private juce::AsyncUpdater
{
public:
    static constexpr int refreshPeriodMs = 400;
    static constexpr int clicksForDetails = 10;

    explicit AboutPageComponent(EditorController& controller);
    ~AboutPageComponent() override;

    // The text of the view on show.
    juce::String getText() const;
    bool isShowingDetails() const { return showDetails; }
    juce::Rectangle<int> getTextArea() const { return textArea; }
    juce::Button& getCloseButton() { return closeButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void visibilityChanged() override;

private:
    // Reads the live figures; true when any changed.
    bool readFigures();
    juce::String getNormalText() const;
    juce::String getDetailsText() const;

    void timerCallback() override;
    void buttonClicked(juce::Button* button) override;
    void handleAsyncUpdate() override;

    EditorController& controller;
    int voicesInUse = 0;
    int effectsInUse = 0;
    double cpuLoadPercent = 0.0;
    bool showDetails = false;
    int clickCount = 0;
    juce::Rectangle<int> textArea;
    juce::TextButton closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutPageComponent)
};
