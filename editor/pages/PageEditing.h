#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Pieces the tuning pages share: the notes held on the keyboard state, the hand-over of a
// keyboard callback to the message thread, one edit gesture at a time for the host, and the
// values a page found when it opened, to put back when its edit is cancelled.
namespace PageEditing
{
// The notes held on the keyboard state, in order of arrival (a key may be held more than once).
// Message thread.
class HeldNotes
{
public:
    struct Note
    {
        int key = 0;
        int velocity = 0; // 0..127
    };

    void add(int key, int velocity) { notes.push_back({ key, velocity }); }
    // Removes every occurrence of the key.
    void remove(int key);

    // The keyboard state's calls, from any thread: the note (velocity 0..1) is added or removed
    // on the message thread and the page repainted, unless the page is gone by then; arrived
    // runs there with the key after it is added.
    void follow(juce::Component& page, int key, float velocity, std::function<void(int key)> arrived = {});
    void release(juce::Component& page, int key);
    bool contains(int key) const;
    const std::vector<Note>& get() const { return notes; }

private:
    std::vector<Note> notes;
};

// One change gesture at a time, so that a drag reaches the host (and the undo history) as one
// gesture on the parameter it edits. Message thread.
class ParameterGesture
{
public:
    ~ParameterGesture() { end(); }

    // Ends the gesture on another parameter and begins one on this one.
    void begin(juce::RangedAudioParameter& parameter);
    void end();
    // Inside the gesture when it is on this parameter, otherwise as a gesture of its own.
    void setValue(juce::RangedAudioParameter& parameter, float normalisedValue);
    void setInt(juce::AudioParameterInt& parameter, int value);

private:
    juce::RangedAudioParameter* current = nullptr;
};

// Integer parameters with the values they had when a page opened. Restoring assigns them in
// the order given, so a selector listed before the values it rewrites is put back first.
// Message thread.
class OpeningValues
{
public:
    void take(const std::vector<juce::AudioParameterInt*>& parameters);
    void restore() const;
    bool isTaken() const { return !values.empty(); }

private:
    struct Value
    {
        juce::AudioParameterInt* parameter = nullptr;
        int value = 0;
    };
    std::vector<Value> values;
};
// What a tuning page keeps while it is shown: the values it found (Escape puts them back), the
// gesture of the edit in progress and the save dialog, if one is open. Message thread.
class EditSession
{
public:
    ~EditSession();

    // The page is shown: remembers the values of the parameters, selectors first.
    void open(const std::vector<juce::AudioParameterInt*>& parameters);
    // The page is hidden: the edit in progress ends; the values stay as edited.
    void close() { gesture.end(); }
    // Escape: closes the dialog unsaved and puts back the values found at the opening.
    void cancel();
    // Opens the user-slot dialog over the page unless one is open; save gets the slot on "Ok".
    void askToSave(juce::Component& page, const juce::String& title, const juce::String& message,
                   std::function<void(int slot)> save);
    juce::AlertWindow* getSaveDialog() const { return saveDialog.getComponent(); }

    ParameterGesture gesture;

private:
    OpeningValues openingValues;
    juce::Component::SafePointer<juce::AlertWindow> saveDialog;
};
} // namespace PageEditing
