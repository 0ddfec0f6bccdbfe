/*
 * Each message is filtered by channel, sorted by kind and passed on as engine events on
 * engineChannel, whatever channel it came in on. The note methods share noteOnStates: a note-on
 * reads it to end a key that still sounds, and each of them updates it before the event goes out.
 * A controller is delivered twice, first to the engine as an event and then as a message through
 * controllerDelivered.
 */
#include "MidiEventConverter.h"

#include "ParameterRows.h"
#include "cLog.h"
#include "cMidiEvent.h"
#include "cSettings.h"

namespace
{
constexpr int kExpression = ParameterRows::kExpressionController;
constexpr int kEffectManual = ParameterRows::kEffectManualController;
constexpr int kPitchWheelCentre = 8192;
constexpr int kDefaultReleaseVelocity = 64;

cLog& log()
{
    return *cLog::getInstance();
}
} // namespace

void MidiEventConverter::convert(const juce::MidiMessage& message, const Routing& routing, Output& output)
{
    const int channel = message.getChannel();
    // getChannel gives 0 for messages without a channel, such as SysEx; they pass this filter and
    // then match no branch below.
    if (channel > 0 && routing.receiveChannel != cSettings::kAnyChannel && channel != routing.receiveChannel)
        return;

    // With JUCE's default arguments a note-on of velocity 0 is no note-on here but counts as a
    // note-off, so it ends the key.
    if (message.isNoteOn())
        convertNoteOn(message, routing, output);
    else if (message.isNoteOff())
        convertNoteOff(message, output);
    else if (message.isController())
        convertController(message, routing, output);
    else if (message.isPitchWheel())
    {
        // The wheel's 0..16383 becomes a signed bend: 0 gives -8192, 8192 gives 0 and 16383 gives
        // 8191.
        const int bend = message.getPitchWheelValue() - kPitchWheelCentre;
        log().print(cLog::kInfo, "pitch bender: value %d, channel %d", bend, engineChannel);
        output.deliverEvent(cMidiEventPitchBender(engineChannel, bend));
    }
    else if (message.isAftertouch())
    {
        const int key = message.getNoteNumber();
        const int pressure = message.getAfterTouchValue();
        log().print(cLog::kInfo, "polyphonic key pressure (aftertouch): value %d, note %d, channel %d", pressure, key,
                    engineChannel);
        output.deliverEvent(cMidiEventPolyphonicKeyPressure(engineChannel, key, pressure));
    }
    else if (message.isChannelPressure())
    {
        const int pressure = message.getChannelPressureValue();
        log().print(cLog::kInfo, "channel pressure (aftertouch): value %d, channel %d", pressure, engineChannel);
        output.deliverEvent(cMidiEventChannelPressure(engineChannel, pressure));
    }
    // Program changes, SysEx and system messages never reach the engine.
}

void MidiEventConverter::convertNoteOn(const juce::MidiMessage& message, const Routing& routing, Output& output)
{
    const int key = message.getNoteNumber();
    int velocity = message.getVelocity();
    // From here on velocity is the mapped value, which both the log and the engine get.
    if (velocity < kKeyCount)
        velocity = routing.velocityMap[static_cast<std::size_t>(velocity)];
    log().print(cLog::kInfo, "note on: number %d, velocity %d, channel %d", key, velocity, engineChannel);
    // A key struck twice without a release between reaches the engine as on, off, on, so its
    // note-ons and note-offs stay paired.
    if (key < kKeyCount && noteOnStates[static_cast<std::size_t>(key)])
    {
        // The key still sounds: end that note before the new one starts.
        log().print(cLog::kInfo, "note off: number %d, velocity %d, channel %d", key, kDefaultReleaseVelocity,
                    engineChannel);
        setSounding(key, false);
        output.deliverEvent(cMidiEventNoteOff(engineChannel, key, kDefaultReleaseVelocity));
    }
    setSounding(key, true);
    output.deliverEvent(cMidiEventNoteOn(engineChannel, key, velocity));
}

void MidiEventConverter::convertNoteOff(const juce::MidiMessage& message, Output& output)
{
    const int key = message.getNoteNumber();
    int velocity = message.getVelocity();
    // A note-on of velocity 0 that stands for a note-off arrives here too, and so gets the default
    // release velocity of 64.
    if (velocity == 0)
        velocity = kDefaultReleaseVelocity;
    log().print(cLog::kInfo, "note off: number %d, velocity %d, channel %d", key, velocity, engineChannel);
    setSounding(key, false);
    // The event goes out even when the table does not hold the key as sounding.
    output.deliverEvent(cMidiEventNoteOff(engineChannel, key, velocity));
}

void MidiEventConverter::convertController(const juce::MidiMessage& message, const Routing& routing, Output& output)
{
    const int controller = message.getControllerNumber();
    const int value = message.getControllerValue();
    log().print(cLog::kInfo, "controller: number %d, value %d, channel %d", controller, value, engineChannel);
    // Only the replacement is delivered: neither the engine nor controllerDelivered sees the
    // expression controller while the routing is on. The replacement message keeps the sender's
    // channel, whereas the event uses engineChannel.
    if (controller == kExpression && routing.expressionDrivesManual)
    {
        // The expression pedal drives the effects' manual parameters instead.
        output.deliverEvent(cMidiEventControlChange(engineChannel, kEffectManual, value));
        output.controllerDelivered(juce::MidiMessage::controllerEvent(message.getChannel(), kEffectManual, value));
        return;
    }
    output.deliverEvent(cMidiEventControlChange(engineChannel, controller, value));
    output.controllerDelivered(message);
}

void MidiEventConverter::setSounding(int key, bool sounding)
{
    // The table has entries for keys 0 to 127; the test keeps a higher number from writing past
    // its end.
    if (key < kKeyCount)
        noteOnStates[static_cast<std::size_t>(key)] = sounding;
}
