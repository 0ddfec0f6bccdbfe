#include "PluginEditor.h"

#include "SharedInstance.h"

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor(juce::AudioProcessor& audioProcessor,
                                                                 EditorController& editorController)
    : juce::AudioProcessorEditor(audioProcessor), tooltipWindow(getSharedTooltipWindow()), controller(editorController)
{
    controller.countEditorOpening();
    // Installed as the framework's default before anything is made, so that every component,
    // alert and (standalone) window draws with it; this editor also names it as its own.
    lookAndFeel = Q8MLookAndFeel::getShared();
    setLookAndFeel(lookAndFeel.get());
    mainPanel = std::make_unique<MainPanelComponent>(controller);
    addAndMakeVisible(*mainPanel);
    // Hook: the splash screen is made here for the first openings (by the editor count) and
    // reports its end to changeListenerCallback, which then starts the update check.

    setScaleFactor(1.0f);
    getConstrainer()->setFixedAspectRatio(aspectRatio);
    setSize(logicalWidth, logicalHeight);
    setResizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setResizable(true, true);
    tooltipWindow->setOpaque(false);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    setLookAndFeel(nullptr);
    mainPanel.reset();
}

std::shared_ptr<juce::TooltipWindow> AudioPluginAudioProcessorEditor::getSharedTooltipWindow()
{
    return SharedInstance<juce::TooltipWindow>::get(
        [] { return std::make_shared<juce::TooltipWindow>(nullptr, tooltipDelayMs); });
}

void AudioPluginAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}

void AudioPluginAudioProcessorEditor::resized()
{
    mainPanel->setBounds(0, 0, logicalWidth, logicalHeight);
    const float scale = static_cast<float>(getWidth()) / static_cast<float>(logicalWidth);
    mainPanel->setTransform(juce::AffineTransform::scale(scale));
}

void AudioPluginAudioProcessorEditor::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Hook: the splash screen's end, then the update check (when the settings ask for it).
}

juce::AudioProcessorEditor* createProcessorEditor(juce::AudioProcessor& processor, EditorController& controller)
{
    return new AudioPluginAudioProcessorEditor(processor, controller);
}
