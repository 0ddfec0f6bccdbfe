#pragma once

#include "EditorController.h"
#include "MainPanelComponent.h"
#include "Q8MLookAndFeel.h"
#include "Q8MSplashScreen.h"
#include "UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>

// The window content a host or the standalone application shows for one processor: the main
// panel, laid out at 800 x 550 and scaled uniformly to the window, which keeps the aspect ratio
// 16:11 between 600 x 450 and 1600 x 1200. It holds the process-wide look-and-feel and tooltip
// window while it lives; every editor of the process shares them. On the processor's first
// opening (its first two under VST2) a splash screen covers it; once the splash has ended, and
// when the settings ask for it, it checks for a newer version and offers it. Message thread.
class AudioPluginAudioProcessorEditor
    : public juce::AudioProcessorEditor
    , public juce::ChangeListener
    , public UpdateCheckerDelegate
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

    // Whether the editor that is the processor's openCount-th shows the splash screen.
    static bool splashRuleHolds(int openCount, juce::AudioProcessor::WrapperType wrapperType);
    // "A newer version 2.1.0 is available." and the question.
    static juce::String getUpdateMessage(const UpdateChecker::Version& version);

    MainPanelComponent& getMainPanel() { return *mainPanel; }
    // Null when this editor showed none.
    Q8MSplashScreen* getSplashScreen() { return splashScreen.get(); }
    UpdateChecker& getUpdateChecker() { return updateChecker; }
    // How the download address is opened (the default browser, unless a test says otherwise).
    void setLinkOpener(UpdateChecker::LinkOpener opener) { linkOpener = std::move(opener); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    // The splash screen's end: it leaves the editor, and the update check starts.
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // UpdateCheckerDelegate: the offer in an alert; a failed check shows nothing.
    void newVersionAvailable() override;
    void updateCheckFailed(juce::String) override {}

private:
    // The splash rule on the current count: a later editor of the processor ends this one's say.
    bool showsSplash() const;

    std::shared_ptr<juce::TooltipWindow> tooltipWindow;
    EditorController& controller;
    // Outlives the main panel, which draws with it.
    std::shared_ptr<Q8MLookAndFeel> lookAndFeel;
    std::unique_ptr<Q8MSplashScreen> splashScreen;
    std::unique_ptr<MainPanelComponent> mainPanel;
    UpdateChecker::LinkOpener linkOpener = UpdateChecker::openInBrowser;
    // Last, so a running check is abandoned first.
    UpdateChecker updateChecker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessorEditor)
};
