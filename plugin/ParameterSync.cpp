/*
 * Keeps an engine in step with the parameters by sending only what differs from the value last
 * sent. prepare must run first: it flattens the handles into bindings sorted by step and address,
 * and puts the effect parameters into arrays by slot, type and index. sync then walks the
 * bindings, and each changed value is cached, logged, converted and handed to the target by its
 * row's route. Effect parameters are sent at their own place among the steps, and velocity points
 * are collected and delivered once at the end. Resend requests cross from the message thread as
 * atomic bits.
 */
#include "ParameterSync.h"

#include "cLog.h"

#include <algorithm>
#include <cmath>

namespace
{
// Master volume in dB, truncated, minus this headroom, within -96..6 dB.
constexpr int kVolumeHeadroomDb = 3;
constexpr int kMinVolumeDb = -96;
constexpr int kMaxVolumeDb = 6;
// Master tuning in hundredths of a cent per decade of frequency ratio (1200 * 100 / log10(2)).
constexpr double kTuningUnitsPerDecade = 398631.0;
constexpr double kReferencePitchHz = 440.0;
constexpr int kCentsPerSemitone = 100;
constexpr int kMidiCentre = 64;
constexpr int kPitchWheelCentre = 8192;
constexpr int kFourteenBitMax = 16383;
constexpr int kFullExpression = 127;

// The decibels are truncated towards zero before the headroom comes off: -6.5 becomes -6, then -9,
// a gain of about 0.355. At 0 dB the gain is about 0.708.
float volumeToGain(float decibels)
{
    const int d = std::clamp(static_cast<int>(decibels) - kVolumeHeadroomDb, kMinVolumeDb, kMaxVolumeDb);
    return static_cast<float>(std::pow(10.0, d / 20.0));
}

// 440 Hz gives 0 and 466.1 Hz about 9976, just under the 10000 units of a semitone. The frequency
// must be above 0 for the logarithm; the row's minimum of 413.9 ensures that.
int masterTuneToUnits(float hertz)
{
    return static_cast<int>(std::log10(static_cast<double>(hertz) / kReferencePitchHz) * kTuningUnitsPerDecade);
}

// Pitch-bend-style 14-bit value of a fine tune in cents: 8192 is 0, +-100 cents the ends.
int fineTuneToFourteenBits(int cents)
{
    // Multiplying before dividing keeps the integer precision: 1 cent gives 8192 + 81 and 50 cents
    // give 12288. The clamp is needed at +100, which would give 16384, one more than 14 bits hold.
    return std::clamp(kPitchWheelCentre + cents * kPitchWheelCentre / kCentsPerSemitone, 0, kFourteenBitMax);
}

// A forced resend leaves the rows of these steps alone.
bool obeysForce(SyncStep step)
{
    return step != SyncStep::expressionAssign && step != SyncStep::keyTunings && step != SyncStep::velocityPoints;
}

// A new engine needs the rows of these steps again; the others keep what they last took.
bool resetForNewEngine(SyncStep step)
{
    return step != SyncStep::tone && step != SyncStep::expressionAssign && step != SyncStep::velocityPoints;
}

// The INFO line of a change, for the steps that write one.
void logChange(SyncStep step, const char* name, int number, int value)
{
    cLog& log = *cLog::getInstance();
    if (step == SyncStep::assignableControls)
        log.print(cLog::kInfo, "q8m parameter %s changed: number %d, value %d", name, number, value);
    else if (step == SyncStep::reverbValues)
        log.print(cLog::kInfo, "reverb parameter %s changed: number %d, value %d", name, number, value);
    else if (step == SyncStep::efxSwitches)
        log.print(cLog::kInfo, "efx switch %s changed: value %d", name, value);
    else if (step == SyncStep::efxTypes)
        log.print(cLog::kInfo, "efx type %s changed: value %d", name, value);
    else if (step == SyncStep::efxParameters)
        log.print(cLog::kInfo, "efx prm %s changed: value %d", name, value);
    else if (step == SyncStep::keyTunings)
        log.print(cLog::kInfo, "[%3d]%-16s changed: value %d", number, name, value);
    else if (step == SyncStep::velocityPoints)
        log.print(cLog::kInfo, "Changed Section %-28s: value %d", name, value);
}

// Centred values move from -64..63 to 0..127. Tuning receives the undivided decimal value; the
// other conversions truncate to an integer first.
int convert(ParameterConversion conversion, float value)
{
    switch (conversion)
    {
    case ParameterConversion::centred:
        return static_cast<int>(value) + kMidiCentre;
    case ParameterConversion::tuningUnits:
        return masterTuneToUnits(value);
    case ParameterConversion::fourteenBitCents:
        return fineTuneToFourteenBits(static_cast<int>(value));
    case ParameterConversion::asIs:
        break;
    }
    return static_cast<int>(value);
}
} // namespace

