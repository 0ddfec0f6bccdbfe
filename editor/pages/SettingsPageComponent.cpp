/*
 * Shows a few settings as rows of a caption and a control, and writes changes back as they are
 * made. The channel and the update check are read from the controller's settings at construction
 * and at each showing; their listener callbacks store the new value and then save and announce it
 * through settingsChanged. The expression choice takes another path: an attachment ties it
 * straight to its parameter. Whether the program runs standalone is decided once and selects the
 * rows that are added and laid out.
 */
#include "SettingsPageComponent.h"

#include "AudioDeviceDialog.h"
#include "ChoiceItems.h"
#include "cLog.h"
#include "cSettings.h"
#include "FlexBoxes.h"
#include "ParameterHandles.h"

namespace
{
constexpr int kSideMargin = 32;
constexpr int kTopBottomMargin = 16;
constexpr float kCaptionFlex = 1.0f;
// Caption and control share the width 1 to 0.4: a row of 700 gives 500 to the caption and 200 to
// the control.
constexpr float kControlFlex = 0.4f;

juce::FlexBox makeBox(juce::FlexBox::Direction direction)
{
    return FlexBoxes::make(direction, FlexBoxes::Justify::spaceAround);
}

juce::FlexBox makeRow(juce::Component& caption, juce::Component& control)
{
    juce::FlexBox row = makeBox(juce::FlexBox::Direction::row);
    const auto height = static_cast<float>(SettingsPageComponent::rowHeight);
    row.items.add(juce::FlexItem(caption).withMinHeight(height).withFlex(kCaptionFlex));
    row.items.add(juce::FlexItem(control).withMinHeight(height).withFlex(kControlFlex));
    return row;
}
} // namespace

SettingsPageComponent::SettingsPageComponent(EditorController& editorController)
    : controller(editorController),
      standalone(controller.getWrapperType() == juce::AudioProcessor::wrapperType_Standalone)
{
    setUpControls();
    // The channel items must exist before one can be selected by its id, so this follows
    // setUpControls.
    showSettings();
    // The attachment turns the parameter's value into a position in the list, so it is made after
    // the choices are filled. Without the parameter the box stays unattached.
    if (const IntParameterHandle& assign = controller.getParameterHandles().expression.assign)
        expressionAttachment = std::make_unique<juce::ComboBoxParameterAttachment>(*assign, expressionChoice,
                                                                                   &controller.getUndoManager());
    addRows();
    updateCheckToggle.addListener(this);
    audioSettingsButton.addListener(this);
    channelChoice.addListener(this);
    setTitle("Settings");
}

SettingsPageComponent::~SettingsPageComponent()
{
    audioSettingsButton.removeListener(this);
    channelChoice.removeListener(this);
    updateCheckToggle.removeListener(this);
    // The attachment refers to expressionChoice and must go while that box still exists.
    expressionAttachment.reset();
}

void SettingsPageComponent::setUpControls()
{
    // The ids are the channel values that the settings store, so no conversion is needed in either
    // direction. They start at 1 because a combo box uses 0 for no selection.
    for (int channel = 1; channel <= anyChannelId; ++channel)
        channelChoice.addItem(cSettings::getChannelName(channel), channel);
    addChoiceItems(expressionChoice, controller.getParameterHandles().expression.assign);
    // Screen readers name each control after its caption.
    channelChoice.setTitle(channelCaption.getText());
    expressionChoice.setTitle(expressionCaption.getText());
    updateCheckToggle.setTitle(updateCheckCaption.getText());
    audioSettingsButton.setTitle(audioSettingsCaption.getText() + " " + audioSettingsButton.getButtonText());
    // Tested once, at construction.
    audioSettingsButton.setEnabled(AudioDeviceDialog::hasOpener());
}

void SettingsPageComponent::addRows()
{
    addAndMakeVisible(updateCheckCaption);
    addAndMakeVisible(updateCheckToggle);
    // In a plug-in these controls never become children. resized makes the same test, and the two
    // must agree.
    if (standalone)
    {
        addAndMakeVisible(channelCaption);
        addAndMakeVisible(channelChoice);
    }
    addAndMakeVisible(expressionCaption);
    addAndMakeVisible(expressionChoice);
    if (standalone)
    {
        addAndMakeVisible(audioSettingsCaption);
        addAndMakeVisible(audioSettingsButton);
    }
}

void SettingsPageComponent::showSettings()
{
    const cSettings& settings = controller.getSettings();
    // Sending a notification here would run comboBoxChanged and write the settings file just for
    // showing the page.
    channelChoice.setSelectedId(settings.getMidiChannel(), juce::dontSendNotification);
    updateCheckToggle.setToggleState(settings.getUpdateCheck(), juce::dontSendNotification);
}

void SettingsPageComponent::settingsChanged()
{
    cSettings& settings = controller.getSettings();
    // A failed write is only logged; the message still goes out, since the settings in memory
    // already hold the new value.
    if (settings.save() != 0)
        cLog::getInstance()->print(cLog::kError, "Cannot write %s",
                                   cSettings::getSettingsFile().getFullPathName().toRawUTF8());
    controller.getGlobalMessages().postMessage({ GlobalMessages::settingsChanged, 0 });
}

void SettingsPageComponent::resized()
{
    // Tab and the page read top to bottom in this order.
    juce::FlexBox rows[4];
    int count = 0;
    if (standalone)
        rows[count++] = makeRow(channelCaption, channelChoice);
    rows[count++] = makeRow(expressionCaption, expressionChoice);
    rows[count++] = makeRow(updateCheckCaption, updateCheckToggle);
    if (standalone)
        rows[count++] = makeRow(audioSettingsCaption, audioSettingsButton);

    juce::FlexBox column = makeBox(juce::FlexBox::Direction::column);
    // The items refer to the boxes in rows, so the array has to last until performLayout has run.
    // Four rows are in use standalone, two in a plug-in.
    for (int i = 0; i < count; ++i)
        column.items.add(juce::FlexItem(rows[i]).withMinHeight(static_cast<float>(rowHeight)));
    // Four rows of 32 and the two margins of 16 need a height of 160.
    column.performLayout(getLocalBounds().reduced(kSideMargin, kTopBottomMargin));
}

void SettingsPageComponent::visibilityChanged()
{
    if (isVisible())
        showSettings();
}

void SettingsPageComponent::buttonClicked(juce::Button* button)
{
    if (button == &audioSettingsButton)
    {
        AudioDeviceDialog::open();
        return;
    }
    if (button != &updateCheckToggle)
        return;
    // The toggle has already changed when the click arrives, so this is the new state.
    controller.getSettings().setUpdateCheck(updateCheckToggle.getToggleState());
    settingsChanged();
}

void SettingsPageComponent::comboBoxChanged(juce::ComboBox* box)
{
    const int channel = box->getSelectedId();
    // An id of 0, meaning no selection, must not reach the settings as a channel.
    if (box->getName() != channelChoice.getName() || channel < 1 || channel > anyChannelId)
        return;
    controller.getSettings().setMidiChannel(channel);
    settingsChanged();
}
