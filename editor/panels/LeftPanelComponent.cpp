/*
 * Builds the knobs, choice boxes and headers of a column, gives the controls their parameters and
 * the shared undo manager, and arranges them in nested flex boxes. Two states are derived here:
 * the root note's visibility, recomputed from the temperament parameter when it changes, and the
 * control captions, read again from the controller on bus messages. Edit stores a page number and
 * then broadcasts a change, which carries no data, so the listener has to fetch the page with
 * getRequestedPage.
 */
#include "LeftPanelComponent.h"

#include "ChoiceItems.h"
#include "cTemperament.h"
#include "EditorColours.h"
#include "FlexBoxes.h"
#include "OverlayPages.h"

namespace
{
constexpr int kRowHeight = 24;
constexpr int kRowMargin = 10;
// Against four rows of weight 1, two headers of 0.2 make 4.4 in all: a column 440 pixels high
// gives each row 100 and each header 20.
constexpr float kHeaderFlex = 0.2f;
// The temperament choice and the root label take half the width each, so that the choice and
// Edit share the first line and the root label and its choice the second.
constexpr float kHalfWidth = 0.5f;
constexpr float kNarrowWidth = 10.0f;

juce::FlexBox rowOf(juce::FlexBox::Wrap wrap, juce::FlexBox::JustifyContent justify)
{
    return FlexBoxes::make(FlexBoxes::Direction::row, justify, FlexBoxes::Align::stretch, wrap);
}

// One control on a temperament line. With its margins it takes 24 + 2 * 10 = 44 pixels of height;
// the minimum width decides where the lines wrap, and the flex shares out what is left.
juce::FlexItem lineItem(juce::Component& component, float minimumWidth)
{
    return juce::FlexItem(component)
        .withFlex(1.0f)
        .withHeight(static_cast<float>(kRowHeight))
        .withMargin(static_cast<float>(kRowMargin))
        .withMinWidth(minimumWidth);
}
} // namespace

LeftPanelComponent::LeftPanelComponent(EditorController& editorController)
    : controller(editorController), handles(controller.getParameterHandles())
{
    juce::UndoManager* undo = &controller.getUndoManager();
    masterTuneKnob = std::make_unique<LabelledParameter>(handles.system.masterTune, undo, false);
    coarseTuneKnob = std::make_unique<LabelledParameter>(handles.system.masterCoarse, undo, false);
    fineTuneKnob = std::make_unique<LabelledParameter>(handles.system.masterFine, undo, false);

    temperamentBox = std::make_unique<juce::ComboBox>("Temperament");
    // The items have to be in the box before its attachment is made, because the attachment
    // selects the parameter's current choice as it is constructed.
    addChoiceItems(*temperamentBox, handles.temperament.preset);
    temperamentBox->setTextWhenNothingSelected("Temperament");
    rootLabel = std::make_unique<juce::Label>("Root", "Root Note");
    temperamentAttachment =
        std::make_unique<juce::ComboBoxParameterAttachment>(*handles.temperament.preset, *temperamentBox, undo);
    editButton = std::make_unique<juce::TextButton>("Edit");
    rootBox = std::make_unique<juce::ComboBox>("Temperament Root");
    addChoiceItems(*rootBox, handles.temperament.root);
    rootAttachment = std::make_unique<juce::ComboBoxParameterAttachment>(*handles.temperament.root, *rootBox, undo);
    // The attachment updates only the box, so the panel listens for itself. Both root components
    // exist by now, which the callback relies on.
    handles.temperament.preset->addListener(this);

    for (int i = 0; i < controlCount; ++i)
        controlKnobs[static_cast<std::size_t>(i)] =
            std::make_unique<LabelledParameter>(handles.control(i), undo, false);

    temperamentHeader = std::make_unique<SectionHeaderComponent>("TEMPERAMENT");
    controlHeader = std::make_unique<SectionHeaderComponent>("Q8M CONTROL");
    masterTuneKnob->setName("Master Tune");
    coarseTuneKnob->setName("Coarse Tune");
    fineTuneKnob->setName("Fine Tune");
    editButton->addListener(this);

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             masterTuneKnob.get(), coarseTuneKnob.get(), fineTuneKnob.get(), temperamentBox.get(), rootLabel.get(),
             rootBox.get(), editButton.get() })
        addAndMakeVisible(child);
    for (auto& knob : controlKnobs)
        addAndMakeVisible(*knob);
    addAndMakeVisible(*temperamentHeader);
    addAndMakeVisible(*controlHeader);

    // These two come after the children were made visible, since addAndMakeVisible would show
    // again what they hide.
    updateRootVisibility();
    updateControlNames();
    controller.getGlobalMessages().addListener(this);
}

