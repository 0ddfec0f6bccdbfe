#pragma once

#include "cVelocityCompander.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

class cMidiEvent;

// Turns short MIDI messages into engine events for one engine channel: the receive channel
// filters, note-ons go through the velocity map, a key that still sounds is ended before it
// starts again, and the expression pedal may drive the effects' manual instead. Program
// changes, SysEx and system messages reach no engine. Audio thread; it keeps the table of
// sounding keys.
class MidiEventConverter
{
public:
    static constexpr int kKeyCount = 128;

    // Where the events go, audio thread.
    class Output
    {
    public:
        virtual ~Output() = default;
        virtual void deliverEvent(const cMidiEvent& event) = 0;
        // A controller the engine has just received, as a message on the sender's channel.
        virtual void controllerDelivered(const juce::MidiMessage& message) = 0;
    };

    // What the conversion reads of the processor at the time of the message.
    struct Routing
    {
        int receiveChannel = 0; // 1..16, or cSettings::kAnyChannel for every channel
        bool expressionDrivesManual = false;
        const cVelocityCompander::VelocityMap& velocityMap;
    };

    explicit MidiEventConverter(int channel) : engineChannel(channel) {}

    void convert(const juce::MidiMessage& message, const Routing& routing, Output& output);
    void clearNoteOnStates() { noteOnStates.fill(false); }

private:
    void convertNoteOn(const juce::MidiMessage& message, const Routing& routing, Output& output);
    void convertNoteOff(const juce::MidiMessage& message, Output& output);
    void convertController(const juce::MidiMessage& message, const Routing& routing, Output& output);
    void setSounding(int key, bool sounding);

    const int engineChannel;
    std::array<bool, kKeyCount> noteOnStates {};
};
