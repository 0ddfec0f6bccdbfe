/*
 * Shows a block of text in one of two forms above a Close button. A timer polls the controller for
 * voices, effects and CPU load, and a change in these asks for a repaint; paint then builds the
 * text afresh. Repaints are requested through the async updater, so several requests made before
 * it runs lead to one. Clicks are counted until the detailed form is switched on, and nothing here
 * switches it off again.
 */
#include "AboutPageComponent.h"

#include "EditorColours.h"
#include "OverlayComponentHolder.h"
#include "PresetDatabase.h"
#include "ProductInfo.h"
#include "cPluginPath.h"

#include <utility>

namespace
{
constexpr int kSideMargin = 16;
constexpr int kButtonStripShare = 8; // the Close button's strip is an eighth of the page's height
constexpr int kStripInset = 3;
constexpr int kButtonShare = 4; // the Close button takes the strip's left quarter
constexpr float kNormalFontHeight = 18.0f;
constexpr float kDetailsFontHeight = 15.0f;

#if JUCE_DEBUG
constexpr const char* kBuildMode = "Debug Mode";
#else
constexpr const char* kBuildMode = "Release Mode";
#endif

juce::String folderOf(int kind)
{
    return cPluginPath().getPath(kind).getFullPathName();
}

// The folder that holds a kind's folder: the user folder, or the data folder.
juce::String parentFolderOf(int kind)
{
    return cPluginPath().getPath(kind).getParentDirectory().getFullPathName();
}

// Figures with one decimal, whatever the locale.
juce::String oneDecimal(double value)
{
    return juce::String(value, 1);
}

// Gives drawFittedText its line limit, so the limit follows the text when rows are added or
// removed.
int countLines(const juce::String& text)
{
    return juce::StringArray::fromLines(text).size();
}
} // namespace

AboutPageComponent::AboutPageComponent(EditorController& editorController) : controller(editorController)
{
    startTimer(refreshPeriodMs);
    // Read at once, so that the first paint does not have to wait for the timer's first tick.
    readFigures();
    closeButton.addListener(this);
    addAndMakeVisible(closeButton);
    setTitle("About");
}

AboutPageComponent::~AboutPageComponent()
{
    closeButton.removeListener(this);
    // JUCE asserts if an async updater is destroyed with an update still pending. The timer cannot
    // queue another one in between, since its callback runs on this same thread.
    cancelPendingUpdate();
    stopTimer();
}

bool AboutPageComponent::readFigures()
{
    const int voices = controller.getNumVoicesInUse();
    const int effects = controller.getNumEffectsInUse();
    // The controller's figure is scaled to a percentage: 0.253 becomes 25.3.
    const double load = controller.getCpuLoad() * 100.0;
    // The load is compared exactly, so a change too small to alter the shown decimal still counts
    // as one.
    if (voices == voicesInUse && effects == effectsInUse && load == cpuLoadPercent)
        return false;
    voicesInUse = voices;
    effectsInUse = effects;
    cpuLoadPercent = load;
    return true;
}

juce::String AboutPageComponent::getText() const
{
    return showDetails ? getDetailsText() : getNormalText();
}

juce::String AboutPageComponent::getNormalText() const
{
    const ProductInfo& product = getProductInfo();
    const std::pair<const char*, juce::String> rows[] = {
        { "Name", product.productName },
        { "Version", product.version },
        { "Plugin Type", controller.getWrapperTypeName() },
        { "User Data Path", parentFolderOf(cPluginPath::kUserPreset) },
        { "Factory Data Path", parentFolderOf(cPluginPath::kFactoryPreset) },
    };
    juce::String text;
    // Each row takes three lines: the caption, the value and a blank one.
    for (const auto& [caption, value] : rows)
        text << caption << "\n" << value << "\n\n";
    return text;
}

// Voices, effects and load are the figures readFigures stored last. The rest is asked for at each
// call, and a change there alone triggers no repaint, so it appears with the next paint.
juce::String AboutPageComponent::getDetailsText() const
{
    const ProductInfo& product = getProductInfo();
    juce::String text;
    text << "Name: " << product.productName << "\n"
         << "Version: " << product.version << "\n"
         << "Wrapper Type: " << controller.getWrapperTypeName() << "\n"
         << "SDK Version: " << juce::SystemStats::getJUCEVersion() << "\n"
         << "Compiler: " << kBuildMode << "\n\n"
         << "Number of Audio Channels " << controller.getHostChannelCount() << ":\n"
         << "pgn: samplerate=" << oneDecimal(controller.getHostSampleRate())
         << " block=" << controller.getHostBlockSize() << ",\n"
         << "dsp: samplerate=" << oneDecimal(controller.getEngineSampleRate())
         << " block=" << controller.getEngineBlockSize() << ",\n"
         << "Voice in use = " << voicesInUse << ",\n"
         << "Effect in use = " << effectsInUse << ",\n"
         << "cpu load = " << oneDecimal(cpuLoadPercent) << " %,\n"
         << "\n"
         << "User Preset Path:\n"
         << folderOf(cPluginPath::kUserPreset) << "\n"
         << "Factory Preset Path:\n"
         << folderOf(cPluginPath::kFactoryPreset) << "\n"
         << "Number of Presets: " << controller.getPresetDatabase().getPresetCount() << "\n";
    return text;
}

void AboutPageComponent::paint(juce::Graphics& g)
{
    if (showDetails)
    {
        g.setColour(findColour(EditorColours::aboutDetailsBackgroundId));
        g.fillRect(textArea);
    }
    const juce::String text = getText();
    g.setColour(findColour(EditorColours::aboutTextId));
    g.setFont(juce::Font(showDetails ? kDetailsFontHeight : kNormalFontHeight));
    g.drawFittedText(text, textArea, juce::Justification::centred, countLines(text));
}

void AboutPageComponent::resized()
{
    // For a page of 600 by 400 the text area starts as 568 wide. The strip takes 50 from its
    // bottom and leaves 350 for the text. After the insets the strip is 562 by 41, and the button
    // gets 140 of that width.
    textArea = getLocalBounds().reduced(kSideMargin, 0);
    juce::Rectangle<int> strip =
        textArea.removeFromBottom(std::min(textArea.getHeight(), getHeight() / kButtonStripShare));
    strip.removeFromTop(std::min(strip.getHeight(), kStripInset));
    strip = strip.reduced(kStripInset);
    closeButton.setBounds(strip.removeFromLeft(strip.getWidth() / kButtonShare));
}

void AboutPageComponent::mouseDown(const juce::MouseEvent&)
{
    // Tested for equality, so the tenth click acts and later ones do nothing. Clicks on the Close
    // button go to that button and are not counted.
    if (++clickCount != clicksForDetails)
        return;
    showDetails = true;
    triggerAsyncUpdate();
}

void AboutPageComponent::visibilityChanged()
{
    // Starts the count again whenever the page is shown or hidden, so the clicks must all fall
    // within one showing. The chosen view is kept.
    clickCount = 0;
}

void AboutPageComponent::timerCallback()
{
    if (readFigures())
        triggerAsyncUpdate();
}

void AboutPageComponent::buttonClicked(juce::Button* button)
{
    if (button != &closeButton)
        return;
    // The holder is searched for among the parents, so the page needs no reference to it. Outside
    // a holder the click does nothing.
    if (auto* holder = findParentComponentOfClass<OverlayComponentHolder>())
        holder->hideAllPages();
}

void AboutPageComponent::handleAsyncUpdate()
{
    repaint();
}
