/*
 * Draws a keyboard with a tuning column above its keys, and edits the offset of one selected key
 * by dragging, wheel or arrow keys. The offsets live in the key parameters: drawing and saving
 * read them through getNoteTuning, and edits write them through setNoteTuning into the session's
 * gesture. Pointer, arrow keys and incoming notes all move the same selectedKey, which the next
 * edit applies to. Parameter changes from elsewhere come back through an asynchronous update that
 * repaints. The session opens when the page is shown, closes when it is hidden, and is cancelled
 * by Escape.
 */
#include "TemperamentEditorComponent.h"

#include "ChoiceItems.h"
#include "cTemperament.h"
#include "EditorColours.h"
#include "FlexBoxes.h"
#include "OverlayPages.h"
#include "ParameterChoices.h"
#include "ParameterHandles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kLastShownKey =
    TemperamentEditorComponent::kFirstShownKey + TemperamentEditorComponent::kShownKeyCount - 1;
constexpr int kMiddleC = 60;
constexpr float kKeyboardShare = 0.125f;
constexpr float kTopRowHeight = 24.0f;
constexpr float kTopRowGap = 5.0f;
constexpr float kMargin = 5.0f;
constexpr float kRootFlex = 0.25f;
constexpr float kSaveFlex = 0.25f;
// A full half-height bar is 100 cents; offsets are in hundredths of a cent.
constexpr float kCentsPerHalfHeight = 100.0f;
constexpr float kStepsPerCent = 100.0f;
// Has to stay the product of the two values above, 100 cents of 100 steps; mouseDrag uses it to
// undo the scaling of getBarArea.
constexpr double kOffsetPerHalfHeight = 10000.0;
constexpr int kFineStep = 1;     // with Shift
constexpr int kCoarseStep = 100; // one cent
constexpr float kAuditionVelocity = 0.5f;
constexpr int kPopUpOffset = 10;
// To the right of the pointer the pop-up ends at 10 + 60 = 70, so it flips while it would still
// fit.
constexpr int kPopUpFlipDistance = 80;
// The width of 60 plus a gap of 10, so the flipped pop-up ends 10 to the left of the pointer.
constexpr int kPopUpFlippedOffset = 70;
constexpr int kPopUpWidth = 60;
constexpr int kPopUpHeight = 40;
// One unit is the width of a tuning column. An octave of white keys takes 1.5 + 2 + 1.5 + 1.5 + 2
// + 2 + 1.5 = 12 units from C to B, just as wide as its twelve columns, which keeps the keys under
// their columns.
constexpr float kNarrowWhiteKey = 1.5f; // key units of a white key beside another white key
constexpr float kWideWhiteKey = 2.0f;   // between two black keys
constexpr float kLineThickness = 1.0f;

int stepOf(const juce::ModifierKeys& modifiers)
{
    return modifiers.isShiftDown() ? kFineStep : kCoarseStep;
}

// Key units a shown white key takes; the lowest one starts the keyboard narrow.
float whiteKeyUnits(int key)
{
    if (key == TemperamentEditorComponent::kFirstShownKey)
        return kNarrowWhiteKey;
    // E has F beside it and is narrow; D lies between two black keys and is wide.
    const bool whiteNeighbour =
        TemperamentEditorComponent::isWhiteKey(key - 1) || TemperamentEditorComponent::isWhiteKey(key + 1);
    return whiteNeighbour ? kNarrowWhiteKey : kWideWhiteKey;
}
} // namespace

