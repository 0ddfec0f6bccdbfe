// The meta parameters and selectors: what a change of one of them rewrites in the others.

#include "PluginProcessor.h"

#include "cReverbMacro.h"
#include "cTemperament.h"

#include <algorithm>

namespace
{
// MessageManager::existsAndIsCurrentThread without its mutex, which the audio thread must not take.
bool isMessageThread()
{
    const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}
} // namespace

void AudioPluginAudioProcessor::parameterChanged(const juce::String& parameterID, float)
{
    // Called on whatever thread changed the parameter: the editor's, the host's (automation
    // may come on the audio thread) or the one restoring a state. Nothing here allocates.
    if (parameterID == soundIdParam->paramID)
    {
        // Outside a restore the sound stays; it follows soundId at restores and prepareToPlay.
        if (restoringState.load())
            selectSoundFromParameter();
        return;
    }
    // A restore brings the dependent values with it.
    if (restoringState.load())
        return;

    std::uint32_t work = 0;
    if (parameterID == "revType")
        work = kReverbMacroWork;
    else if (parameterID == temperamentPresetParam->paramID || parameterID == temperamentRootParam->paramID)
        work = kTemperamentWork;
    else if (parameterID == velcompPresetParam->paramID)
        work = kVelocityCurveWork;
    for (int slot = 0; slot < kEfxSlotCount; ++slot)
        if (parameterID == efxTypeParams[static_cast<std::size_t>(slot)]->paramID)
            work = kFirstEfxDefaultsWork << slot;
    if (work == 0)
        return;

    // The rewrites notify the host of many parameters and the user tables are files: on the
    // message thread only, a moment later when the change came from another thread.
    if (isMessageThread())
        runListenerWork(work);
    else
        pendingListenerWork.fetch_or(work);
}

void AudioPluginAudioProcessor::runListenerWork(std::uint32_t work)
{
    if ((work & kReverbMacroWork) != 0)
        applyReverbMacro();
    for (int slot = 0; slot < kEfxSlotCount; ++slot)
        if ((work & (kFirstEfxDefaultsWork << slot)) != 0)
            applyEfxTypeDefaults(slot);
    if ((work & kTemperamentWork) != 0)
        applyTemperament();
    if ((work & kVelocityCurveWork) != 0)
        applyVelocityCurvePreset();
}

void AudioPluginAudioProcessor::applyReverbMacro()
{
    const int type = juce::roundToInt(parameters.getRawParameterValue("revType")->load());
    const cReverbMacro::Macro& macro = cReverbMacro().getMacro(type);
    const int values[kReverbValueCount] = { macro.level, macro.damping, macro.size, macro.width, macro.predelay };
    for (int i = 0; i < kReverbValueCount; ++i)
        *reverbParams[static_cast<std::size_t>(i)] = values[i];
}

void AudioPluginAudioProcessor::applyEfxManual(int slot, int controllerValue)
{
    if (slot < 0 || slot >= kEfxSlotCount)
        return;
    const int type = std::clamp(efxTypeParams[static_cast<std::size_t>(slot)]->get(), 0, kEfxTypeCount - 1);
    int index = 0;
    int value = 0;
    if (cEfxTable().getManualValue(type, controllerValue, index, value))
        setEfxParameterForResend(slot, type, index, value);
}

void AudioPluginAudioProcessor::applyEfxTypeDefaults(int slot)
{
    if (slot < 0 || slot >= kEfxSlotCount)
        return;
    const int type = std::clamp(efxTypeParams[static_cast<std::size_t>(slot)]->get(), 0, kEfxTypeCount - 1);
    const cEfxTypeInfo& row = cEfxTable().getEfxType(type);
    for (int index = 0; index < std::min(row.count, kEfxParamCount); ++index)
        setEfxParameterForResend(slot, type, index, row.params[index].def);
}

void AudioPluginAudioProcessor::setEfxParameterForResend(int slot, int type, int index, int value)
{
    if (juce::AudioParameterInt* parameter = parameterSync.getEfxParameter(slot, type, index))
        *parameter = value;
    // The engine gets the value at the next block even when it is the one last sent.
    parameterSync.requestEfxResend(slot, type, index);
}

void AudioPluginAudioProcessor::applyTemperament()
{
    cTemperament::Tuning offsets {};
    cTemperament().getTuning(temperamentPresetParam->get(), offsets, temperamentRootParam->get());
    // The key parameters clamp what lies beyond their range.
    for (int key = 0; key < kKeyCount; ++key)
        if (juce::AudioParameterInt* parameter = temperamentKeyParams[static_cast<std::size_t>(key)])
            *parameter = offsets[static_cast<std::size_t>(key)];
}

void AudioPluginAudioProcessor::applyVelocityCurvePreset()
{
    const cVelocityCompander::Points points = cVelocityCompander().getCurve(velcompPresetParam->get());
    for (int i = 0; i < kVelocityPointCount; ++i)
        *velocityPointParams[static_cast<std::size_t>(i)] = points[static_cast<std::size_t>(i)];
}
