/*
 * Builds the panel's knobs, type boxes, switches and Edit buttons, binds them to the controller's
 * parameters with a shared undo manager, and lays them out in nested flex boxes. Each effect row
 * has two knobs whose parameters depend on the slot's current type, so a type change leads to
 * showEffectType, directly on the message thread or through a bit mask and an async update from
 * other threads. An Edit button opens nothing itself: it stores a page id and broadcasts a change
 * for a listener to act on. The constructor makes the rows before it collects their buttons or
 * shows their types.
 */
#include "RightPanelComponent.h"

#include "cEfxTable.h"
#include "ChoiceItems.h"
#include "EditorColours.h"
#include "FlexBoxes.h"
#include "OverlayPages.h"

#include <iterator>

namespace
{
// Shares of the panel's height, together with 1.0 each for the output and ambience rows: 1 + 0.2 +
// 1 + 0.2 + 1.75 + 0.3 = 4.45. A panel 445 high gives 100 to the output row, 20 to a header, 175
// to the effects and 30 to the velocity row.
constexpr float kHeaderFlex = 0.2f;
constexpr float kEffectsFlex = 1.75f;
constexpr float kVelocityFlex = 0.3f;
constexpr float kAmbienceTypeFlex = 1.5f;
// Shares of the velocity row's width, after the margins of the box and the button. A row 245 wide
// keeps 225, split into 90, 110 and 25.
constexpr float kVelocityCaptionFlex = 0.9f;
constexpr float kVelocityCurveFlex = 1.1f;
constexpr float kVelocityEditFlex = 0.25f;
constexpr float kBoxHeight = 24.0f;
constexpr float kButtonWidth = 32.0f;
constexpr float kSideMargin = 5.0f;
constexpr float kVelocityMargin = 5.0f;
// Vertical margins of the ambience and effect rows' boxes and buttons, as parts of the panel's height.
constexpr float kAmbienceMarginShare = 1.0f / 12.0f;
constexpr float kEffectMarginShare = 1.0f / 24.0f;
// The pages the Edit buttons ask for, in the order of editButtons.
constexpr int kEditPages[] = { OverlayPages::pageAmbience, OverlayPages::pageEfx1, OverlayPages::pageEfx2,
                               OverlayPages::pageEfx3, OverlayPages::pageVelocityCurve };
static_assert(std::size(kEditPages) == RightPanelComponent::editButtonCount, "one page per Edit button");
// Longer than any parameter name of the rows.
constexpr int kNameLength = 256;

juce::FlexBox boxOf(juce::FlexBox::Direction direction)
{
    return FlexBoxes::make(direction, FlexBoxes::Justify::center);
}

// The order is top, right, bottom, left. Only the vertical part varies between rows.
juce::FlexItem::Margin rowMargin(float vertical)
{
    return { vertical, kSideMargin, vertical, kSideMargin };
}

// A type box of flex `flex` and a 32-pixel button or switch, both 24 high within the row's margins.
juce::FlexItem boxItem(juce::Component& box, float flex, float verticalMargin)
{
    return juce::FlexItem(box).withFlex(flex).withHeight(kBoxHeight).withMargin(rowMargin(verticalMargin));
}

juce::FlexItem buttonItem(juce::Component& button, float verticalMargin)
{
    return juce::FlexItem(button).withWidth(kButtonWidth).withHeight(kBoxHeight).withMargin(rowMargin(verticalMargin));
}

template <typename Parameter>
juce::String nameOf(const ParameterHandle<Parameter>& parameter)
{
    return parameter->getName(kNameLength);
}
} // namespace

