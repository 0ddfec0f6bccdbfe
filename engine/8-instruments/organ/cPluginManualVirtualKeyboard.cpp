/*
 * Turns the MIDI keys and pedals of one manual into the key-on and key-off calls its delegate
 * receives, with an ordered list of sounding keys in between. A key-on appends an entry; a key-off
 * removes it or changes its state to name the pedal that still holds it. A pedal coming up walks
 * the list and lets go of what it alone was holding. During play every removal goes through
 * release(), which also reports the key off. connect() comes first, as it empties the list and
 * reads where the pedals stand.
 */
#include "cPluginManualVirtualKeyboard.h"

#include "cPluginComponent.h"
#include "CMidiChannel.h"
#include "cLog.h"

#include <algorithm>

namespace
{
constexpr int kPedalReleaseVelocity = 64;
constexpr int kAllSoundOff = 120;
constexpr int kAllNotesOff = 123;

// Guards m_sostenutoMarks, which is indexed by key: only keys that pass here get into the list.
bool isKey(int key)
{
    return key >= 0 && key < cPluginManualVirtualKeyboard::kKeyCount;
}
} // namespace

void cPluginManualVirtualKeyboard::connect(cPluginManualVirtualKeyboardDelegate* delegate)
{
    m_delegate = delegate;
    m_damper = false;
    m_sostenuto = false;
    std::fill(std::begin(m_sostenutoMarks), std::end(m_sostenutoMarks), false);
    // Keys still listed are dropped without a key-off report.
    m_keyCount = 0;
    CMidiChannel* channel = delegate != nullptr ? delegate->getMidiChannel() : nullptr;
    if (channel == nullptr)
        return;
    m_damper = cMidiCC::isPedalDown(channel->getController(cMidiCC::kDamper));
    // A sostenuto already down at this point marks nothing, as the list is empty; it must come up
    // and go down again to catch keys.
    m_sostenuto = cMidiCC::isPedalDown(channel->getController(cMidiCC::kSostenuto));
}

void cPluginManualVirtualKeyboard::disconnect(cPluginManualVirtualKeyboardDelegate* delegate)
{
    // A late call from an earlier delegate must not cut off the one connected since.
    if (m_delegate == delegate)
        m_delegate = nullptr;
}

int cPluginManualVirtualKeyboard::find(int key, bool heldOnly) const
{
    for (int i = 0; i < m_keyCount; ++i)
    {
        if (m_keys[i].m_key == key && (!heldOnly || m_keys[i].m_state == KeyStateOn))
            return i;
    }
    return -1;
}

void cPluginManualVirtualKeyboard::keyOn(int key, int velocity)
{
    cLog* log = cLog::getInstance();
    log->print(cLog::kInfo, "manual keyboard MIDI key on: %d, %d", key, velocity);
    if (!isKey(key))
        return;
    const int index = find(key, false);
    if (index >= 0)
    {
        // Still sounding: held by the hand again, not struck again.
        m_keys[index].m_state = KeyStateOn;
        return;
    }
    // Needs no bounds check: with one entry per key and keys 0-127, the 128 places cannot run out.
    m_keys[m_keyCount].m_key = key;
    m_keys[m_keyCount].m_state = KeyStateOn;
    ++m_keyCount;
    log->print(cLog::kInfo, "manual keyboard VIRTUAL key on: %d, %d", key, velocity);
    if (m_delegate != nullptr)
        m_delegate->virtualKeyOn(key, velocity);
}

void cPluginManualVirtualKeyboard::keyOff(int key, int velocity)
{
    cLog::getInstance()->print(cLog::kInfo, "manual keyboard MIDI key off: %d, %d", key, velocity);
    // Looks for hand-held keys only, so a second key-off for a key that a pedal holds changes
    // nothing.
    const int index = find(key, true);
    if (index < 0)
        return;
    const bool marked = m_sostenutoMarks[key];
    // Damper and mark together choose the new state. With the damper down and key 60 marked, both
    // pedals hold it, and both must come up before it is released.
    if (!m_damper && !marked)
        release(index, velocity);
    else if (!m_damper)
        setState(index, KeyStateSostenuto, "KeyStateSostenuto", velocity);
    else if (!marked)
        setState(index, KeyStateSustained, "KeyStateSustained", velocity);
    else
        setState(index, KeyStateSostenutoSustained, "KeyStateSostenutoSustained", velocity);
}

