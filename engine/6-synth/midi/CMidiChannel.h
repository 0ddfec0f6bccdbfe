#pragma once

#include "cSynthInterfaces.h"

#include <cstdint>

// The 128 controller values of a channel, 0-127 each.
class cMidiCC
{
public:
    static constexpr int kControllerCount = 128;

    // Controller numbers.
    static constexpr int kBankMsb = 0;
    static constexpr int kModulation = 1;
    static constexpr int kDataEntryMsb = 6;
    static constexpr int kVolume = 7;
    static constexpr int kPan = 10;
    static constexpr int kExpression = 11;
    static constexpr int kBankLsb = 32;
    static constexpr int kDataEntryLsb = 38;
    static constexpr int kDamper = 64;
    static constexpr int kSostenuto = 66;
    static constexpr int kSoftPedal = 67;
    static constexpr int kSoundControllerFirst = 70;
    static constexpr int kSoundControllerLast = 79;
    static constexpr int kReverbSend = 91;
    static constexpr int kDataIncrement = 96;
    static constexpr int kDataDecrement = 97;
    static constexpr int kNrpnLsb = 98;
    static constexpr int kNrpnMsb = 99;
    static constexpr int kRpnLsb = 100;
    static constexpr int kRpnMsb = 101;
    static constexpr int kControlFirst = 106; // the six control controllers of the sound
    static constexpr int kControlLast = 111;
    static constexpr int kAllSoundOff = 120;
    static constexpr int kResetAllControllers = 121;
    static constexpr int kAllNotesOff = 123;

    // The damper and the sostenuto pedal are down from this value on.
    static constexpr int kPedalDown = 64;
    static bool isPedalDown(int value) { return value >= kPedalDown; }

    cMidiCC();
    virtual ~cMidiCC() = default;

    // Every controller 0 except volume, pan, expression, the sound controllers, the NRPN and
    // RPN numbers (127: none selected) and the six control controllers of the sound.
    void reset();
    // The subset that controller 121 resets.
    void resetControllers();
    // Controllers 106-111 to 64.
    void resetControlControllers();

    // value(c) * 128 + value(c + 32): a controller 0-31 with its LSB partner.
    int getValue14(int controller) const;
    // 0 for a number outside 0-127.
    std::uint8_t getController(int controller) const;

protected:
    std::uint8_t m_values[kControllerCount];
};

// The general parameter, 0.0-1.0, set by NRPN data entry; the channel uses it as master volume.
class cGeneralParam
{
public:
    cGeneralParam() = default;
    virtual ~cGeneralParam() = default;

    // v clamped to 0-16384, divided by 16384.
    void setValue(int v);
    float getValue() const { return m_value; }

private:
    float m_value = 1.0f;
};

// The MIDI state of one synth channel: controllers, program, pressures, pitch bend and the
// results of RPN and NRPN data entry.
class CMidiChannel
    : public cMidiCC
    , public cGeneralParam
{
public:
    static constexpr std::uint16_t kPitchBendCentre = 8192;

    CMidiChannel() = default;

    void setDelegate(cMidiChannelDelegate* delegate) { m_delegate = delegate; }

    // Stores clamp(value, 0, 127) for controller 0-127 and runs data entry, RPN/NRPN selection
    // and reset-all-controllers; other controller numbers are ignored.
    void setController(int controller, int value);
    // Applies controllers 6 and 38 to the selected RPN or NRPN.
    void applyDataEntry();

    // Direct stores by the channel.
    void setProgram(std::uint8_t program) { m_program = program; }
    // Keys outside 0-127 are ignored.
    void setKeyPressure(int key, std::uint8_t pressure);
    void setChannelPressure(std::uint8_t pressure) { m_channelPressure = pressure; }
    // 14-bit wheel value, 8192 = centre.
    void setPitchBend(std::uint16_t bend) { m_pitchBend = bend; }

    std::uint8_t getProgram() const { return m_program; }
    // 0 for a key outside 0-127.
    std::uint8_t getKeyPressure(int key) const;
    std::uint8_t getChannelPressure() const { return m_channelPressure; }
    std::uint16_t getPitchBend() const { return m_pitchBend; }
    // Semitones, 0-24.
    std::int16_t getPitchBendRange() const { return m_pitchBendRange; }
    // -8192..8191.
    std::int16_t getFineTuneValue() const { return m_fineTuneValue; }
    // Semitones, -64..63.
    std::int16_t getCoarseTune() const { return m_coarseTune; }
    // Cents, -100.0..+99.99.
    double getFineTune() const { return m_fineTune; }
    bool isNrpnSelected() const { return m_nrpnSelected != 0; }

private:
    void applyNrpn(int data);
    void applyRpn(int data);

    std::uint8_t m_program = 0;
    std::uint8_t m_keyPressures[kControllerCount] = {};
    std::uint8_t m_channelPressure = 0;
    std::uint16_t m_pitchBend = kPitchBendCentre;
    std::int16_t m_pitchBendRange = 2;
    std::int16_t m_fineTuneValue = 0;
    std::int16_t m_coarseTune = 0;
    double m_fineTune = 0.0;
    // 0: data entry addresses the RPN in controllers 100/101; 1: the NRPN in 98/99.
    std::uint8_t m_nrpnSelected = 0;
    cMidiChannelDelegate* m_delegate = nullptr;
};