LeftPanelComponent::~LeftPanelComponent()
{
    // The listener goes first, so that no new callback can queue an update after the pending one
    // is cancelled. In the other order an update could still be queued for a panel being
    // destroyed.
    handles.temperament.preset->removeListener(this);
    cancelPendingUpdate();
    editButton->removeListener(this);
    controller.getGlobalMessages().removeListener(this);
}

void LeftPanelComponent::updateRootVisibility()
{
    // The parameter is asked rather than the box, so the result does not depend on whether the box
    // has caught up. Only visibility changes: the layout keeps both places reserved, and no new
    // layout is needed when they return.
    const bool hasRoot = cTemperament().hasRootNote(handles.temperament.preset->get());
    rootBox->setVisible(hasRoot);
    rootLabel->setVisible(hasRoot);
}

void LeftPanelComponent::updateControlNames()
{
    const juce::StringArray names = controller.getControlNames();
    for (int i = 0; i < controlCount; ++i)
    {
        LabelledParameter& knob = *controlKnobs[static_cast<std::size_t>(i)];
        // A list shorter than the knobs leaves the rest with an empty caption. That differs from
        // "None", so with four names the last two knobs stay visible without a caption.
        knob.setName(i < names.size() ? names[i] : juce::String());
        knob.setVisible(knob.getName() != "None");
        // Setting a component's name does not redraw it.
        knob.repaint();
    }
}

void LeftPanelComponent::handleGlobalMessage(const GlobalMessages::Message& message)
{
    if (message.type == GlobalMessages::presetListChanged || message.type == GlobalMessages::programChanged)
        updateControlNames();
}

void LeftPanelComponent::parameterValueChanged(int, float)
{
    // Only the temperament is listened to. Host automation may call from any thread, the
    // audio thread among them: the components change on the message thread.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // An update queued earlier by another thread has become redundant, as the line below reads
        // the current value.
        cancelPendingUpdate();
        updateRootVisibility();
    }
    else
    {
        // Several changes before the message thread gets round to it merge into one update, which
        // then reads the latest value.
        triggerAsyncUpdate();
    }
}

void LeftPanelComponent::handleAsyncUpdate()
{
    updateRootVisibility();
}

void LeftPanelComponent::buttonClicked(juce::Button* button)
{
    if (button != editButton.get())
        return;
    // The page is stored before the broadcast, because the message is delivered later and the
    // listener reads the page then.
    requestedPage = OverlayPages::pageTemperament;
    sendChangeMessage();
}

void LeftPanelComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(EditorColours::mainPanelBackgroundId));
}

void LeftPanelComponent::resized()
{
    using Justify = juce::FlexBox::JustifyContent;
    using Wrap = juce::FlexBox::Wrap;
    const float width = static_cast<float>(getWidth());

    juce::FlexBox tuning = rowOf(Wrap::noWrap, Justify::spaceBetween);
    for (LabelledParameter* knob :
         std::initializer_list<LabelledParameter*> { masterTuneKnob.get(), coarseTuneKnob.get(), fineTuneKnob.get() })
        tuning.items.add(juce::FlexItem(*knob).withFlex(1.0f));

    // The minimum widths force the break after Edit. At a width of 300 the temperament box needs
    // 170 with its margins and Edit 30; the root label's 170 would bring the line to 370, so it
    // starts the second.
    juce::FlexBox temperament = rowOf(Wrap::wrap, Justify::spaceBetween);
    temperament.items.add(lineItem(*temperamentBox, width * kHalfWidth));
    temperament.items.add(lineItem(*editButton, kNarrowWidth));
    temperament.items.add(lineItem(*rootLabel, width * kHalfWidth));
    temperament.items.add(lineItem(*rootBox, kNarrowWidth));

    std::array<juce::FlexBox, 2> controls { rowOf(Wrap::noWrap, Justify::center),
                                            rowOf(Wrap::noWrap, Justify::center) };
    // Integer division puts controls 0 to 2 in the first row and 3 to 5 in the second.
    for (int i = 0; i < controlCount; ++i)
        controls[static_cast<std::size_t>(i / 3)].items.add(
            juce::FlexItem(*controlKnobs[static_cast<std::size_t>(i)]).withFlex(1.0f));

    // The items refer to the inner boxes without copying them, so those must outlive
    // performLayout, which lays out the nested boxes as well.
    juce::FlexBox column = FlexBoxes::make(FlexBoxes::Direction::column, Justify::spaceBetween);
    column.items = {
        juce::FlexItem(tuning).withFlex(1.0f),      juce::FlexItem(*temperamentHeader).withFlex(kHeaderFlex),
        juce::FlexItem(temperament).withFlex(1.0f), juce::FlexItem(*controlHeader).withFlex(kHeaderFlex),
        juce::FlexItem(controls[0]).withFlex(1.0f), juce::FlexItem(controls[1]).withFlex(1.0f)
    };
    column.performLayout(getLocalBounds());
}
