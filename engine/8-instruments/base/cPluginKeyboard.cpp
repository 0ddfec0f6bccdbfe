/*
 * Tracks the keys and pedals that keep one model alive, so that a replaced model goes only when
 * nothing holds it. An open keyboard records keys and follows the pedals; close latches a pedal
 * that is still holding, and the latch lets the old model hear that pedal until it is released.
 * isFinished combines keys, damper and sostenuto, and stays false while the keyboard is open.
 */
#include "cPluginKeyboard.h"

#include "cXConveter.h"
#include "CMidiChannel.h"

namespace
{} // namespace

cPluginKeyboard::cPluginKeyboard()
{
    m_notes.reserve(kReservedNotes);
}

void cPluginKeyboard::open()
{
    if (m_open)
        return;
    m_open = true;
    m_notes.clear();
}

void cPluginKeyboard::close()
{
    if (!m_open)
        return;
    m_open = false;
    if (!isDamperReleased(m_damperValue))
        m_damperLatched = true;
    if (m_sostenutoHolding)
        m_sostenutoLatched = true;
}

bool cPluginKeyboard::isFinished() const
{
    if (m_open || !m_notes.empty())
        return false;
    return isDamperReleased(m_damperValue) && !m_sostenutoHolding;
}

bool cPluginKeyboard::noteOn(int key, int velocity, int shiftedKey)
{
    if (!m_open)
        return false;
    m_notes.emplace_back(key, velocity, shiftedKey);
    return true;
}

bool cPluginKeyboard::noteOff(int key, int /*velocity*/, int& shiftedKey)
{
    for (auto note = m_notes.begin(); note != m_notes.end(); ++note)
    {
        // A key struck twice has two notes, and each key-off removes the older one.
        if (note->m_key == key)
        {
            shiftedKey = note->m_shiftedKey;
            m_notes.erase(note);
            return true;
        }
    }
    return false;
}

bool cPluginKeyboard::controlChange(int cc, int value)
{
    switch (cc)
    {
    case cMidiCC::kDamper:
        if (m_damperLatched)
        {
            // The old model hears the damper up to and including the value that releases it.
            m_damperValue = value;
            if (isDamperReleased(value))
                m_damperLatched = false;
            return true;
        }
        // Closed and not latched: the damper now belongs to the newer model and must not keep this
        // one alive.
        if (!m_open)
            return false;
        m_damperValue = value;
        return true;
    case cMidiCC::kSostenuto:
        return setSostenuto(value);
    case cMidiCC::kAllSoundOff:
    case cMidiCC::kAllNotesOff:
        m_notes.clear();
        return true;
    case cMidiCC::kResetAllControllers:
        if (value != 0)
            return true;
        if (m_damperLatched || m_open)
        {
            m_damperValue = 0;
            m_damperLatched = false;
        }
        if (m_sostenutoDown)
        {
            m_sostenutoDown = false;
            m_sostenutoHolding = false;
        }
        if (m_sostenutoLatched && !m_sostenutoHolding)
            m_sostenutoLatched = false;
        return true;
    default:
        return true;
    }
}

bool cPluginKeyboard::setSostenuto(int value)
{
    const bool down = cMidiCC::isPedalDown(value);
    // Only a change of position counts, so repeated down values do not start holding notes struck
    // after the pedal.
    if (down != m_sostenutoDown)
    {
        if (!down)
            m_sostenutoHolding = false;
        else if (!m_notes.empty())
            m_sostenutoHolding = true;
        m_sostenutoDown = down;
    }
    if (m_sostenutoLatched)
    {
        if (!m_sostenutoHolding)
            m_sostenutoLatched = false;
        return true;
    }
    return m_open;
}

bool cPluginKeyboard::isDamperReleased(int value) const
{
    // With a threshold of 10, a value of 10 is released and 11 still holds.
    return value <= cXConveter::getDamperOnThreshold();
}