RightPanelComponent::RightPanelComponent(EditorController& editorController)
    : controller(editorController), handles(controller.getParameterHandles()), undo(&controller.getUndoManager())
{
    ambienceOn = std::make_unique<juce::ToggleButton>();
    velocityCaption = std::make_unique<juce::Label>("Velocity Curve", "Velocity Curve");
    velocityEdit = std::make_unique<juce::TextButton>("Edit");
    velocityCurve = std::make_unique<juce::ComboBox>("Velocity Curve Preset");
    // The items go in before the attachment is made, because the attachment selects the
    // parameter's current value by item index as it is constructed; an empty box would have
    // nothing to select. The type boxes below follow the same order.
    addChoiceItems(*velocityCurve, handles.velocityCurve.preset);
    velocityCurveAttachment =
        std::make_unique<juce::ComboBoxParameterAttachment>(*handles.velocityCurve.preset, *velocityCurve, undo);

    volumeKnob = std::make_unique<LabelledParameter>(handles.system.masterVolume, undo, false);
    panKnob = std::make_unique<LabelledParameter>(handles.system.masterPan, undo, false);
    modulationKnob = std::make_unique<LabelledParameter>(handles.system.modulation, undo, false);
    sendKnob = std::make_unique<LabelledParameter>(handles.reverb.send, undo, false);

    ambienceType = std::make_unique<juce::ComboBox>();
    addChoiceItems(*ambienceType, handles.reverb.type);
    ambienceType->setTextWhenNothingSelected("Type");
    ambienceTypeAttachment =
        std::make_unique<juce::ComboBoxParameterAttachment>(*handles.reverb.type, *ambienceType, undo);
    // A switch without a caption takes the parameter's name as its title, which gives screen
    // readers something to announce.
    ambienceOn->setTitle(nameOf(handles.reverb.enable));
    ambienceOnAttachment = std::make_unique<juce::ButtonParameterAttachment>(*handles.reverb.enable, *ambienceOn, undo);
    ambienceEdit = std::make_unique<juce::TextButton>("Edit");

    for (int slot = 0; slot < slotCount; ++slot)
        makeEffectRow(slot);

    ambienceHeader = std::make_unique<SectionHeaderComponent>("AMBIENCE");
    effectsHeader = std::make_unique<SectionHeaderComponent>("EFFECTS");
    volumeKnob->setName("Volume");
    panKnob->setName("Pan");
    modulationKnob->setName("Modulation");
    sendKnob->setName("Send");

    // This needs the rows from makeEffectRow: before that their Edit pointers are null.
    for (juce::Button* edit : editButtons())
        edit->addListener(this);
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             volumeKnob.get(), panKnob.get(), modulationKnob.get(), ambienceHeader.get(), sendKnob.get(),
             ambienceType.get(), ambienceEdit.get(), ambienceOn.get(), effectsHeader.get() })
        addAndMakeVisible(child);
    for (EffectRow& row : effectRows)
        for (juce::Component* child : std::initializer_list<juce::Component*> {
                 row.type.get(), row.param1.get(), row.param2.get(), row.edit.get(), row.on.get() })
            addAndMakeVisible(child);
    for (juce::Component* child :
         std::initializer_list<juce::Component*> { velocityCaption.get(), velocityCurve.get(), velocityEdit.get() })
        addAndMakeVisible(child);

    // Comes after addAndMakeVisible, which would otherwise bring back the knobs that a type
    // without main parameters hides.
    for (int slot = 0; slot < slotCount; ++slot)
        showEffectType(slot);
}

void RightPanelComponent::makeEffectRow(int slot)
{
    EffectRow& row = effectRows[static_cast<std::size_t>(slot)];
    const IntParameterHandle type = handles.efxType(slot);
    const BoolParameterHandle on = handles.efxOn(slot);
    row.type = std::make_unique<juce::ComboBox>();
    row.type->setTextWhenNothingSelected("Type");
    addChoiceItems(*row.type, type);
    // Until a type is known the knobs hold the placeholder.
    row.param1 = std::make_unique<LabelledParameter>(handles.expression.dummy, undo, true);
    row.param2 = std::make_unique<LabelledParameter>(handles.expression.dummy, undo, true);
    row.param1->setName("Param 1");
    row.param2->setName("Param 2");
    row.edit = std::make_unique<juce::TextButton>("Edit");
    row.on = std::make_unique<juce::ToggleButton>();
    row.on->setTitle(nameOf(on));

    // From here parameterChanged can run on another thread while the panel is still being built.
    // It then only sets a bit and triggers an update, which the message thread handles after the
    // constructor has returned.
    controller.getParameterTree().addParameterListener(type->paramID, this);
    effectTypeAttachments[static_cast<std::size_t>(slot)] =
        std::make_unique<juce::ComboBoxParameterAttachment>(*type, *row.type, undo);
    effectOnAttachments[static_cast<std::size_t>(slot)] =
        std::make_unique<juce::ButtonParameterAttachment>(*on, *row.on, undo);
}

