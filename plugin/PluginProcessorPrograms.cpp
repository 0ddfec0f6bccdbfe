// Programs, presets and the plug-in state of the processor: the framework's calls, handed to
// ProgramsAndState, and what the programs ask of the processor.

#include "PluginProcessor.h"

#include "MessageThreadCheck.h"

#include <map>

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
    chooseProgram([this, index] { programs.selectProgram(index, true); });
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
    chooseProgram([this, step] { programs.stepProgram(step); });
}

template <typename Choose>
void AudioPluginAudioProcessor::chooseProgram(Choose&& choose)
{
    // The undo manager is the message thread's.
    if (!isMessageThread())
    {
        choose();
        return;
    }
    undoGestures.beginGesture();
    const int fromIndex = programs.getCurrentProgram();
    const PresetData fromRecord = presetDatabase.currentPreset;
    loadingUserChoice = true;
    choose();
    loadingUserChoice = false;
    const int toIndex = programs.getCurrentProgram();
    const PresetData& toRecord = presetDatabase.currentPreset;
    if (toIndex != fromIndex || toRecord.name != fromRecord.name || toRecord.type != fromRecord.type)
        undoGestures.recordProgramChoice(fromIndex, fromRecord, toIndex, toRecord);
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
    // A host's state starts a new history; a user's program choice is one more step of it.
    if (loadingUserChoice)
        mergeParameterTree(tree);
    else
        parameters.replaceState(juce::ValueTree::fromXml(tree));
    // Follow-ups asked for before the restore would overwrite the values it brought.
    pendingListenerWork = 0;
    forceResend = true;
    restoringState = false;
}

// The stored values go into the tree's own entries through the undo manager; parameters the
// state lacks keep their values, as with a replaced state.
void AudioPluginAudioProcessor::mergeParameterTree(const juce::XmlElement& tree)
{
    static const juce::Identifier idKey("id");
    static const juce::Identifier valueKey("value");
    std::map<juce::String, double> stored;
    for (const juce::XmlElement* entry : tree.getChildIterator())
        if (entry->hasAttribute(idKey.toString()) && entry->hasAttribute(valueKey.toString()))
            stored[entry->getStringAttribute(idKey.toString())] = entry->getDoubleAttribute(valueKey.toString());
    for (juce::ValueTree entry : parameters.state)
    {
        const auto found = stored.find(entry.getProperty(idKey).toString());
        if (found != stored.end())
            entry.setProperty(valueKey, static_cast<float>(found->second), &undoManager);
    }
}

void AudioPluginAudioProcessor::undoGesture()
{
    undoOrRedo([this] { return undoGestures.undo(); });
}

void AudioPluginAudioProcessor::redoGesture()
{
    undoOrRedo([this] { return undoGestures.redo(); });
}

// The transaction holds the dependants' values as well, so the meta parameters rewrite nothing
// meanwhile; a program put back is announced once its values are.
template <typename Step>
void AudioPluginAudioProcessor::undoOrRedo(Step&& step)
{
    restoredProgram.reset();
    restoringState = true;
    step();
    restoringState = false;
    if (restoredProgram.has_value())
        programs.restoreCurrentProgram(restoredProgram->first, restoredProgram->second);
    restoredProgram.reset();
}

void AudioPluginAudioProcessor::restoreProgram(int index, const PresetData& record)
{
    restoredProgram.emplace(index, record);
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
        chooseProgram([this, index] { programs.selectProgram(index, true); });
}

int AudioPluginAudioProcessor::findPresetByName(const PresetDatabase& database, const juce::String& name)
{
    return ProgramsAndState::findPresetByName(database, name);
}
