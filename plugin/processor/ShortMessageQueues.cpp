/*
 * The producing thread copies a message's raw bytes into a queue entry, and the consuming thread
 * builds a MIDI message from them again. Each entry is filled between push and commit; when push
 * returns null, the message is dropped.
 */
#include "ShortMessageQueues.h"

#include <cstring>

void ShortMessageQueues::ShortMessage::fill(const std::uint8_t* data, int count, Route to)
{
    // count must not exceed the three bytes of the array; nothing checks it here, so the callers
    // have to keep to it.
    std::memcpy(bytes, data, static_cast<std::size_t>(count));
    size = static_cast<std::uint8_t>(count);
    route = to;
}

namespace
{
constexpr int kAllNotesOff = 123;
} // namespace

void ShortMessageQueues::postHostNotes(const juce::MidiBuffer& midi, int numFrames)
{
    for (const juce::MidiMessageMetadata metadata : midi)
    {
        // A MidiBuffer is sorted by sample position, so the first message at or past numFrames
        // ends the scan.
        if (metadata.samplePosition >= numFrames)
            break;
        if (metadata.numBytes < 1 || metadata.numBytes > 3)
            continue;
        // The mask removes the channel: 0x93, a note-on on channel 4, becomes 0x90.
        const int status = metadata.data[0] & 0xF0;
        const bool isNote = status == 0x80 || status == 0x90;
        const bool isAllNotesOff = status == 0xB0 && metadata.numBytes == 3 && metadata.data[1] == kAllNotesOff;
        if (!isNote && !isAllNotesOff)
            continue;
        if (ShortMessage* entry = toMessageThread.push())
            entry->fill(metadata.data, metadata.numBytes, ShortMessage::kKeyboardDisplay);
    }
    toMessageThread.commit();
}

void ShortMessageQueues::postControllerFeedback(const juce::MidiMessage& message)
{
    if (ShortMessage* entry = toMessageThread.push())
    {
        // The size is fixed at 3, so message must have three bytes, as a controller does.
        entry->fill(message.getRawData(), 3, ShortMessage::kControllerFeedback);
        toMessageThread.commit();
    }
}

void ShortMessageQueues::queueKeyPress(const juce::MidiMessage& message)
{
    if (ShortMessage* entry = keyPresses.push())
    {
        entry->fill(message.getRawData(), 3, ShortMessage::kKeyboardDisplay);
        keyPresses.commit();
    }
}
