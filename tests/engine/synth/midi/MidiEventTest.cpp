/*
 * Checks how MIDI events reach a handler and how system exclusive messages are laid out byte by
 * byte. Delivery goes through sendTo(): each sample event picks the matching handler operation and
 * passes itself, and small handlers record or count what arrives. Other tests read event fields
 * directly, including the pointers that variable-length events keep to the caller's data. The
 * sysex tests let a builder fill a cSysexData owned by the test and compare the result with
 * literal bytes, in which ids and values are split into 7-bit groups, highest first.
 */
#include "cLog.h"
#include "cMidiEvent.h"
#include "cMidiEventHandler.h"
#include "cSystemSysex.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Records which operation each delivered event reached, and with which object.
class RecordingHandler : public cMidiEventHandler
{
public:
    struct Call
    {
        std::string operation;
        // The address of the received reference, kept for an identity check. It is meaningful only
        // while the sent event is alive.
        const cMidiEvent* event;
    };
    std::vector<Call> calls;

    void onNoteOn(const cMidiEventNoteOn& e) override { calls.push_back({ "onNoteOn", &e }); }
    void onNoteOff(const cMidiEventNoteOff& e) override { calls.push_back({ "onNoteOff", &e }); }
    void onPolyphonicKeyPressure(const cMidiEventPolyphonicKeyPressure& e) override
    {
        calls.push_back({ "onPolyphonicKeyPressure", &e });
    }
    void onControlChange(const cMidiEventControlChange& e) override { calls.push_back({ "onControlChange", &e }); }
    void onProgramChange(const cMidiEventProgramChange& e) override { calls.push_back({ "onProgramChange", &e }); }
    void onChannelPressure(const cMidiEventChannelPressure& e) override
    {
        calls.push_back({ "onChannelPressure", &e });
    }
    void onPitchBender(const cMidiEventPitchBender& e) override { calls.push_back({ "onPitchBender", &e }); }
    void onSysex(const cMidiEventSysex& e) override { calls.push_back({ "onSysex", &e }); }
    void onUserVar0(const cMidiEventUserVar0& e) override { calls.push_back({ "onUserVar0", &e }); }
};

// Overrides one kind only; every other kind falls to the empty defaults.
class NoteOnOnlyHandler : public cMidiEventHandler
{
public:
    int noteOns = 0;
    void onNoteOn(const cMidiEventNoteOn&) override { ++noteOns; }
};

// Static storage keeps these bytes alive for the events that only point at them, and the array
// type lets sizeof supply the length of 12.
const std::uint8_t kSysexBytes[] = { 0xF0, 0x21, 0x01, 0x30, 0x10, 0, 0, 0, 0, 0, 1, 0xF7 };

// One sample of each kind. The short events use channels 1 to 7 and differing data, so a swapped
// field or kind shows up in a comparison.
struct Events
{
    cMidiEventNoteOn noteOn { 1, 60, 100 };
    cMidiEventNoteOff noteOff { 2, 61, 64 };
    cMidiEventPolyphonicKeyPressure keyPressure { 3, 62, 30 };
    cMidiEventControlChange controlChange { 4, 64, 127 };
    cMidiEventProgramChange programChange { 5, 12 };
    cMidiEventChannelPressure channelPressure { 6, 90 };
    // The lowest value of the signed 14-bit bender range, -8192 to 8191.
    cMidiEventPitchBender pitchBender { 7, -8192 };
    cMidiEventSysex sysex { kSysexBytes, sizeof(kSysexBytes) };
    cMidiEventUserVar0 userVar0 { "REQSTAT" };

    struct Kind
    {
        const cMidiEvent* event;
        const char* operation;
    };
    // Pairs each member with the name RecordingHandler stores for it. The pointers lead into this
    // object, so the Events instance must outlive the returned list.
    std::vector<Kind> kinds() const
    {
        return {
            { &noteOn, "onNoteOn" },
            { &noteOff, "onNoteOff" },
            { &keyPressure, "onPolyphonicKeyPressure" },
            { &controlChange, "onControlChange" },
            { &programChange, "onProgramChange" },
            { &channelPressure, "onChannelPressure" },
            { &pitchBender, "onPitchBender" },
            { &sysex, "onSysex" },
            { &userVar0, "onUserVar0" },
        };
    }
};

std::vector<std::uint8_t> bytesOf(const cSysexData& data)
{
    return std::vector<std::uint8_t>(data.getBytes(), data.getBytes() + data.getCount());
}
} // namespace

