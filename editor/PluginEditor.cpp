/*
 * Builds the editor of one processor and carries it from first display to the update offer. The
 * constructor counts the opening, makes the panel and perhaps a splash, then sets the size, which
 * lays them out through resized(). The splash's change message reaches changeListenerCallback(),
 * which may start the update check, and a newer version comes back through newVersionAvailable().
 * The controller's opening count is read afresh whenever the splash rule is applied.
 */
#include "PluginEditor.h"

#include "SharedInstance.h"
#include "cSettings.h"

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor(juce::AudioProcessor& audioProcessor,
                                                                 EditorController& editorController)
    : juce::AudioProcessorEditor(audioProcessor), tooltipWindow(getSharedTooltipWindow()), controller(editorController),
      updateChecker(editorController.getServiceSettings())
{
    // Comes before the splash rule is applied below, because the count it tests includes this
    // editor.
    controller.countEditorOpening();
    // Installed as the framework's default before anything is made, so that every component,
    // alert and (standalone) window draws with it; this editor also names it as its own.
    lookAndFeel = Q8MLookAndFeel::getShared();
    setLookAndFeel(lookAndFeel.get());
    mainPanel = std::make_unique<MainPanelComponent>(controller);
    addAndMakeVisible(*mainPanel);
    // Added after the main panel, so the splash lies in front of it.
    if (splashRuleHolds(controller.getEditorOpenCount(), controller.getWrapperType()))
    {
        splashScreen = std::make_unique<Q8MSplashScreen>(controller);
        splashScreen->addChangeListener(this);
        addAndMakeVisible(*splashScreen);
    }

    setScaleFactor(1.0f);
    getConstrainer()->setFixedAspectRatio(aspectRatio);
    // Calls resized() at once, which uses the main panel without a null check, so the panel has to
    // exist by now.
    setSize(logicalWidth, logicalHeight);
    setResizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setResizable(true, true);
    tooltipWindow->setOpaque(false);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    if (splashScreen != nullptr)
        splashScreen->removeChangeListener(this);
    // The members are destroyed before the base component, which must not be left pointing at a
    // look-and-feel that may go with them.
    setLookAndFeel(nullptr);
    mainPanel.reset();
    splashScreen.reset();
}

bool AudioPluginAudioProcessorEditor::splashRuleHolds(int openCount, juce::AudioProcessor::WrapperType wrapperType)
{
    // Some VST2 hosts make an editor and drop it before the one the user sees.
    return openCount <= (wrapperType == juce::AudioProcessor::wrapperType_VST ? 2 : 1);
}

bool AudioPluginAudioProcessorEditor::showsSplash() const
{
    // Can turn false during this editor's life: outside VST2, a second opening makes the count 2,
    // and the first editor then ignores its splash's end.
    return splashScreen != nullptr && splashRuleHolds(controller.getEditorOpenCount(), controller.getWrapperType());
}

std::shared_ptr<juce::TooltipWindow> AudioPluginAudioProcessorEditor::getSharedTooltipWindow()
{
    // With a null parent the window sits on the desktop and belongs to no single editor.
    return SharedInstance<juce::TooltipWindow>::get(
        [] { return std::make_shared<juce::TooltipWindow>(nullptr, tooltipDelayMs); });
}

void AudioPluginAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}

void AudioPluginAudioProcessorEditor::resized()
{
    if (showsSplash())
        splashScreen->setBounds(getLocalBounds());
    mainPanel->setBounds(0, 0, logicalWidth, logicalHeight);
    // The width alone sets the scale: at 1200 wide it is 1.5, and the panel's 550 rows cover 825.
    // The panel keeps its logical bounds, while the splash gets the real ones.
    const float scale = static_cast<float>(getWidth()) / static_cast<float>(logicalWidth);
    mainPanel->setTransform(juce::AffineTransform::scale(scale));
}

void AudioPluginAudioProcessorEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // An editor without a splash never passes this test, so it starts no update check.
    if (!showsSplash() || source != splashScreen.get())
        return;
    // Kept until the editor goes; its fading snapshot stays over the editor a moment longer.
    removeChildComponent(splashScreen.get());
    if (!controller.getSettings().getUpdateCheck())
        return;
    updateChecker.setDelegate(this);
    updateChecker.startCheck();
}

juce::String AudioPluginAudioProcessorEditor::getUpdateMessage(const UpdateChecker::Version& version)
{
    return "A newer version " + version.toString() + " is available.\nWould you like to download it?";
}

void AudioPluginAudioProcessorEditor::newVersionAvailable()
{
    const juce::MessageBoxOptions options = juce::MessageBoxOptions()
                                                .withIconType(juce::MessageBoxIconType::InfoIcon)
                                                .withTitle("Update")
                                                .withMessage(getUpdateMessage(updateChecker.getLatestVersion()))
                                                .withButton("Download")
                                                .withButton("Not now")
                                                .withAssociatedComponent(this);
    // The answer may come after this editor has gone: it keeps what it needs.
    juce::AlertWindow::showAsync(options, [link = updateChecker.getDownloadLink(), opener = linkOpener](int button) {
        // The first button, Download, answers 1; any other answer opens nothing.
        if (button == 1)
            UpdateChecker::openLink(link, opener);
    });
}

juce::AudioProcessorEditor* createProcessorEditor(juce::AudioProcessor& processor, EditorController& controller)
{
    // Ownership passes to the caller.
    return new AudioPluginAudioProcessorEditor(processor, controller);
}
