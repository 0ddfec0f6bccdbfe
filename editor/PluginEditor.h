#pragma once

#include "EditorController.h"
#include "MainPanelComponent.h"
#include "Q8MLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The window content a host or the standalone application shows for one processor: the main
// panel, laid out at 800 x 550 and scaled uniformly to the window, which keeps the aspect ratio
// 16:11 between 600 x 450 and 1600 x 1200. It holds the process-wide look-and-feel and tooltip
// window while it lives; every editor of the process shares them. Message thread.
class AudioPluginAudioProcessorEditor
    : public juce::AudioProcessorEditor
    , public juce::ChangeListener
{
public:
    static constexpr int logicalWidth = MainPanelComponent::logicalWidth;
    static constexpr int logicalHeight = MainPanelComponent::logicalHeight;
    static constexpr double aspectRatio = 16.0 / 11.0;
    static constexpr int minimumWidth = 600;
    static constexpr int minimumHeight = 450;
    static constexpr int maximumWidth = 1600;
    static constexpr int maximumHeight = 1200;
    static constexpr int tooltipDelayMs = 700;

    AudioPluginAudioProcessorEditor(juce::AudioProcessor& audioProcessor, EditorController& editorController);
    ~AudioPluginAudioProcessorEditor() override;

    // The tooltip window of the process, made when none is alive; it lives while an editor
    // holds it.
    static std::shared_ptr<juce::TooltipWindow> getSharedTooltipWindow();

    MainPanelComponent& getMainPanel() { return *mainPanel; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    // The splash screen reports its end here once it is built.
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    std::shared_ptr<juce::TooltipWindow> tooltipWindow;
    EditorController& controller;
    // Outlives the main panel, which draws with it.
    std::shared_ptr<Q8MLookAndFeel> lookAndFeel;
    std::unique_ptr<MainPanelComponent> mainPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessorEditor)
};
