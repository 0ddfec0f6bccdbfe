/*
 * Keeps the state of one MIDI channel and turns controller traffic into bend range, tunings and
 * the general parameter. A value enters through setController, which stores it first and then acts
 * on the number: 98-101 choose whether data entry addresses an NRPN or an RPN, and 6, 38, 96 and
 * 97 apply the data entry value to that choice. A selection therefore has to come before its data.
 * Results land in members read through getters, and the delegate, when set, hears about the
 * general parameter and fine tune.
 */
#include "CMidiChannel.h"

#include "cLog.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::uint8_t kMaxValue = 127;
constexpr std::uint8_t kCentre = 64;
constexpr std::uint8_t kNoneSelected = 127;

// NRPN 0x52/0x00: the general parameter.
constexpr int kGeneralNrpnMsb = 0x52;
constexpr int kGeneralNrpnLsb = 0x00;

// RPN numbers (MSB 0).
constexpr int kRpnPitchBendRange = 0;
constexpr int kRpnFineTune = 1;
constexpr int kRpnCoarseTune = 2;

constexpr int kMaxPitchBendRange = 24;
constexpr int kFineTuneCentre = 8192;
constexpr int kCoarseTuneCentre = 64;
constexpr double kCentsPerFineStep = 100.0 * (1.0 / 8192.0);

constexpr int kGeneralParamFull = 16384;

void fill(std::uint8_t* values, int first, int last, std::uint8_t value)
{
    // The range includes last, hence the + 1: std::fill stops before its end pointer.
    std::fill(values + first, values + last + 1, value);
}
} // namespace

cMidiCC::cMidiCC()
{
    reset();
}

void cMidiCC::reset()
{
    // The array has no initializer, so this zeroing must come before the non-zero defaults below.
    std::memset(m_values, 0, sizeof(m_values));
    m_values[kVolume] = kMaxValue;
    m_values[kPan] = kCentre;
    m_values[kExpression] = kMaxValue;
    fill(m_values, kSoundControllerFirst, kSoundControllerLast, kCentre);
    fill(m_values, kNrpnLsb, kRpnMsb, kNoneSelected);
    fill(m_values, kControlFirst, kControlLast, kCentre);
}

void cMidiCC::resetControllers()
{
    // Volume, pan, the sound controllers, 106-111 and the NRPN number keep their values here,
    // unlike in reset().
    m_values[kModulation] = 0;
    m_values[kExpression] = kMaxValue;
    fill(m_values, kDamper, kSoftPedal, 0);
    m_values[kRpnLsb] = kNoneSelected;
    m_values[kRpnMsb] = kNoneSelected;
}

void cMidiCC::resetControlControllers()
{
    fill(m_values, kControlFirst, kControlLast, kCentre);
}

int cMidiCC::getValue14(int controller) const
{
    // Both reads go through getController, so a partner above 127 counts as 0 instead of reading
    // past the array. Example: 64 and 5 give 64 * 128 + 5 = 8197.
    return getController(controller) * 128 + getController(controller + 32);
}

std::uint8_t cMidiCC::getController(int controller) const
{
    if (controller < 0 || controller >= kControllerCount)
        return 0;
    return m_values[controller];
}

void cGeneralParam::setValue(int v)
{
    m_value = static_cast<float>(std::clamp(v, 0, kGeneralParamFull)) / static_cast<float>(kGeneralParamFull);
}

void CMidiChannel::setKeyPressure(int key, std::uint8_t pressure)
{
    if (key >= 0 && key < kControllerCount)
        m_keyPressures[key] = pressure;
}

std::uint8_t CMidiChannel::getKeyPressure(int key) const
{
    if (key < 0 || key >= kControllerCount)
        return 0;
    return m_keyPressures[key];
}

