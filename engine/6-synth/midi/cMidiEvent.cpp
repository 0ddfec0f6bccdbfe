/*
 * Implements the event side of the double dispatch: each sendTo calls the handler operation for
 * its own class, passing itself with its full type, so neither sender nor handler needs a cast or
 * a type switch. Nothing is checked or changed on the way.
 */
#include "cMidiEvent.h"

#include "cMidiEventHandler.h"

#include <cstring>

void cMidiEventNoteOn::sendTo(cMidiEventHandler& handler) const
{
    handler.onNoteOn(*this);
}
void cMidiEventNoteOff::sendTo(cMidiEventHandler& handler) const
{
    handler.onNoteOff(*this);
}
void cMidiEventPolyphonicKeyPressure::sendTo(cMidiEventHandler& handler) const
{
    handler.onPolyphonicKeyPressure(*this);
}
void cMidiEventControlChange::sendTo(cMidiEventHandler& handler) const
{
    handler.onControlChange(*this);
}
void cMidiEventProgramChange::sendTo(cMidiEventHandler& handler) const
{
    handler.onProgramChange(*this);
}
void cMidiEventChannelPressure::sendTo(cMidiEventHandler& handler) const
{
    handler.onChannelPressure(*this);
}
void cMidiEventPitchBender::sendTo(cMidiEventHandler& handler) const
{
    handler.onPitchBender(*this);
}
void cMidiEventSysex::sendTo(cMidiEventHandler& handler) const
{
    handler.onSysex(*this);
}
void cMidiEventUserVar0::sendTo(cMidiEventHandler& handler) const
{
    handler.onUserVar0(*this);
}

// "abc" gives a count of 4. The null test keeps strlen from running on a null pointer, and only
// the pointer is stored.
cMidiEventUserVar0::cMidiEventUserVar0(const char* text)
    : cMidiEventVariableLength(reinterpret_cast<const std::uint8_t*>(text),
                               text ? static_cast<std::uint32_t>(std::strlen(text) + 1) : 0)
{}