// prepare sets the pointer that matches the parameter's class, so the first one found decides.
// Integers travel as floats, which hold the row ranges exactly, so comparing with the cached value
// is reliable.
float ParameterSync::Binding::read() const
{
    if (intParameter != nullptr)
        return static_cast<float>(intParameter->get());
    if (floatParameter != nullptr)
        return floatParameter->get();
    return boolParameter != nullptr && boolParameter->get() ? 1.0f : 0.0f;
}

void ParameterSync::prepare(const ParameterHandles& handles)
{
    bindings.clear();
    handles.forEach([this](const AnyParameterHandle& handle) {
        const ParameterInstance& instance = *handle.instance;
        if (instance.efx != nullptr)
        {
            efxParams[instance.slot][instance.efxType][instance.efxIndex] =
                dynamic_cast<juce::AudioParameterInt*>(handle.parameter);
            // The pointer leads into the parameter's own name string, so the parameters must
            // outlive this object.
            efxNames[instance.slot][instance.efxType][instance.efxIndex] = handle->name.toRawUTF8();
            return;
        }
        // Rows without a step, such as the reverb type, are never sent and get no binding.
        if (instance.row->step == SyncStep::none)
            return;
        Binding binding;
        binding.row = instance.row;
        binding.intParameter = dynamic_cast<juce::AudioParameterInt*>(handle.parameter);
        binding.floatParameter = dynamic_cast<juce::AudioParameterFloat*>(handle.parameter);
        binding.boolParameter = dynamic_cast<juce::AudioParameterBool*>(handle.parameter);
        binding.name = handle->name.toRawUTF8();
        binding.address = instance.address;
        // The impossible tone value makes the first synchronisation send even tone 0. Other rows
        // start at 0, so a parameter at 0 is first sent when it changes or a forced resend covers
        // it.
        binding.last = instance.row->step == SyncStep::tone ? static_cast<float>(kNeverSent) : 0.0f;
        if (instance.row->step == SyncStep::efxTypes && instance.slot >= 0)
            efxTypeParams[instance.slot] = binding.intParameter;
        bindings.push_back(binding);
    });

    // Send order: by step, then by address within a step; the rows number themselves in that order.
    std::stable_sort(bindings.begin(), bindings.end(), [](const Binding& a, const Binding& b) {
        return a.row->step != b.row->step ? a.row->step < b.row->step : a.address < b.address;
    });
    // Numbers restart at 0 in each step. The reverb level, declared last but with the lowest
    // address, becomes number 0 of its step.
    for (std::size_t i = 1; i < bindings.size(); ++i)
        if (bindings[i].row->step == bindings[i - 1].row->step)
            bindings[i].number = bindings[i - 1].number + 1;
    resetEngineCache();
}

void ParameterSync::resetEngineCache()
{
    for (Binding& binding : bindings)
        if (resetForNewEngine(binding.row->step))
            binding.last = 0.0f;
    // Filled with a value outside the sent range rather than 0, so the current type's effect
    // parameters all go out at the next synchronisation.
    std::fill(&lastEfxParamValues[0][0][0], &lastEfxParamValues[0][0][0] + kSlotCount * kTypeCount * kParamCount,
              kNeverSent);
}

void ParameterSync::requestEfxResend(int slot, int type, int index)
{
    // An atomic OR keeps bits already waiting and cannot lose one to the audio thread's exchange.
    // The index must be below kParamCount, which fits the 16 bits.
    efxParamResend[slot][type].fetch_or(static_cast<std::uint16_t>(1u << index));
}

