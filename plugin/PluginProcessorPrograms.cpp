// Programs, presets and the plug-in state of the processor: the framework's calls, handed to
// ProgramsAndState, and what the programs ask of the processor.

#include "PluginProcessor.h"

int AudioPluginAudioProcessor::getNumPrograms()
{
    return programs.getNumPrograms();
}

void AudioPluginAudioProcessor::setCurrentProgram(int index)
{
    if (programs.setCurrentProgram(index) && wrapperType == wrapperType_VST3 &&
        !juce::MessageManager::existsAndIsCurrentThread())
        reportRepair.noteValuesReportedLater(getParameters());
}

void AudioPluginAudioProcessor::selectProgram(int index)
{
    programs.selectProgram(index, true);
}

const juce::String AudioPluginAudioProcessor::getProgramName(int index)
{
    return programs.getProgramName(index);
}

int AudioPluginAudioProcessor::getLastProgramIndex() const
{
    return programs.getLastProgramIndex();
}

void AudioPluginAudioProcessor::stepProgram(int step)
{
    programs.stepProgram(step);
}

void AudioPluginAudioProcessor::loadPreset(const PresetData& record, bool reportToUser)
{
    programs.loadPreset(record, reportToUser);
}

void AudioPluginAudioProcessor::savePreset(const PresetData& record, bool overwrite)
{
    programs.savePreset(record, overwrite);
}

void AudioPluginAudioProcessor::applyCurrentPreset(bool notifyHost)
{
    programs.applyCurrentPreset(notifyHost);
}

void AudioPluginAudioProcessor::notifyHostOfProgramChange()
{
    updateHostDisplay(ChangeDetails().withProgramChanged(true));
}

void AudioPluginAudioProcessor::restoreParameterTree(const juce::XmlElement& tree)
{
    restoringState = true;
    parameters.replaceState(juce::ValueTree::fromXml(tree));
    // Follow-ups asked for before the restore would overwrite the values it brought.
    pendingListenerWork = 0;
    forceResend = true;
    restoringState = false;
}

void AudioPluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    programs.getStateInformation(destData);
}

void AudioPluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    programs.setStateInformation(data, sizeInBytes);
    reportRepair.markOutdatedReports(getParameters());
}

void AudioPluginAudioProcessor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != &aiAssistant)
        return;
    const int index = findPresetByName(presetDatabase, aiAssistant.presetName);
    if (index >= 0)
        programs.selectProgram(index, true);
}

int AudioPluginAudioProcessor::findPresetByName(const PresetDatabase& database, const juce::String& name)
{
    return ProgramsAndState::findPresetByName(database, name);
}
