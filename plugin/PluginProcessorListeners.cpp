// The meta parameters and selectors: which change asks for which rewrite, and on which thread
// the rewrite runs (MetaParameterRewrites does it).

#include "PluginProcessor.h"

#include "MessageThreadCheck.h"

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

    const std::uint32_t work = MetaParameterRewrites::workOf(listened.reaction, listened.handle.instance->slot);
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
    rewrites.run(work);
}

void AudioPluginAudioProcessor::applyEfxManual(int slot, int controllerValue)
{
    rewrites.applyEfxManual(slot, controllerValue);
}

void AudioPluginAudioProcessor::applyEfxTypeDefaults(int slot)
{
    rewrites.applyEfxTypeDefaults(slot);
}

void AudioPluginAudioProcessor::applyTemperament()
{
    rewrites.applyTemperament();
}