TemperamentEditorComponent::TemperamentEditorComponent(EditorController& editorController)
    : controller(editorController)
{
    // The keyPressed with two arguments is a KeyListener method, so the page has to register with
    // itself to receive its own keys.
    addKeyListener(this);
    popUp.setLines({}, {});
    // The lists are filled before the attachments are made, since an attachment selects an item
    // for the parameter's present value at once.
    fillChoices();

    juce::AudioProcessorValueTreeState& tree = controller.getParameterTree();
    const ParameterHandles& handles = controller.getParameterHandles();
    presetParameter = handles.temperament.preset.parameter;
    rootParameter = handles.temperament.root.parameter;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    if (presetParameter != nullptr)
        temperamentAttachment = std::make_unique<ComboBoxAttachment>(tree, presetParameter->paramID, temperamentChoice);
    if (rootParameter != nullptr)
        rootAttachment = std::make_unique<ComboBoxAttachment>(tree, rootParameter->paramID, rootChoice);

    saveButton.addListener(this);
    setWantsKeyboardFocus(true);
    setTitle(OverlayPages::rows[OverlayPages::pageTemperament].title);
    addAndMakeVisible(saveButton);
    addAndMakeVisible(temperamentChoice);
    addAndMakeVisible(rootChoice);
    addAndMakeVisible(popUp);

    // The pointers are collected before bindParameters, which adds the listeners through this
    // array. A key without a parameter leaves a null entry, which the other methods test for.
    for (int key = 0; key < kKeyCount; ++key)
        keyParameters[static_cast<size_t>(key)] = handles.temperamentKey(key).parameter;
    bindParameters();
    updateRootVisibility();
}

TemperamentEditorComponent::~TemperamentEditorComponent()
{
    removeKeyListener(this);
    saveButton.removeListener(this);
    controller.getKeyboardState().removeListener(this);
    if (presetParameter != nullptr)
        presetParameter->removeListener(this);
    for (juce::AudioParameterInt* parameter : keyParameters)
        if (parameter != nullptr)
            parameter->removeListener(this);
    // Comes after the listeners are removed; a change arriving later could otherwise trigger a new
    // update on a page being destroyed.
    cancelPendingUpdate();
}

void TemperamentEditorComponent::fillChoices()
{
    addChoiceItems(temperamentChoice, controller.getParameterHandles().temperament.preset);
    // Item ids start at 1, because a combo box uses 0 for no selection: note 0 has id 1.
    for (int note = 0; note < cTemperament::kNoteCount; ++note)
        rootChoice.addItem(getNoteName(note), note + 1);
    temperamentChoice.setTitle("Temperament");
    rootChoice.setTitle("Root note");
}

// The root parameter gets no listener here: its attachment keeps the box up to date, and the root
// box's visibility depends on the preset alone.
void TemperamentEditorComponent::bindParameters()
{
    if (presetParameter != nullptr)
        presetParameter->addListener(this);
    for (juce::AudioParameterInt* parameter : keyParameters)
        if (parameter != nullptr)
            parameter->addListener(this);
    controller.getKeyboardState().addListener(this);
}

bool TemperamentEditorComponent::isWhiteKey(int key)
{
    // The remainder keeps the sign of key in C++, so 12 is added and the remainder taken again: -1
    // gives 11, a white key.
    switch (((key % 12) + 12) % 12)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return false;
    default:
        return true;
    }
}

juce::String TemperamentEditorComponent::getKeyName(int key) const
{
    // Key 60 gives 5 - 5 plus the controller's octave, so middle C carries exactly that number.
    // With 3 set, key 59 gives 4 - 5 + 3 = 2. Rounding down, rather than towards zero, also keeps
    // keys below 0 in the right octave.
    const int octave = static_cast<int>(std::floor(key / 12.0)) - 5 + controller.getOctaveForMiddleC();
    return juce::String(getNoteName(key)) + juce::String(octave);
}

// Keys out of range and keys without a parameter are ignored, so callers need not check. The value
// is in hundredths of a cent.
void TemperamentEditorComponent::setNoteTuning(int key, int value)
{
    if (key < 0 || key >= kKeyCount)
        return;
    if (juce::AudioParameterInt* parameter = keyParameters[static_cast<size_t>(key)])
        session.gesture.setInt(*parameter, value);
}

// Gives 0, no detuning, for a key out of range or without a parameter, so drawing and saving need
// no special case.
int TemperamentEditorComponent::getNoteTuning(int key) const
{
    if (key < 0 || key >= kKeyCount)
        return 0;
    const juce::AudioParameterInt* parameter = keyParameters[static_cast<size_t>(key)];
    return parameter != nullptr ? parameter->get() : 0;
}

void TemperamentEditorComponent::updatePopUp(int key)
{
    // An offset of -1234 is shown as "-12.34 cent".
    const double cents = getNoteTuning(key) / static_cast<double>(kStepsPerCent);
    popUp.setLines(getKeyName(key), juce::String(cents, 2) + " cent");
}

