/*
 * Keeps six control slots, each holding a sound part number, and turns such a number into its
 * display name. Slot indices are checked on single reads and writes, while the stored values are
 * not: a number without a name only shows up when getPartName answers null.
 */
#include "cXControlList.h"

#include "cLog.h"

namespace
{
// A name's position is its part number, so the order is fixed: 0 is None, 6 is Bell, 29 is Mic.
constexpr const char* kPartNames[cXControlList::kPartCount] = {
    "None",
    "Hammer Noise",
    "Key Off Noise",
    "Damper Noise",
    "String Resonance",
    "Off Noise",
    "Bell",
    "Growl",
    "Cabinet Resonance",
    "Click On",
    "Click Off",
    "Percussion",
    "Ride",
    "Attack",
    "Hold",
    "Decay",
    "Sustain",
    "Release",
    "On Noise",
    "Damper Reso",
    "Polyphonic",
    "Pluck",
    "String Noise",
    "Amp Noise",
    "Blow",
    "Key Noise",
    "Cutoff",
    "Resonance",
    "Line",
    "Mic",
};

bool isControlIndex(int index)
{
    return index >= 0 && index < cXControlList::kControlCount;
}
} // namespace

void cXControlList::set(int index, int value)
{
    if (isControlIndex(index))
        m_control[index] = value;
}

int cXControlList::get(int index) const
{
    return isControlIndex(index) ? m_control[index] : 0;
}

void cXControlList::clear()
{
    for (int& control : m_control)
        control = 0;
}

void cXControlList::copyFrom(const cXControlList& other)
{
    for (int i = 0; i < kControlCount; ++i)
        m_control[i] = other.m_control[i];
}

void cXControlList::dump() const
{
    cLog* log = cLog::getInstance();
    for (int i = 0; i < kControlCount; ++i)
    {
        // Null for a stored value outside 0..29; it needs the fallback text because %s must not
        // receive a null pointer.
        const char* name = getPartName(m_control[i]);
        log->print(cLog::kInfo, "Control %d: %d (%s)", i, m_control[i], name != nullptr ? name : "Error None");
    }
}

const char* cXControlList::getPartName(int value)
{
    return value >= 0 && value < kPartCount ? kPartNames[value] : nullptr;
}