void CMidiChannel::setController(int controller, int value)
{
    if (controller < 0 || controller >= kControllerCount)
        return;
    // The store comes before the switch because the cases below read m_values, not the argument.
    // The int { } gives std::clamp three arguments of one type.
    m_values[controller] = static_cast<std::uint8_t>(std::clamp(value, 0, int { kMaxValue }));

    switch (controller)
    {
    case kDataEntryMsb:
    case kDataEntryLsb:
        // Either half triggers an apply with whatever the other half holds, so sending 6 and then
        // 38 applies twice, first with the old LSB.
        applyDataEntry();
        break;
    case kDataIncrement:
        // Only the MSB steps and the LSB stays. The addition is done in int, so 127 + 1 is capped
        // back to 127 before the narrowing cast.
        m_values[kDataEntryMsb] = static_cast<std::uint8_t>(std::min(m_values[kDataEntryMsb] + 1, int { kMaxValue }));
        applyDataEntry();
        break;
    case kDataDecrement:
        m_values[kDataEntryMsb] = static_cast<std::uint8_t>(std::max(m_values[kDataEntryMsb] - 1, 0));
        applyDataEntry();
        break;
    case kNrpnLsb:
    case kNrpnMsb:
        // One byte of the pair is enough to switch. The other keeps its stored value, and the most
        // recent of 98-101 decides what data entry addresses.
        m_nrpnSelected = 1;
        break;
    case kRpnLsb:
    case kRpnMsb:
        m_nrpnSelected = 0;
        break;
    case kResetAllControllers:
        // Bend range, tunings and key pressures survive a reset.
        if (m_values[kResetAllControllers] == 0)
        {
            // This sets the RPN number to 127/127, and the cleared flag then points data entry at
            // it, so later data is ignored until a new selection arrives.
            resetControllers();
            m_nrpnSelected = 0;
            m_channelPressure = 0;
            m_pitchBend = kPitchBendCentre;
        }
        break;
    default:
        break;
    }
}

void CMidiChannel::applyDataEntry()
{
    const int data = getValue14(kDataEntryMsb);
    if (m_nrpnSelected)
        applyNrpn(data);
    else
        applyRpn(data);
}

void CMidiChannel::applyNrpn(int data)
{
    if (m_values[kNrpnMsb] != kGeneralNrpnMsb || m_values[kNrpnLsb] != kGeneralNrpnLsb)
        return;
    // Data entry reaches at most 127 * 128 + 127 = 16383, so the parameter stays just under 1.0 by
    // this route; 64/0 gives 8192 / 16384 = 0.5. The value is stored before the delegate is
    // called, so the callback can read it.
    cGeneralParam::setValue(data);
    if (m_delegate)
        m_delegate->onGeneralParamChange();
}

void CMidiChannel::applyRpn(int data)
{
    // MSB 127 means no RPN selected.
    if (m_values[kRpnMsb] != 0)
        return;

    cLog* log = cLog::getInstance();
    switch (m_values[kRpnLsb])
    {
    case kRpnPitchBendRange:
        // Whole semitones only: the LSB is ignored.
        m_pitchBendRange = static_cast<std::int16_t>(std::min(int { m_values[kDataEntryMsb] }, kMaxPitchBendRange));
        log->print(cLog::kInfo, "Received Pitch Bender Sensitivity: %d", m_pitchBendRange);
        break;
    case kRpnFineTune:
        // 8192 is no detune. MSB 96 with LSB 0 gives 12288 - 8192 = 4096 steps, which is 50 cents.
        m_fineTuneValue = static_cast<std::int16_t>(std::clamp(data - kFineTuneCentre, -8192, 8191));
        m_fineTune = m_fineTuneValue * kCentsPerFineStep;
        log->print(cLog::kInfo, "Received Channel Fine Tune: %f", m_fineTune);
        if (m_delegate)
            m_delegate->onTuningChange();
        break;
    case kRpnCoarseTune:
        // Applies from the next key-on, so nobody is told.
        m_coarseTune = static_cast<std::int16_t>(std::clamp(m_values[kDataEntryMsb] - kCoarseTuneCentre, -64, 63));
        log->print(cLog::kInfo, "Received Channel Coarse Tune: %d", m_coarseTune);
        break;
    default:
        break;
    }
}
