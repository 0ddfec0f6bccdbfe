#pragma once

#include <vector>

// A key held on a model, as the pipe received it and as it passed it on.
class cPluginKeyboardNote
{
public:
    cPluginKeyboardNote(int key, int velocity, int shiftedKey)
        : m_key(key), m_velocity(velocity), m_shiftedKey(shiftedKey)
    {}
    cPluginKeyboardNote(const cPluginKeyboardNote&) = default;
    cPluginKeyboardNote(cPluginKeyboardNote&&) = default;
    cPluginKeyboardNote& operator=(const cPluginKeyboardNote&) = default;
    cPluginKeyboardNote& operator=(cPluginKeyboardNote&&) = default;
    virtual ~cPluginKeyboardNote() = default;

    int m_key;
    int m_state = 1; // always held
    int m_velocity;
    int m_shiftedKey; // after the channel's key shift; may lie outside 0-127
};

// What one model of a pipe still holds: its keys and, once a newer model has replaced it,
// the pedals that were down at that moment. It tells the pipe when the model has fallen
// silent. The damper counts as released at the process-wide threshold (10), not at 64.
class cPluginKeyboard
{
public:
    static constexpr int kReservedNotes = 128;

    cPluginKeyboard();
    virtual ~cPluginKeyboard() = default;
    cPluginKeyboard(const cPluginKeyboard&) = default;
    cPluginKeyboard& operator=(const cPluginKeyboard&) = default;

    // Takes new keys from now on, with no key held.
    void open();
    // Takes no new keys; latches a damper or a sostenuto that still holds notes.
    void close();
    bool isOpen() const { return m_open; }
    // Closed, nothing held, damper released and sostenuto not holding.
    bool isFinished() const;

    // Only an open keyboard records the key; true when it did.
    bool noteOn(int key, int velocity, int shiftedKey);
    // Removes the first note of the key and gives back its shifted key; false when none.
    bool noteOff(int key, int velocity, int& shiftedKey);
    // True when the model is to receive the controller.
    bool controlChange(int cc, int value);
    bool setSostenuto(int value);
    void clearNotes() { m_notes.clear(); }

    int getNoteCount() const { return static_cast<int>(m_notes.size()); }
    int getDamperValue() const { return m_damperValue; }
    bool isDamperLatched() const { return m_damperLatched; }
    bool isSostenutoLatched() const { return m_sostenutoLatched; }
    bool isSostenutoHolding() const { return m_sostenutoHolding; }

private:
    bool isDamperReleased(int value) const;

    bool m_open = false;
    bool m_damperLatched = false;
    bool m_sostenutoLatched = false;
    std::vector<cPluginKeyboardNote> m_notes; // in key-on order
    int m_damperValue = 0;
    bool m_sostenutoDown = false;
    // The pedal went down while a note was held and is still down.
    bool m_sostenutoHolding = false;
};