void TemperamentEditorComponent::updateRootVisibility()
{
    // Without the parameter the page behaves as for type 0.
    const int type = presetParameter != nullptr ? presetParameter->get() : 0;
    rootChoice.setVisible(cTemperament().hasRootNote(type));
}

void TemperamentEditorComponent::resized()
{
    juce::Rectangle<float> bounds = getLocalBounds().toFloat();
    // The keyboard is cut off first, then the top row and the gap; the rest is the tuning area. A
    // height of 400 gives 50, 24, 5 and 321. The limits keep a strip from being larger than what
    // is left on a very small page.
    keyboardArea =
        bounds.removeFromBottom(std::min(bounds.getHeight(), static_cast<float>(getHeight()) * kKeyboardShare));
    const juce::Rectangle<float> topRow = bounds.removeFromTop(std::min(bounds.getHeight(), kTopRowHeight));
    bounds.removeFromTop(std::min(bounds.getHeight(), kTopRowGap));
    tuningArea = bounds;

    juce::FlexBox row =
        FlexBoxes::make(FlexBoxes::Direction::row, FlexBoxes::Justify::center, FlexBoxes::Align::flexStart);
    const float height = topRow.getHeight();
    using Margin = juce::FlexItem::Margin;
    row.items.add(
        juce::FlexItem(temperamentChoice).withFlex(1.0f).withHeight(height).withMargin(Margin(0, kMargin, 0, 0)));
    row.items.add(
        juce::FlexItem(rootChoice).withFlex(kRootFlex).withHeight(height).withMargin(Margin(0, kMargin, 0, kMargin)));
    row.items.add(
        juce::FlexItem(saveButton).withFlex(kSaveFlex).withHeight(height).withMargin(Margin(0, 0, 0, kMargin)));
    row.performLayout(topRow);
}

// Columns are equally wide for black and white keys. keyAt does the reverse calculation, so the
// two must change together.
juce::Rectangle<float> TemperamentEditorComponent::getColumnArea(int key) const
{
    const float width = tuningArea.getWidth() / kShownKeyCount;
    return { tuningArea.getX() + static_cast<float>(key - kFirstShownKey) * width, tuningArea.getY(), width,
             tuningArea.getHeight() };
}

juce::Rectangle<float> TemperamentEditorComponent::getBarArea(int key) const
{
    const float cents = static_cast<float>(getNoteTuning(key)) / kStepsPerCent;
    // With a half height of 160, an offset of 2500 is 25 cents and a bar of 40, growing up from
    // the centre line; -2500 gives the same length downwards.
    const float length = std::abs(cents) / kCentsPerHalfHeight * halfTuningHeight();
    const juce::Rectangle<float> column = getColumnArea(key);
    const float centre = tuningArea.getY() + halfTuningHeight();
    if (cents > 0.0f)
        return { column.getX(), centre - length, column.getWidth(), length };
    if (cents < 0.0f)
        return { column.getX(), centre, column.getWidth(), length };
    // An offset of 0 gives an empty area, and paintBars draws no bar for it.
    return {};
}

// The order matters: white keys reach under the black ones, which must therefore come later, and
// the scale is drawn last to stay readable over the bars. The scale also uses the font that
// paintWhiteKeys sets for the middle C label.
void TemperamentEditorComponent::paint(juce::Graphics& g)
{
    paintWhiteKeys(g);
    paintBlackKeys(g);
    paintBars(g);
    paintScale(g);
}

void TemperamentEditorComponent::paintWhiteKeys(juce::Graphics& g) const
{
    const float unit = keyboardArea.getWidth() / kShownKeyCount;
    float x = keyboardArea.getX();
    for (int key = kFirstShownKey; key <= kLastShownKey; ++key)
    {
        if (!isWhiteKey(key))
            continue;
        const juce::Rectangle<float> area(x, keyboardArea.getY(), unit * whiteKeyUnits(key), keyboardArea.getHeight());
        // Black keys are skipped without moving x, because the widths of the white keys already
        // include their space.
        x = area.getRight();
        g.setColour(
            findColour(heldNotes.contains(key) ? EditorColours::tuningKeyHeldId : EditorColours::tuningKeyWhiteId));
        g.fillRect(area);
        g.setColour(findColour(EditorColours::tuningKeyOutlineId));
        g.drawRect(area, kLineThickness);
        if (key == kMiddleC)
        {
            // The scale's texts below keep this font.
            g.setColour(findColour(EditorColours::tuningKeyLabelId));
            g.setFont(juce::Font(area.getWidth() * 0.5f));
            g.drawText("C" + juce::String(controller.getOctaveForMiddleC()), area, juce::Justification::centredBottom,
                       false);
        }
    }
}