void cPluginManualVirtualKeyboard::controlChange(int cc, int value)
{
    cLog::getInstance()->print(cLog::kInfo, "manual keyboard control change: %d, %d", cc, value);
    const bool down = cMidiCC::isPedalDown(value);
    // Acts on a change of position only, so a pedal that sends many values on the same side of the
    // threshold does its work once.
    if (cc == cMidiCC::kDamper && down != m_damper)
    {
        m_damper = down;
        if (!down)
            damperUp();
    }
    else if (cc == cMidiCC::kSostenuto && down != m_sostenuto)
    {
        m_sostenuto = down;
        if (down)
        {
            // Catches just the keys under the hand at this moment; a key that only the damper
            // holds is not marked.
            for (int i = 0; i < m_keyCount; ++i)
            {
                if (m_keys[i].m_state != KeyStateOn)
                    continue;
                m_sostenutoMarks[m_keys[i].m_key] = true;
                cLog::getInstance()->print(cLog::kInfo, "cPluginManualVirtualKeyboard Sostenuto ON: %d",
                                           m_keys[i].m_key);
            }
        }
        else
        {
            sostenutoUp();
        }
    }
    else if (cc == kAllSoundOff || cc == kAllNotesOff)
    {
        allKeysOff();
    }
}

void cPluginManualVirtualKeyboard::release(int index, int velocity)
{
    const int key = m_keys[index].m_key;
    // Closing the gap keeps the press order and puts the next entry at this same index, so loops
    // that release must not advance.
    std::copy(m_keys + index + 1, m_keys + m_keyCount, m_keys + index);
    --m_keyCount;
    cLog* log = cLog::getInstance();
    log->print(cLog::kInfo, "manual keyboard VIRTUAL key off: %d, %d", key, velocity);
    if (m_delegate != nullptr)
        m_delegate->virtualKeyOff(key, velocity);
    log->print(cLog::kInfo, "cPluginManualVirtualKeyboard KeyStateOff: %d(%d)", key, velocity);
}

void cPluginManualVirtualKeyboard::setState(int index, int state, const char* name, int velocity)
{
    m_keys[index].m_state = state;
    cLog::getInstance()->print(cLog::kInfo, "cPluginManualVirtualKeyboard %s: %d(%d)", name, m_keys[index].m_key,
                               velocity);
}

void cPluginManualVirtualKeyboard::damperUp()
{
    for (int i = 0; i < m_keyCount;)
    {
        if (m_keys[i].m_state == KeyStateSustained)
        {
            release(i, kPedalReleaseVelocity);
            continue;
        }
        if (m_keys[i].m_state == KeyStateSostenutoSustained)
            setState(i, KeyStateSostenuto, "KeyStateSostenuto", kPedalReleaseVelocity);
        ++i;
    }
}

void cPluginManualVirtualKeyboard::sostenutoUp()
{
    for (int i = 0; i < m_keyCount;)
    {
        if (m_keys[i].m_state == KeyStateSostenuto)
        {
            release(i, kPedalReleaseVelocity);
            continue;
        }
        if (m_keys[i].m_state == KeyStateSostenutoSustained)
            setState(i, KeyStateSustained, "KeyStateSustained", kPedalReleaseVelocity);
        ++i;
    }
    // A key still under the hand loses its mark too, so its next key-off depends on the damper
    // alone.
    std::fill(std::begin(m_sostenutoMarks), std::end(m_sostenutoMarks), false);
}

void cPluginManualVirtualKeyboard::allKeysOff()
{
    // Takes keys under the hand as well; their later key-offs find no entry. The pedal flags stay
    // as they are.
    while (m_keyCount > 0)
        release(0, kPedalReleaseVelocity);
    std::fill(std::begin(m_sostenutoMarks), std::end(m_sostenutoMarks), false);
}
