#pragma once

#include "cAudioMessageFifo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// The short MIDI messages (three bytes at most) that cross between the audio thread and the
// message thread, through fixed lock-free queues that never allocate: towards the message
// thread the host's notes to show on the on-screen keys and the controllers to feed back into
// the parameters, towards the audio thread the on-screen key presses. One producer and one
// consumer thread each.
class ShortMessageQueues
{
public:
    static constexpr std::uint32_t kFifoSize = 1024;

    // Audio thread: the block's notes and all-notes-off before numFrames, for the on-screen keys.
    void postHostNotes(const juce::MidiBuffer& midi, int numFrames);
    // Audio thread: a controller whose value moves a parameter.
    void postControllerFeedback(const juce::MidiMessage& message);
    // Audio thread: every key press queued so far, in order, as a message at time 0.
    template <typename Deliver>
    void takeKeyPresses(Deliver&& deliver)
    {
        keyPresses.pop([&](const ShortMessage& entry) { deliver(entry.toMessage()); });
    }
    void dropKeyPresses()
    {
        keyPresses.pop([](const ShortMessage&) {});
    }

    // Message thread: an on-screen key press for the audio thread.
    void queueKeyPress(const juce::MidiMessage& message);
    // Message thread: every message of the audio thread so far, in order, to the handler of
    // its route.
    template <typename Feedback, typename HostNote>
    void takeForMessageThread(Feedback&& feedback, HostNote&& hostNote)
    {
        toMessageThread.pop([&](const ShortMessage& entry) {
            if (entry.route == ShortMessage::kControllerFeedback)
                feedback(entry.toMessage());
            else
                hostNote(entry.toMessage());
        });
    }

private:
    struct ShortMessage
    {
        enum Route : std::uint8_t
        {
            kKeyboardDisplay = 0,   // a host note to show on the on-screen keys
            kControllerFeedback = 1 // a controller the engine received
        };

        // Up to three bytes of a message.
        void fill(const std::uint8_t* data, int count, Route to);
        juce::MidiMessage toMessage() const { return juce::MidiMessage(bytes, size, 0.0); }

        std::uint8_t bytes[3] = {};
        std::uint8_t size = 0;
        std::uint8_t route = kKeyboardDisplay;
    };
    using ShortMessageFifo = cLocklessFifo<ShortMessage, kFifoSize>;

    ShortMessageFifo keyPresses;      // message thread -> audio thread
    ShortMessageFifo toMessageThread; // audio thread -> message thread
};
