// Programs, presets and the plug-in state of the processor.

#include "PluginProcessor.h"

#include "cLog.h"

#include <algorithm>

namespace
{
constexpr const char* kStateRootTag = "data";
} // namespace

int AudioPluginAudioProcessor::getNumPrograms()
{
    return std::max(1, presetDatabase.getPresetCount());
}

void AudioPluginAudioProcessor::setCurrentProgram(int index)
{
    // The host's own choice: it is not told of it again. The VST3 wrapper would then ask it to
    // read back every value from the edit controller, which still holds the old ones when the
    // host called from its own thread. The program it has is no change: a host that sets its
    // program again after restoring a state keeps the restored values.
    if (index == currentProgram)
        return;
    if (!selectProgram(index, false))
        return;
    noteValuesReportedLater();
}

bool AudioPluginAudioProcessor::selectProgram(int index, bool notifyHost)
{
    if (index < 0 || index >= presetDatabase.getPresetCount())
        return false;

    currentProgram = index;
    cLog::getInstance()->print(cLog::kInfo, "Set Current program: %d", index);
    loadPreset(presetDatabase.getPreset(index));
    announceProgramChange(index, notifyHost);
    return true;
}

const juce::String AudioPluginAudioProcessor::getProgramName(int index)
{
    if (index >= 0 && index < presetDatabase.getPresetCount())
        return presetDatabase.presets.getReference(index).name;
    return "Program " + juce::String(index + 1);
}

void AudioPluginAudioProcessor::stepProgram(int step)
{
    const int last = getLastProgramIndex();
    const int target = std::clamp(currentProgram, 0, last) + step;
    if (target < 0 || target > last)
        return;
    selectProgram(target, true);
}

void AudioPluginAudioProcessor::loadPreset(const PresetData& record, bool reportToUser)
{
    const std::unique_ptr<juce::XmlElement> state = presetDatabase.loadPresetState(record, reportToUser);
    if (state == nullptr)
    {
        if (reportToUser)
            showErrorMessage("Error loading preset");
        else
            cLog::getInstance()->print(cLog::kError, "Error loading preset %s", record.name.toRawUTF8());
        return;
    }
    if (!state->hasTagName(ParameterLayout::kStateType))
        return;

    presetDatabase.currentPreset = record;
    restoreParameterTree(*state);
}

void AudioPluginAudioProcessor::savePreset(const PresetData& record, bool overwrite)
{
    const std::unique_ptr<juce::XmlElement> state = parameters.copyState().createXml();
    // Both show their own failures and keep the current record then.
    if (overwrite)
        presetDatabase.overwritePreset(record, *state);
    else
        presetDatabase.saveNewPreset(record, *state);
    applyCurrentPreset(true);
}

void AudioPluginAudioProcessor::applyCurrentPreset(bool notifyHost)
{
    const int index = findPresetIndex(presetDatabase.presets, presetDatabase.currentPreset);
    if (index < 0)
        return;
    currentProgram = index;
    announceProgramChange(index, notifyHost);
}

void AudioPluginAudioProcessor::announceProgramChange(int index, bool notifyHost)
{
    globalMessages.postMessage({ GlobalMessages::programChanged, 0 });
    // User presets added after construction lie beyond what the host was told.
    if (notifyHost && index < hostProgramCount)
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
    juce::XmlElement data(kStateRootTag);
    data.addChildElement(parameters.copyState().createXml().release());
    data.addChildElement(presetDatabase.currentPreset.toXml().release());
    copyXmlToBinary(data, destData);
}

void AudioPluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const std::unique_ptr<juce::XmlElement> xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return;

    // The older form is the bare parameter tree; it leaves the current preset as it is.
    if (xml->hasTagName(ParameterLayout::kStateType))
    {
        restoreParameterTree(*xml);
        markOutdatedReports();
        return;
    }

    if (const juce::XmlElement* tree = xml->getChildByName(ParameterLayout::kStateType))
        restoreParameterTree(*tree);
    if (const juce::XmlElement* record = xml->getChildByName(PresetData::kXmlTag))
    {
        presetDatabase.currentPreset.fromXml(*record);
        applyCurrentPreset(false);
    }
    markOutdatedReports();
}

// JUCE's VST3 wrapper hands the values a program change made on the host's thread to the host
// only with the next block, and says nothing of what a state restore changes. A state restored
// between the two would be undone by the host taking those older values: the next block reports
// the restored ones in their place.
void AudioPluginAudioProcessor::noteValuesReportedLater()
{
    if (wrapperType != wrapperType_VST3 || juce::MessageManager::existsAndIsCurrentThread())
        return;
    const juce::Array<juce::AudioProcessorParameter*>& all = getParameters();
    reportedValues.resize(static_cast<std::size_t>(all.size()));
    for (int i = 0; i < all.size(); ++i)
        reportedValues[static_cast<std::size_t>(i)] = all[i]->getValue();
    reportsPending = true;
}

void AudioPluginAudioProcessor::markOutdatedReports()
{
    if (!reportsPending.load())
        return;
    const juce::Array<juce::AudioProcessorParameter*>& all = getParameters();
    const std::size_t count =
        std::min({ static_cast<std::size_t>(all.size()), reportedValues.size(), outdatedReports.size() });
    bool any = false;
    for (std::size_t i = 0; i < count; ++i)
        if (all[static_cast<int>(i)]->getValue() != reportedValues[i])
        {
            outdatedReports[i] = true;
            any = true;
        }
    if (any)
        outdatedReportsPending = true;
}

void AudioPluginAudioProcessor::replaceOutdatedReports()
{
    // The wrapper reports at the end of this block whatever it was told last. Telling it takes
    // the parameter's listener lock, as the wrapper's own automation of a parameter does on this
    // thread; it happens once after such a restore, for the values it changed.
    reportsPending = false;
    if (!outdatedReportsPending.exchange(false))
        return;
    const juce::Array<juce::AudioProcessorParameter*>& all = getParameters();
    const std::size_t count = std::min(static_cast<std::size_t>(all.size()), outdatedReports.size());
    for (std::size_t i = 0; i < count; ++i)
        if (outdatedReports[i].exchange(false))
        {
            juce::AudioProcessorParameter& parameter = *all[static_cast<int>(i)];
            parameter.sendValueChangedMessageToListeners(parameter.getValue());
        }
}

void AudioPluginAudioProcessor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != &aiAssistant)
        return;
    const int index = findPresetByName(presetDatabase, aiAssistant.presetName);
    if (index >= 0)
        selectProgram(index, true);
}

int AudioPluginAudioProcessor::findPresetByName(const PresetDatabase& database, const juce::String& name)
{
    const auto normalForm = [](const juce::String& text) { return text.toLowerCase().removeCharacters(" "); };
    const juce::String wanted = normalForm(name);
    for (const PresetData& record : database.presets)
        if (normalForm(record.name) == wanted)
            return findPresetIndex(database.presets, record);
    return -1;
}