TEST(MidiEvent, EachKindReachesItsOwnOperationWithItself)
{
    const Events events;
    for (const Events::Kind& kind : events.kinds())
    {
        // A fresh handler for each kind, so a call count of one proves that this event triggered a
        // single operation.
        RecordingHandler handler;
        kind.event->sendTo(handler);
        // ASSERT leaves the test when the count is wrong, which protects the calls[0] accesses
        // below.
        ASSERT_EQ(handler.calls.size(), 1u) << kind.operation;
        EXPECT_EQ(handler.calls[0].operation, kind.operation);
        // Both sides are base-class pointers, so equality means the handler received the original
        // object and not a copy.
        EXPECT_EQ(handler.calls[0].event, kind.event) << kind.operation;
    }
}

TEST(MidiEvent, AHandlerIgnoresTheKindsItDoesNotOverride)
{
    static_assert(!std::is_abstract_v<cMidiEventHandler>, "every handler operation has a default body");

    const Events events;
    NoteOnOnlyHandler handler;
    cMidiEventHandler& base = handler;
    for (const Events::Kind& kind : events.kinds())
        kind.event->sendTo(base);
    // All nine kinds were sent, but just the note-on reaches the override. The other eight must
    // end in the empty base operations without side effects on the counter.
    EXPECT_EQ(handler.noteOns, 1);

    cMidiEventHandler nothing;
    for (const Events::Kind& kind : events.kinds())
        kind.event->sendTo(nothing);
}

TEST(MidiEvent, ShortEventsCarryChannelAndDataWithATimeOfZero)
{
    const Events e;
    // Copies the fields of differently typed events into plain ints, so one loop can compare them
    // all. The event reference is kept for m_time.
    struct Fields
    {
        const cMidiEvent& event;
        int channel, data1, data2;
        int expectedChannel, expectedData1, expectedData2;
    };
    // Kinds with a single data value must leave m_data2 at 0. The pitch bender is one of them:
    // -8192 sits whole in m_data1 instead of being split into two 7-bit halves.
    const Fields fields[] = {
        { e.noteOn, e.noteOn.m_channel, e.noteOn.m_data1, e.noteOn.m_data2, 1, 60, 100 },
        { e.noteOff, e.noteOff.m_channel, e.noteOff.m_data1, e.noteOff.m_data2, 2, 61, 64 },
        { e.keyPressure, e.keyPressure.m_channel, e.keyPressure.m_data1, e.keyPressure.m_data2, 3, 62, 30 },
        { e.controlChange, e.controlChange.m_channel, e.controlChange.m_data1, e.controlChange.m_data2, 4, 64, 127 },
        { e.programChange, e.programChange.m_channel, e.programChange.m_data1, e.programChange.m_data2, 5, 12, 0 },
        { e.channelPressure, e.channelPressure.m_channel, e.channelPressure.m_data1, e.channelPressure.m_data2, 6, 90,
          0 },
        { e.pitchBender, e.pitchBender.m_channel, e.pitchBender.m_data1, e.pitchBender.m_data2, 7, -8192, 0 },
    };
    for (const Fields& f : fields)
    {
        EXPECT_EQ(f.event.m_time, 0);
        EXPECT_EQ(f.channel, f.expectedChannel);
        EXPECT_EQ(f.data1, f.expectedData1);
        EXPECT_EQ(f.data2, f.expectedData2);
    }
    EXPECT_EQ(e.sysex.m_time, 0);
    EXPECT_EQ(cMidiEventNoteOn().m_channel, 0);
}

TEST(MidiEvent, VariableLengthEventsViewTheCallersBytes)
{
    const char* text = "REQSTAT";
    const cMidiEventUserVar0 command(text);
    // Seven letters plus the terminating zero give 8.
    EXPECT_EQ(command.m_count, 8u);
    // Compares pointers, not letters, so an event that copied its text would fail here.
    EXPECT_EQ(command.getText(), text);
    EXPECT_STREQ(command.getText(), "REQSTAT");

    // An empty text still counts its terminating zero and gives 1, which keeps it distinct from a
    // null pointer, which gives 0.
    const cMidiEventUserVar0 empty("");
    EXPECT_EQ(empty.m_count, 1u);
    const cMidiEventUserVar0 none(nullptr);
    EXPECT_EQ(none.m_count, 0u);

    const cMidiEventSysex sysex(kSysexBytes, sizeof(kSysexBytes));
    EXPECT_EQ(sysex.m_bytes, kSysexBytes);
    EXPECT_EQ(sysex.m_count, 12u);
}

