#pragma once

#include <cstdint>

class cMidiEventHandler;

// The unit of control between the processor and the engine. An event delivers itself to the
// handler operation of its own kind (double dispatch). Events are value objects that live on
// the caller's stack for the duration of one call.
class cMidiEvent
{
public:
    cMidiEvent() = default;
    virtual ~cMidiEvent() = default;

    cMidiEvent(const cMidiEvent&) = default;
    cMidiEvent& operator=(const cMidiEvent&) = default;

    virtual void sendTo(cMidiEventHandler& handler) const = 0;

    // Time stamp: 0 in every event the engine builds; no handler reads it.
    std::int32_t m_time = 0;
};

// Short events: channel 0-15 and two data values.

class cMidiEventNoteOn : public cMidiEvent
{
public:
    cMidiEventNoteOn(int channel = 0, int key = 0, int velocity = 0)
        : m_channel(channel), m_data1(key), m_data2(velocity)
    {}
    void sendTo(cMidiEventHandler& handler) const override;

    std::int32_t m_channel;
    std::int32_t m_data1; // key 0-127
    std::int32_t m_data2; // velocity 0-127; 0 acts as a note off
};

class cMidiEventNoteOff : public cMidiEvent
{
public:
    cMidiEventNoteOff(int channel = 0, int key = 0, int velocity = 0)
        : m_channel(channel), m_data1(key), m_data2(velocity)
    {}
    void sendTo(cMidiEventHandler& handler) const override;

    std::int32_t m_channel;
    std::int32_t m_data1; // key
    std::int32_t m_data2; // release velocity
};

class cMidiEventPolyphonicKeyPressure : public cMidiEvent
{
public:
    cMidiEventPolyphonicKeyPressure(int channel = 0, int key = 0, int pressure = 0)
        : m_channel(channel), m_data1(key), m_data2(pressure)
    {}
    void sendTo(cMidiEventHandler& handler) const override;

    std::int32_t m_channel;
    std::int32_t m_data1; // key
    std::int32_t m_data2; // pressure
};

class cMidiEventControlChange : public cMidiEvent
{
public:
    cMidiEventControlChange(int channel = 0, int controller = 0, int value = 0)
        : m_channel(channel), m_data1(controller), m_data2(value)
    {}
    void sendTo(cMidiEventHandler& handler) const override;

    std::int32_t m_channel;
    std::int32_t m_data1; // controller number
    std::int32_t m_data2; // value
};

class cMidiEventProgramChange : public cMidiEvent
{
public:
    cMidiEventProgramChange(int channel = 0, int program = 0) : m_channel(channel), m_data1(program), m_data2(0) {}
    void sendTo(cMidiEventHandler& handler) const override;

    std::int32_t m_channel;
    std::int32_t m_data1; // program
    std::int32_t m_data2; // not used
};

class cMidiEventChannelPressure : public cMidiEvent
{
public:
    cMidiEventChannelPressure(int channel = 0, int pressure = 0) : m_channel(channel), m_data1(pressure), m_data2(0) {}
    void sendTo(cMidiEventHandler& handler) const override;

    std::int32_t m_channel;
    std::int32_t m_data1; // pressure
    std::int32_t m_data2; // not used
};

class cMidiEventPitchBender : public cMidiEvent
{
public:
    cMidiEventPitchBender(int channel = 0, int bend = 0) : m_channel(channel), m_data1(bend), m_data2(0) {}
    void sendTo(cMidiEventHandler& handler) const override;

    std::int32_t m_channel;
    std::int32_t m_data1; // bend -8192..8191: the 14-bit wheel value minus 8192
    std::int32_t m_data2; // not used
};

// Events over a byte string the event does not own: the builder of the event keeps the bytes
// alive for the duration of the call, and nobody keeps the pointer afterwards.
class cMidiEventVariableLength : public cMidiEvent
{
public:
    cMidiEventVariableLength(const std::uint8_t* bytes = nullptr, std::uint32_t count = 0)
        : m_count(count), m_bytes(bytes)
    {}

    std::uint32_t m_count;
    const std::uint8_t* m_bytes;
};

// One complete SysEx message, F0 to F7.
class cMidiEventSysex : public cMidiEventVariableLength
{
public:
    cMidiEventSysex(const std::uint8_t* bytes = nullptr, std::uint32_t count = 0)
        : cMidiEventVariableLength(bytes, count)
    {}
    void sendTo(cMidiEventHandler& handler) const override;
};

// A zero-terminated text: an engine command or its reply. The count includes the zero.
class cMidiEventUserVar0 : public cMidiEventVariableLength
{
public:
    // A null text gives an empty event (count 0).
    explicit cMidiEventUserVar0(const char* text);
    cMidiEventUserVar0(const std::uint8_t* bytes, std::uint32_t count) : cMidiEventVariableLength(bytes, count) {}
    void sendTo(cMidiEventHandler& handler) const override;

    const char* getText() const { return reinterpret_cast<const char*>(m_bytes); }
};