void ParameterSync::sync(ParameterSyncTarget& target, bool force)
{
    bool efxParametersDone = false;
    for (Binding& binding : bindings)
    {
        // Effect parameters have no bindings, so they are sent just before the first binding of a
        // later step. This relies on the SyncStep values being in send order.
        if (!efxParametersDone && binding.row->step > SyncStep::efxParameters)
        {
            syncEfxParameters(target, force);
            efxParametersDone = true;
        }
        syncBinding(target, binding, force);
    }
    // Reached when no binding belongs to a later step.
    if (!efxParametersDone)
        syncEfxParameters(target, force);
    syncVelocityCurve(target);
}

void ParameterSync::syncBinding(ParameterSyncTarget& target, Binding& binding, bool force)
{
    const SyncStep step = binding.row->step;
    // The tone is read from the target, since the index it selected is what gets sent, not the
    // parameter's own value.
    const float value =
        binding.row->route == ParameterRoute::tone ? static_cast<float>(target.getSelectedTone()) : binding.read();
    if (value == binding.last && !(force && obeysForce(step)))
        return;
    binding.last = value;
    logChange(step, binding.name, binding.number, static_cast<int>(value));
    send(target, binding, value);
}

void ParameterSync::send(ParameterSyncTarget& target, const Binding& binding, float value)
{
    const int converted = convert(binding.row->conversion, value);
    switch (binding.row->route)
    {
    case ParameterRoute::tone:
        target.sendTone(converted);
        break;
    case ParameterRoute::expressionAssign:
        expressionAssign = converted;
        // Taking 1 also sends 127 on the row's controller, 11; going back to 0 only stores the
        // assignment.
        if (converted == 1)
            target.sendControlChange(binding.address, kFullExpression);
        break;
    case ParameterRoute::controller:
        target.sendControlChange(binding.address, converted);
        break;
    case ParameterRoute::rpn:
        // Fine tuning splits its 14 bits into two data bytes: 12288 gives 96 and 0. Coarse tuning
        // fits in the MSB alone.
        if (binding.row->conversion == ParameterConversion::fourteenBitCents)
            target.sendRpn(binding.address, (converted >> 7) & 0x7F, converted & 0x7F, true);
        else
            target.sendRpn(binding.address, converted & 0x7F, 0, false);
        break;
    case ParameterRoute::systemSysex:
        target.sendSystemSysex(binding.address, converted);
        break;
    case ParameterRoute::slotSysex:
        target.sendEfxSysex(binding.address, converted);
        break;
    case ParameterRoute::masterVolume:
        // Takes the unconverted value, as volumeToGain does its own truncation.
        target.sendMasterVolume(volumeToGain(value));
        break;
    case ParameterRoute::velocityPoint:
        // Only stored here, so that several points changed together reach the target as one curve.
        velocityPoints[static_cast<std::size_t>(binding.address)] = static_cast<std::uint8_t>(converted & 0xFF);
        velocityChanged = true;
        break;
    case ParameterRoute::none:
        break;
    }
}

void ParameterSync::syncEfxParameters(ParameterSyncTarget& target, bool force)
{
    // The parameters of each slot's current type, against that type's own cache entries.
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (efxTypeParams[slot] == nullptr)
            continue;
        // The type indexes the arrays below, so it is held within the effect table whatever the
        // parameter's range is.
        const int type = std::clamp(efxTypeParams[slot]->get(), 0, kTypeCount - 1);
        // Reads and clears the bits in one operation, so a request arriving afterwards waits for
        // the next synchronisation. Bits of the other types stay set until their type is current.
        const std::uint32_t resend = efxParamResend[slot][type].exchange(0);
        for (int index = 0; index < kParamCount; ++index)
        {
            const juce::AudioParameterInt* parameter = efxParams[slot][type][index];
            // A type with fewer than kParamCount entries leaves the rest null.
            if (parameter == nullptr)
                continue;
            const int value = parameter->get();
            int& last = lastEfxParamValues[slot][type][index];
            if (value == last && !force && ((resend >> index) & 1u) == 0)
                continue;
            last = value;
            logChange(SyncStep::efxParameters, efxNames[slot][type][index], 0, value);
            target.sendEfxSysex(slot * kEfxSlotIdStride + kEfxFirstParamId + index, value);
        }
    }
}

void ParameterSync::syncVelocityCurve(ParameterSyncTarget& target)
{
    // Points start at 0 like their cached values, so one that stays at 0 is right in the array
    // without having been sent.
    if (!velocityChanged)
        return;
    velocityChanged = false;
    target.setVelocityPoints(velocityPoints);
}
