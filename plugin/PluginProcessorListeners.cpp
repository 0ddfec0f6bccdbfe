// The meta parameters and selectors: what a change of one of them rewrites in the others.

#include "PluginProcessor.h"

#include "cReverbMacro.h"
#include "cTemperament.h"

#include <algorithm>
#include <iterator>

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
    for (const ListenedParameter& listened : parameterHandles.getListened())
        if (listened.handle->paramID == parameterID)
        {
            reactToChange(listened);
            return;
        }
}

void AudioPluginAudioProcessor::reactToChange(const ListenedParameter& listened)
{
    if (listened.reaction == ParameterReaction::selectSound)
    {
        // Outside a restore the sound stays; it follows soundId at restores and prepareToPlay.
        if (restoringState.load())
            selectSoundFromParameter();
        return;
    }
    // A restore brings the dependent values with it.
    if (restoringState.load())
        return;

    const std::uint32_t work = listenerWorkOf(listened.reaction, listened.handle.instance->slot);
    if (work == 0)
        return;

    // The rewrites notify the host of many parameters and the user tables are files: on the
    // message thread only, a moment later when the change came from another thread.
    if (isMessageThread())
        runListenerWork(work);
    else
        pendingListenerWork.fetch_or(work);
}

std::uint32_t AudioPluginAudioProcessor::listenerWorkOf(ParameterReaction reaction, int slot)
{
    switch (reaction)
    {
    case ParameterReaction::reverbMacro:
        return kReverbMacroWork;
    case ParameterReaction::efxTypeDefaults:
        return slot >= 0 && slot < kEfxSlotCount ? kFirstEfxDefaultsWork << slot : 0u;
    case ParameterReaction::temperament:
        return kTemperamentWork;
    case ParameterReaction::velocityCurve:
        return kVelocityCurveWork;
    case ParameterReaction::selectSound:
    case ParameterReaction::none:
        break;
    }
    return 0;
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
    const cReverbMacro::Macro& macro = cReverbMacro().getMacro(parameterHandles.reverb.type->get());
    const int values[] = { macro.level, macro.damping, macro.size, macro.width, macro.predelay };
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i)
        if (const IntParameterHandle value = parameterHandles.reverbValue(i))
            *value = values[i];
}

void AudioPluginAudioProcessor::applyEfxManual(int slot, int controllerValue)
{
    if (slot < 0 || slot >= kEfxSlotCount)
        return;
    const int type = parameterHandles.currentEfxType(slot);
    int index = 0;
    int value = 0;
    if (cEfxTable().getManualValue(type, controllerValue, index, value))
        setEfxParameterForResend(slot, type, index, value);
}

void AudioPluginAudioProcessor::applyEfxTypeDefaults(int slot)
{
    if (slot < 0 || slot >= kEfxSlotCount)
        return;
    const int type = parameterHandles.currentEfxType(slot);
    const cEfxTypeInfo& row = cEfxTable().getEfxType(type);
    for (int index = 0; index < std::min(row.count, kEfxParamCount); ++index)
        setEfxParameterForResend(slot, type, index, row.params[index].def);
}

void AudioPluginAudioProcessor::setEfxParameterForResend(int slot, int type, int index, int value)
{
    if (const IntParameterHandle parameter = parameterHandles.efx(slot, type, index))
        *parameter = value;
    // The engine gets the value at the next block even when it is the one last sent.
    parameterSync.requestEfxResend(slot, type, index);
}

void AudioPluginAudioProcessor::applyTemperament()
{
    cTemperament::Tuning offsets {};
    cTemperament().getTuning(parameterHandles.temperament.preset->get(), offsets,
                             parameterHandles.temperament.root->get());
    // The key parameters clamp what lies beyond their range.
    for (int key = 0; key < kKeyCount; ++key)
        if (const IntParameterHandle parameter = parameterHandles.temperamentKey(key))
            *parameter = offsets[static_cast<std::size_t>(key)];
}

void AudioPluginAudioProcessor::applyVelocityCurvePreset()
{
    const cVelocityCompander::Points points =
        cVelocityCompander().getCurve(parameterHandles.velocityCurve.preset->get());
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        if (const IntParameterHandle point = parameterHandles.velocityPoint(i))
            *point = points[static_cast<std::size_t>(i)];
}