RightPanelComponent::~RightPanelComponent()
{
    for (juce::Button* edit : editButtons())
        edit->removeListener(this);
    for (int slot = 0; slot < slotCount; ++slot)
        controller.getParameterTree().removeParameterListener(handles.efxType(slot)->paramID, this);
    // Cancelled after the parameter listeners are removed: in the other order, a late change from
    // another thread could trigger a new update for a panel being destroyed.
    cancelPendingUpdate();
}

// The order must match kEditPages, since buttonClicked uses one index for both. The static_assert
// there checks the number of entries, not their order.
std::array<juce::Button*, RightPanelComponent::editButtonCount> RightPanelComponent::editButtons() const
{
    return { ambienceEdit.get(), effectRows[0].edit.get(), effectRows[1].edit.get(), effectRows[2].edit.get(),
             velocityEdit.get() };
}

// Rebinds the two knobs of a row to the main parameters of the slot's current type. The type is
// read afresh here, so several quick changes end with the latest one on show. Message thread only,
// as it changes components.
void RightPanelComponent::showEffectType(int slot)
{
    const int type = handles.currentEfxType(slot);
    const cEfxTypeInfo& info = cEfxTable().getEfxType(type);
    EffectRow& row = effectRows[static_cast<std::size_t>(slot)];
    // A negative index means the type has no such main parameter, so its knob is hidden.
    row.param1->setVisible(info.mainParam1 >= 0);
    row.param2->setVisible(info.mainParam2 >= 0);
    // "Thru": the hidden knobs keep their binding.
    if (info.mainParam1 < 0 || info.mainParam2 < 0)
        return;
    const std::pair<LabelledParameter*, int> knobs[] = { { row.param1.get(), info.mainParam1 },
                                                         { row.param2.get(), info.mainParam2 } };
    for (const auto& [knob, index] : knobs)
    {
        // The lookup takes the type as well as the index, so the same index under another type has
        // to be bound again. With main parameters 2 and 5, the left knob gets parameter 2 and its
        // name from info.params[2], the right knob parameter 5.
        const IntParameterHandle parameter = handles.efx(slot, type, index);
        knob->attachToParameter(AnyParameterHandle { parameter.parameter, parameter.instance });
        knob->setName(juce::String::fromUTF8(info.params[index].name));
    }
    repaint();
}

// Finds the slot by its parameter id and ignores the value passed in, since showEffectType reads
// the type itself. An id that belongs to no slot does nothing.
void RightPanelComponent::parameterChanged(const juce::String& parameterID, float)
{
    // Host automation may change a type on any thread, the audio thread among them: the rows
    // change on the message thread.
    for (int slot = 0; slot < slotCount; ++slot)
    {
        if (handles.efxType(slot)->paramID != parameterID)
            continue;
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            showEffectType(slot);
            return;
        }
        // The bit is set before the trigger, so the handler is sure to find it. Changes to slots 0
        // and 2 give 1 | 4 = 5, and one update can serve both.
        pendingSlots.fetch_or(1u << slot);
        triggerAsyncUpdate();
        return;
    }
}

void RightPanelComponent::handleAsyncUpdate()
{
    // Reads and clears the mask in one step. A change that arrives during the loop sets its bit
    // anew and triggers another update, so it is not lost.
    const unsigned slots = pendingSlots.exchange(0);
    for (int slot = 0; slot < slotCount; ++slot)
        if ((slots & (1u << slot)) != 0)
            showEffectType(slot);
}

