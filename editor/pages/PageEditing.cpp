/*
 * Implements the state behind a page's edits. Keyboard calls are moved to the message thread
 * before they touch the notes, so the list needs no lock. Parameter writes go through
 * ParameterGesture, and EditSession combines it with the opening values and the save dialog.
 */
#include "PageEditing.h"

#include "UserSlotDialog.h"

#include <algorithm>

namespace PageEditing
{
namespace
{
// The work for the component on the message thread: at once when called there, otherwise a
// moment later, and not at all when the component is gone by then.
void runOnMessageThread(juce::Component& component, std::function<void()> work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        work();
        return;
    }
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<juce::Component>(&component), work = std::move(work)] {
            // Only the component is checked here, so whatever else the work uses, such as the
            // HeldNotes of follow and release, must live as long as that component.
            if (safe != nullptr)
                work();
        });
}
} // namespace

void HeldNotes::remove(int key)
{
    notes.erase(std::remove_if(notes.begin(), notes.end(), [key](const Note& note) { return note.key == key; }),
                notes.end());
}

bool HeldNotes::contains(int key) const
{
    return std::any_of(notes.begin(), notes.end(), [key](const Note& note) { return note.key == key; });
}

void HeldNotes::follow(juce::Component& page, int key, float velocity, std::function<void(int key)> arrived)
{
    runOnMessageThread(page, [this, &page, key, velocity, arrived = std::move(arrived)] {
        // The velocity is cut, not rounded: 0.5 gives 63.5 and is stored as 63.
        add(key, static_cast<int>(velocity * 127.0f));
        if (arrived != nullptr)
            arrived(key);
        page.repaint();
    });
}

void HeldNotes::release(juce::Component& page, int key)
{
    runOnMessageThread(page, [this, &page, key] {
        remove(key);
        page.repaint();
    });
}

void ParameterGesture::begin(juce::RangedAudioParameter& parameter)
{
    // Repeated calls during a drag keep the same gesture open.
    if (current == &parameter)
        return;
    end();
    current = &parameter;
    current->beginChangeGesture();
}

void ParameterGesture::end()
{
    if (current != nullptr)
        current->endChangeGesture();
    // Cleared so that a second call, from close, cancel or a destructor, does not end the gesture
    // twice.
    current = nullptr;
}

void ParameterGesture::setValue(juce::RangedAudioParameter& parameter, float normalisedValue)
{
    if (current == &parameter)
    {
        parameter.setValueNotifyingHost(normalisedValue);
        return;
    }
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(normalisedValue);
    parameter.endChangeGesture();
}

void ParameterGesture::setInt(juce::AudioParameterInt& parameter, int value)
{
    // The range clamps what lies beyond it.
    setValue(parameter, parameter.convertTo0to1(static_cast<float>(value)));
}

void OpeningValues::take(const std::vector<juce::AudioParameterInt*>& parameters)
{
    // Taking again forgets the earlier values. The parameters are kept as plain pointers and must
    // outlive this object.
    values.clear();
    for (juce::AudioParameterInt* parameter : parameters)
        if (parameter != nullptr)
            values.push_back({ parameter, parameter->get() });
}

void OpeningValues::restore() const
{
    // Plain assignments, as the processor's own rewrites make them: the host hears of every
    // value that changes back, and unchanged ones stay silent.
    for (const Value& entry : values)
        *entry.parameter = entry.value;
}
EditSession::~EditSession()
{
    gesture.end();
    saveDialog.deleteAndZero();
}

void EditSession::open(const std::vector<juce::AudioParameterInt*>& parameters)
{
    openingValues.take(parameters);
}

void EditSession::cancel()
{
    // The gesture ends before the values are put back, so the restored values are not reported as
    // part of the drag.
    gesture.end();
    saveDialog.deleteAndZero();
    openingValues.restore();
}

void EditSession::askToSave(juce::Component& page, const juce::String& title, const juce::String& message,
                            std::function<void(int slot)> save)
{
    // While a dialog is open, a further request is ignored and its save function dropped. The
    // pointer becomes null by itself when the dialog is deleted, which lets the next request
    // through.
    if (saveDialog == nullptr)
        saveDialog = UserSlotDialog::open(page, title, message, std::move(save));
}
} // namespace PageEditing
