#pragma once

#include "AIAssistantPanel.h"
#include "EditorController.h"
#include "GlobalMessages.h"
#include "ImageCarouselComponent.h"
#include "LeftPanelComponent.h"
#include "OverlayComponentHolder.h"
#include "RightPanelComponent.h"
#include "SolidColor.h"
#include "TopBarComponent.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

// Everything the editor shows, laid out at the logical size 800 x 550 and scaled by the window:
// the top bar, the left panel, the image carousel and the right panel side by side, the
// on-screen keyboard, the AI panel over the lower half of the carousel, and the overlay holder
// above a shade. Panels ask for pages by broadcasting a change; this routes them to the holder.
// Message thread.
class MainPanelComponent
    : public juce::Component
    , public juce::ChangeListener
    , public juce::ChangeBroadcaster
    , public GlobalMessages::Listener
{
public:
    static constexpr int logicalWidth = 800;
    static constexpr int logicalHeight = 550;

    // Where each part goes in a panel of the given size.
    struct Layout
    {
        juce::Rectangle<int> topBar;
        juce::Rectangle<int> leftPanel;
        juce::Rectangle<int> imageCarousel;
        juce::Rectangle<int> rightPanel;
        juce::Rectangle<int> keyboard;
        juce::Rectangle<int> aiPanel;
        juce::Rectangle<int> overlayHolder;
    };
    static Layout layOut(int width, int height);

    explicit MainPanelComponent(EditorController& controller);
    ~MainPanelComponent() override;

    const Layout& getLayout() const { return layout; }
    TopBarComponent& getTopBar() { return *topBar; }
    ImageCarouselComponent& getImageCarousel() { return *imageCarousel; }
    juce::MidiKeyboardComponent& getKeyboard() { return keyboard; }
    LeftPanelComponent& getLeftPanel() { return *leftPanel; }
    RightPanelComponent& getRightPanel() { return *rightPanel; }
    OverlayComponentHolder& getOverlayHolder() { return *overlayHolder; }
    const SolidColor& getShade() const { return *shade; }
    AIAssistantComponent& getAIPanel() { return *aiPanel; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void handleGlobalMessage(const GlobalMessages::Message& message) override;

private:
    void followKeyboardChannel();

    EditorController& controller;
    std::unique_ptr<TopBarComponent> topBar;
    std::unique_ptr<ImageCarouselComponent> imageCarousel;
    juce::MidiKeyboardComponent keyboard;
    std::unique_ptr<LeftPanelComponent> leftPanel;
    std::unique_ptr<RightPanelComponent> rightPanel;
    std::unique_ptr<OverlayComponentHolder> overlayHolder;
    std::unique_ptr<SolidColor> shade;
    std::unique_ptr<AIAssistantComponent> aiPanel;
    Layout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainPanelComponent)
};