void RightPanelComponent::buttonClicked(juce::Button* button)
{
    const std::array<juce::Button*, editButtonCount> edits = editButtons();
    for (std::size_t i = 0; i < edits.size(); ++i)
        if (button == edits[i])
        {
            // Stored before the broadcast, which carries no data but its sender. Effect row 1's
            // button has index 2 in the list, so it asks for kEditPages[2], pageEfx2. If two
            // clicks come before delivery, the later page wins.
            requestedPage = kEditPages[i];
            sendChangeMessage();
            return;
        }
}

void RightPanelComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(EditorColours::mainPanelBackgroundId));
}

// Only the outer column is laid out explicitly, and it places everything inside it. A FlexItem
// keeps a pointer to its nested FlexBox, so each inner box must stay alive and in place until
// performLayout.
void RightPanelComponent::resized()
{
    using Direction = juce::FlexBox::Direction;
    const float h = static_cast<float>(getHeight());
    // Both margins grow with the panel while the boxes stay 24 high: at a height of 480 they are
    // 40 for the ambience row and 20 for an effect row.
    const float ambienceMargin = h * kAmbienceMarginShare;
    const float effectMargin = h * kEffectMarginShare;

    juce::FlexBox output = boxOf(Direction::row);
    for (LabelledParameter* knob :
         std::initializer_list<LabelledParameter*> { volumeKnob.get(), panKnob.get(), modulationKnob.get() })
        output.items.add(juce::FlexItem(*knob).withFlex(1.0f));

    juce::FlexBox ambience = boxOf(Direction::row);
    // The type box's margins take 10 and the two buttons 42 each, 94 in all. A row 344 wide leaves
    // 250, of which the knob gets 100 and the box 150.
    ambience.items = { juce::FlexItem(*sendKnob).withFlex(1.0f),
                       boxItem(*ambienceType, kAmbienceTypeFlex, ambienceMargin),
                       buttonItem(*ambienceEdit, ambienceMargin), buttonItem(*ambienceOn, ambienceMargin) };

    juce::FlexBox effects = boxOf(Direction::column);
    // Declared outside the loop because the items added to effects point at these boxes after the
    // loop ends.
    std::array<juce::FlexBox, slotCount> slots;
    for (int slot = 0; slot < slotCount; ++slot)
    {
        const EffectRow& row = effectRows[static_cast<std::size_t>(slot)];
        juce::FlexBox& box = slots[static_cast<std::size_t>(slot)];
        box = boxOf(Direction::row);
        // Visibility plays no part here: a hidden knob keeps its share, so the Edit buttons and
        // switches stay aligned across the rows. A row 394 wide leaves 300 after the fixed 94, or
        // 100 each for the box and the knobs.
        box.items = { boxItem(*row.type, 1.0f, effectMargin), juce::FlexItem(*row.param1).withFlex(1.0f),
                      juce::FlexItem(*row.param2).withFlex(1.0f), buttonItem(*row.edit, effectMargin),
                      buttonItem(*row.on, effectMargin) };
        effects.items.add(juce::FlexItem(box).withFlex(1.0f));
    }

    juce::FlexBox velocity = boxOf(Direction::row);
    velocity.items = { juce::FlexItem(*velocityCaption).withFlex(kVelocityCaptionFlex),
                       juce::FlexItem(*velocityCurve).withFlex(kVelocityCurveFlex).withMargin(kVelocityMargin),
                       juce::FlexItem(*velocityEdit).withFlex(kVelocityEditFlex).withMargin(kVelocityMargin) };

    juce::FlexBox column = boxOf(Direction::column);
    column.items = {
        juce::FlexItem(output).withFlex(1.0f),          juce::FlexItem(*ambienceHeader).withFlex(kHeaderFlex),
        juce::FlexItem(ambience).withFlex(1.0f),        juce::FlexItem(*effectsHeader).withFlex(kHeaderFlex),
        juce::FlexItem(effects).withFlex(kEffectsFlex), juce::FlexItem(velocity).withFlex(kVelocityFlex)
    };
    column.performLayout(getLocalBounds());
}