TEST(SysexData, CopiesAtMost128Bytes)
{
    std::uint8_t input[200];
    // The values 0 to 199 fit in a byte without repeating, so a shifted or misplaced copy cannot
    // match by chance.
    for (int i = 0; i < 200; ++i)
        input[i] = static_cast<std::uint8_t>(i);

    const cSysexData cut(input, 200);
    EXPECT_EQ(cut.getCount(), 128u);
    EXPECT_EQ(bytesOf(cut), std::vector<std::uint8_t>(input, input + 128));

    const cSysexData small(input, 5);
    EXPECT_EQ(bytesOf(small), std::vector<std::uint8_t>(input, input + 5));
    EXPECT_EQ(cSysexData().getCount(), 0u);
    EXPECT_EQ(cSysexData(nullptr, 0).getCount(), 0u);
}

TEST(SystemSysex, BuildsTheSystemParameterChange)
{
    struct Case
    {
        int id;
        int value;
        std::vector<std::uint8_t> bytes;
    };
    // An id takes three 7-bit groups: 255 is 1 * 128 + 127, hence 00 01 7F. Ids 1 and 255 get
    // 0x100000 added to their value: -100 becomes 1048476, sent as 3F 7F 1C. Ids 0 and 26 are sent
    // without it, so 511 is simply 00 03 7F.
    const Case cases[] = {
        { 1, -100, { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x01, 0x3F, 0x7F, 0x1C, 0xF7 } },
        { 0, 511, { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x00, 0x00, 0x03, 0x7F, 0xF7 } },
        { 26, 7, { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x07, 0xF7 } },
        { 255, 10000, { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x01, 0x7F, 0x40, 0x4E, 0x10, 0xF7 } },
    };
    for (const Case& c : cases)
    {
        cSysexData data;
        // The builder is a temporary that dies at the end of this statement. The returned
        // reference stays usable because it refers to data, as the next check confirms.
        const cSysexData& result = cSystemSysex().build(data, c.id, c.value);
        EXPECT_EQ(&result, &data);
        EXPECT_EQ(bytesOf(data), c.bytes) << "id " << c.id << " value " << c.value;
    }
}

TEST(SystemSysex, UnknownIdLogsTheMapErrorAndUsesNoOffset)
{
    // The logger is a singleton, so this setting would carry over to later tests in the process if
    // it were not switched off again below.
    cLog::getInstance()->enableLevel(3, true);
    cSysexData data;
    // Must start before build(), because only output written after this point is captured.
    testing::internal::CaptureStderr();
    cSystemSysex().build(data, 5, -1);
    const std::string captured = testing::internal::GetCapturedStderr();
    cLog::getInstance()->enableLevel(3, false);

    EXPECT_NE(captured.find("Cannot get parameter ID=5 !!!"), std::string::npos) << captured;
    // The message is built despite the error. Without the offset, -1 keeps just its low 21 bits,
    // giving 7F 7F 7F, where an offset value would give 3F 7F 7F.
    const std::vector<std::uint8_t> expected = { 0xF0, 0x21, 0x01, 0x10, 0x00, 0x00, 0x05, 0x7F, 0x7F, 0x7F, 0xF7 };
    EXPECT_EQ(bytesOf(data), expected);
}

TEST(EfxSysex, BuildsTheChannelParameterChange)
{
    struct Case
    {
        int part;
        int id;
        int value;
        std::vector<std::uint8_t> bytes;
    };
    // Here the offset applies to each value, so 0 becomes 40 00 00 and -32768 becomes 3E 00 00.
    // The part is reduced to its low four bits: 17 is sent as 01. Id 515 is 4 * 128 + 3, hence 00
    // 04 03.
    const Case cases[] = {
        { 2, 100, 5, { 0xF0, 0x21, 0x01, 0x20, 0x02, 0x00, 0x00, 0x64, 0x40, 0x00, 0x05, 0xF7 } },
        { 17, 0, 0, { 0xF0, 0x21, 0x01, 0x20, 0x01, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0xF7 } },
        { 15, 515, -1, { 0xF0, 0x21, 0x01, 0x20, 0x0F, 0x00, 0x04, 0x03, 0x3F, 0x7F, 0x7F, 0xF7 } },
        { 0, 1099, -32768, { 0xF0, 0x21, 0x01, 0x20, 0x00, 0x00, 0x08, 0x4B, 0x3E, 0x00, 0x00, 0xF7 } },
    };
    for (const Case& c : cases)
    {
        cSysexData data;
        const cSysexData& result = cEfxSysex().build(data, c.part, c.id, c.value);
        EXPECT_EQ(&result, &data);
        EXPECT_EQ(bytesOf(data), c.bytes) << "part " << c.part << " id " << c.id << " value " << c.value;
    }
}