void TemperamentEditorComponent::paintBlackKeys(juce::Graphics& g) const
{
    const float unit = keyboardArea.getWidth() / kShownKeyCount;
    for (int key = kFirstShownKey; key <= kLastShownKey; ++key)
    {
        if (isWhiteKey(key))
            continue;
        // A black key is one unit wide and stands at its own column, whatever the widths of the
        // white keys around it.
        const juce::Rectangle<float> area(keyboardArea.getX() + static_cast<float>(key - kFirstShownKey) * unit,
                                          keyboardArea.getY(), unit, blackKeyLength * keyboardArea.getHeight());
        g.setColour(
            findColour(heldNotes.contains(key) ? EditorColours::tuningKeyHeldId : EditorColours::tuningKeyBlackId));
        g.fillRect(area);
        g.setColour(findColour(EditorColours::tuningKeyOutlineId));
        g.drawRect(area, kLineThickness);
    }
}

// Each column is built up in layers: the bar, the outline, the black key colour and, on top, the
// colour of a held note.
void TemperamentEditorComponent::paintBars(juce::Graphics& g) const
{
    for (int key = kFirstShownKey; key <= kLastShownKey; ++key)
    {
        const juce::Rectangle<float> bar = getBarArea(key);
        if (!bar.isEmpty())
        {
            g.setColour(
                findColour(key == selectedKey ? EditorColours::tuningBarSelectedId : EditorColours::tuningBarId));
            g.fillRect(bar);
        }
        const juce::Rectangle<float> column = getColumnArea(key);
        g.setColour(findColour(EditorColours::tuningColumnOutlineId));
        g.drawRect(column, kLineThickness);
        if (!isWhiteKey(key))
        {
            g.setColour(findColour(EditorColours::tuningColumnBlackKeyId));
            g.fillRect(column);
        }
        if (heldNotes.contains(key))
        {
            g.setColour(findColour(EditorColours::tuningColumnHeldId));
            g.fillRect(column);
        }
    }
}

void TemperamentEditorComponent::paintScale(juce::Graphics& g) const
{
    const juce::Rectangle<int> area = tuningArea.toNearestInt();
    const float centre = tuningArea.getY() + halfTuningHeight();
    g.setColour(findColour(EditorColours::tuningScaleId));
    g.drawRect(tuningArea, kLineThickness);
    g.drawHorizontalLine(static_cast<int>(centre), tuningArea.getX(), tuningArea.getRight());
    g.drawFittedText("+100", area, juce::Justification::centredTop, 1);
    g.drawFittedText("-100", area, juce::Justification::centredBottom, 1);

    g.setColour(findColour(EditorColours::tuningScaleMinorId));
    // The quarter lines stand for 50 cents either way: in a height of 320 they lie at 80 and 240,
    // with the centre at 160.
    const int quarter = static_cast<int>(tuningArea.getHeight() * 0.25f);
    const int threeQuarters = static_cast<int>(tuningArea.getHeight() * 0.75f);
    // The area is cut off at the line, so that the text aligned to its bottom stands just above
    // it.
    g.drawFittedText("+50", area.withHeight(quarter), juce::Justification::centredBottom, 1);
    g.drawFittedText("-50", area.withHeight(threeQuarters), juce::Justification::centredBottom, 1);
    g.drawHorizontalLine(area.getY() + quarter, tuningArea.getX(), tuningArea.getRight());
    g.drawHorizontalLine(area.getY() + threeQuarters, tuningArea.getX(), tuningArea.getRight());
}

