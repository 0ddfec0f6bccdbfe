#pragma once

#include "EditorController.h"
#include "GlobalMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The centre column of the main panel: the current preset's instrument picture, its name and
// its colour bar, with back and forward buttons (and the arrow keys, while it has the focus)
// that step through the programs without wrapping. A click on the name broadcasts a change:
// the main panel then opens the preset browser. It follows the current program through the
// message bus. Message thread.
class ImageCarouselComponent
    : public juce::Component
    , public juce::Button::Listener
    , public juce::KeyListener
    , public juce::ChangeBroadcaster
    , public GlobalMessages::Listener
{
public:
    static constexpr int pictureCount = 7;
    static constexpr int colourBarCount = 6;

    // The picture a preset's img number shows, and the bar its color number draws.
    static constexpr int pictureOf(int img) { return wrapped(img, pictureCount); }
    static constexpr int colourBarOf(int color) { return wrapped(color, colourBarCount); }

    explicit ImageCarouselComponent(EditorController& controller);
    ~ImageCarouselComponent() override;

    juce::Button& getForwardButton() { return *forwardButton; }
    juce::Button& getBackButton() { return *backButton; }
    juce::Label& getPresetNameLabel() { return *presetNameLabel; }
    int getImageIndex() const { return imageIndex; }
    juce::Rectangle<float> getColourBarArea() const { return colourBarArea; }
    const juce::Image& getPicture(int index) const { return instrumentImages[static_cast<size_t>(index)]; }
    const juce::Image& getColourBar(int index) const { return colourBarImages[static_cast<size_t>(index)]; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void buttonClicked(juce::Button* button) override;
    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void handleGlobalMessage(const GlobalMessages::Message& message) override;

private:
    static constexpr int wrapped(int number, int count) { return ((number % count) + count) % count; }

    void step(int direction);
    void updateFromCurrentPreset();

    EditorController& controller;
    std::unique_ptr<juce::ImageButton> forwardButton;
    std::unique_ptr<juce::ImageButton> backButton;
    std::unique_ptr<juce::Label> presetNameLabel;
    std::array<juce::Image, pictureCount> instrumentImages;
    juce::Image forwardImage;
    juce::Image backImage;
    std::array<juce::Image, colourBarCount> colourBarImages;
    juce::Rectangle<float> colourBarArea;
    int imageIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageCarouselComponent)
};