int TemperamentEditorComponent::keyAt(float x) const
{
    const float width = tuningArea.getWidth() / kShownKeyCount;
    // Before the first layout the width is 0; the selection stays and the division is avoided.
    if (width <= 0.0f)
        return selectedKey;
    // The tuning area starts at the left edge of the page, so x needs no offset. The limits keep
    // the result a valid index into keyParameters, also when the pointer is outside the page.
    return juce::jlimit(0, kKeyCount - 1, static_cast<int>(x / width + kFirstShownKey));
}

void TemperamentEditorComponent::mouseMove(const juce::MouseEvent& event)
{
    // Positions are relative to the component that got the event, so those of another component
    // would give a wrong key.
    if (event.eventComponent != this)
        return;
    const int key = keyAt(event.position.x);
    // The pop-up is only moved when the pointer reaches another key; within one column it stays
    // where it is.
    if (key == selectedKey)
        return;
    selectedKey = key;
    updatePopUp(key);
    const int x = event.x > getWidth() - kPopUpFlipDistance ? event.x - kPopUpFlippedOffset : event.x + kPopUpOffset;
    popUp.setBounds(x, event.y + kPopUpOffset, kPopUpWidth, kPopUpHeight);
    repaint();
}

void TemperamentEditorComponent::mouseEnter(const juce::MouseEvent&)
{
    popUp.setVisible(true);
}

void TemperamentEditorComponent::mouseExit(const juce::MouseEvent&)
{
    popUp.setVisible(false);
}

void TemperamentEditorComponent::mouseDown(const juce::MouseEvent& event)
{
    const juce::Point<float> position(static_cast<float>(event.x), static_cast<float>(event.y));
    if (keyboardArea.contains(position))
    {
        // The key was chosen by the last mouse move, from the horizontal position alone, so the
        // column above decides which note sounds.
        controller.getKeyboardState().noteOn(controller.getKeyboardMidiChannel(), selectedKey, kAuditionVelocity);
        // Tells mouseUp to send the note off instead of ending a parameter gesture.
        dragging = false;
        return;
    }
    // Focus can only be taken by a component that is on screen.
    if (tuningArea.contains(position) && isShowing())
        grabKeyboardFocus();
    dragging = true;
    dragStartY = event.y;
    const float offset = static_cast<float>(getNoteTuning(selectedKey));
    const int length = static_cast<int>(std::abs(offset / kStepsPerCent) / kCentsPerHalfHeight * halfTuningHeight());
    // The end of the bar at the start of the drag, measured from the top of the tuning area. With
    // a half height of 160, an offset of 2500 gives 160 - 40 = 120. mouseDrag moves on from here,
    // so the value does not jump to the pointer on a click.
    barStartY = static_cast<int>(offset >= 0.0f ? halfTuningHeight() - static_cast<float>(length)
                                                : halfTuningHeight() + static_cast<float>(length));
    // The gesture stays open for the whole drag and is ended by mouseUp.
    if (juce::AudioParameterInt* parameter = keyParameters[static_cast<size_t>(selectedKey)])
        session.gesture.begin(*parameter);
}

void TemperamentEditorComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (!dragging)
        return;
    const double half = halfTuningHeight();
    // A tuning area without height would lead to a division by 0 below.
    if (half <= 0.0)
        return;
    // The bar's end moves by as much as the pointer has moved since the press.
    const double barEnd = barStartY - dragStartY + event.y;
    // Negated because y grows downwards while the offset grows upwards. Dragging up by 16 from a
    // bar end of 120 gives 104, and 56 * 10000 / 160 = 3500, or 35 cents.
    setNoteTuning(selectedKey, static_cast<int>(-(barEnd - half) * kOffsetPerHalfHeight / half));
    updatePopUp(selectedKey);
    repaint();
}

void TemperamentEditorComponent::mouseUp(const juce::MouseEvent&)
{
    // The flag tells which kind of press is being released: a drag in the tuning area or a note on
    // the keyboard.
    if (dragging)
    {
        dragging = false;
        session.gesture.end();
        return;
    }
    controller.getKeyboardState().noteOff(controller.getKeyboardMidiChannel(), selectedKey, kAuditionVelocity);
}

void TemperamentEditorComponent::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The axis that moved further counts, with the horizontal one negated to match the direction
    // of the vertical one. Only the sign is used below: each event is one step, however large its
    // movement.
    float amount = std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (wheel.isReversed)
        amount = -amount;
    // A wheel event that moves nothing changes nothing.
    if (amount == 0.0f)
        return;
    const int step = stepOf(event.mods);
    editSelectedKey(amount > 0.0f ? step : -step);
}

bool TemperamentEditorComponent::keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // Keys that a child component passes up are left alone, so the selectors and the save button
    // keep their own handling.
    if (originatingComponent != this)
        return false;
    if (key.isKeyCode(juce::KeyPress::escapeKey))
    {
        cancelEdit();
        return true;
    }
    const int step = stepOf(key.getModifiers());
    bool arrow = true;
    if (key.isKeyCode(juce::KeyPress::upKey))
        setNoteTuning(selectedKey, getNoteTuning(selectedKey) + step);
    else if (key.isKeyCode(juce::KeyPress::downKey))
        setNoteTuning(selectedKey, getNoteTuning(selectedKey) - step);
    else if (key.isKeyCode(juce::KeyPress::leftKey))
        selectedKey = std::max(0, selectedKey - 1);
    else if (key.isKeyCode(juce::KeyPress::rightKey))
        selectedKey = std::min(kKeyCount - 1, selectedKey + 1);
    else
        arrow = false;
    updatePopUp(selectedKey);
    repaint();
    // False for other keys, so that they pass on to the next handler.
    return arrow;
}

void TemperamentEditorComponent::editSelectedKey(int change)
{
    setNoteTuning(selectedKey, getNoteTuning(selectedKey) + change);
    updatePopUp(selectedKey);
    repaint();
}

void TemperamentEditorComponent::visibilityChanged()
{
    // A drag does not outlast hiding or showing, so later drag events change nothing until the
    // next press.
    dragging = false;
    if (!isVisible())
    {
        session.close();
        return;
    }
    // The selectors first, since they rewrite the keys.
    std::vector<juce::AudioParameterInt*> parameters { presetParameter, rootParameter };
    parameters.insert(parameters.end(), keyParameters.begin(), keyParameters.end());
    session.open(parameters);
    // The page can be visible inside a parent that is not, and then it cannot take the focus.
    if (isShowing())
        grabKeyboardFocus();
}

void TemperamentEditorComponent::cancelEdit()
{
    dragging = false;
    // Cancelled before the callback, because a callback that hides the page makes
    // visibilityChanged close the session.
    session.cancel();
    if (onCancel != nullptr)
        onCancel();
}

void TemperamentEditorComponent::buttonClicked(juce::Button* button)
{
    if (button == &saveButton)
        session.askToSave(*this, "Save Temperament", "Select which slot to save this temperament to",
                          [this](int slot) { save(slot); });
}

// Slots count from 1: slot 1 is kFirstUserType itself. Keys without a parameter are saved as 0.
void TemperamentEditorComponent::save(int slot) const
{
    cTemperament::Tuning values {};
    for (int key = 0; key < kKeyCount; ++key)
        values[static_cast<size_t>(key)] = static_cast<std::int16_t>(getNoteTuning(key));
    // A failed save leaves the slot as it was.
    cTemperament().saveUser(cTemperament::kFirstUserType - 1 + slot, values);
}

// Also runs for notes that mouseDown plays, since they go through the same keyboard state. The key
// handed to the callback becomes the selected one, ready to be edited.
void TemperamentEditorComponent::handleNoteOn(juce::MidiKeyboardState*, int, int midiNoteNumber, float velocity)
{
    heldNotes.follow(*this, midiNoteNumber, velocity, [this](int key) { selectedKey = key; });
}

void TemperamentEditorComponent::handleNoteOff(juce::MidiKeyboardState*, int, int midiNoteNumber, float)
{
    heldNotes.release(*this, midiNoteNumber);
}

void TemperamentEditorComponent::parameterValueChanged(int, float)
{
    // Parameter listeners may be called on the audio thread, where components must not be touched.
    // Changes that come close together, such as a preset rewriting the keys, are also merged into
    // one repaint.
    triggerAsyncUpdate();
}

void TemperamentEditorComponent::handleAsyncUpdate()
{
    // Runs on the message thread; the changed parameter may be the preset, which decides whether a
    // root note applies.
    updateRootVisibility();
    repaint();
}
