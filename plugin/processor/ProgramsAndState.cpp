/*
 * Programs are indices into the preset list, and the plug-in state is the parameter tree together
 * with the record of the current preset. selectProgram sets currentProgram, has loadPreset fetch
 * the stored tree and pass it to the owner, and then announces the change. Saving a preset and
 * restoring a state go the other way: the database's currentPreset is settled first, and
 * applyCurrentPreset derives the index from it. The index and the record are kept apart, so a path
 * that changes one has to take care of the other.
 */
#include "ProgramsAndState.h"

#include "ErrorMessage.h"
#include "GlobalMessages.h"
#include "ParameterLayout.h"
#include "PresetDatabase.h"
#include "cLog.h"
#include "cXmlReader.h"

#include <algorithm>

namespace
{
constexpr const char* kStateRootTag = "data";
} // namespace

ProgramsAndState::ProgramsAndState(Owner& programOwner, juce::AudioProcessorValueTreeState& parameterTree,
                                   PresetDatabase& database, GlobalMessages& messages)
    : owner(programOwner), parameters(parameterTree), presetDatabase(database), globalMessages(messages)
{}

int ProgramsAndState::getNumPrograms() const
{
    // An empty list still counts as one program, which getProgramName then calls "Program 1".
    return std::max(1, presetDatabase.getPresetCount());
}

// A host that is told of its own choice is asked by the VST3 wrapper to read back every value
// from the edit controller, which still holds the old ones when the host called from its own
// thread. A host that sets its program again after restoring a state keeps the restored values.
bool ProgramsAndState::setCurrentProgram(int index)
{
    return index != currentProgram && selectProgram(index, false);
}

bool ProgramsAndState::selectProgram(int index, bool notifyHost)
{
    // The test uses the real preset count, not getNumPrograms, so index 0 is refused too while the
    // list is empty.
    if (index < 0 || index >= presetDatabase.getPresetCount())
        return false;

    // The index moves before the load, so whatever asks for the current program during the restore
    // already gets the new one.
    currentProgram = index;
    cLog::getInstance()->print(cLog::kInfo, "Set Current program: %d", index);
    loadPreset(presetDatabase.getPreset(index), true);
    announceProgramChange(index, notifyHost);
    return true;
}

juce::String ProgramsAndState::getProgramName(int index) const
{
    if (index >= 0 && index < presetDatabase.getPresetCount())
        return presetDatabase.presets.getReference(index).name;
    return "Program " + juce::String(index + 1);
}

int ProgramsAndState::getLastProgramIndex() const
{
    // The lower limit of 0 also keeps the bounds of the clamp in stepProgram in order when the
    // list is empty.
    return std::max(0, presetDatabase.getPresetCount() - 1);
}

void ProgramsAndState::stepProgram(int step)
{
    const int last = getLastProgramIndex();
    // The current index is pulled into the list before the step is added, as it may lie beyond the
    // end. With ten presets last is 9: from 12 a step of -1 leads to 8, while from 9 a step of 1
    // gives 10, which is refused, so stepping does not wrap around.
    const int target = std::clamp(currentProgram, 0, last) + step;
    if (target < 0 || target > last)
        return;
    selectProgram(target, true);
}

void ProgramsAndState::loadPreset(const PresetData& record, bool reportToUser)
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
    // A state under another tag is dropped without a message, and both the parameters and the
    // current record stay as they were.
    if (!state->hasTagName(ParameterLayout::kStateType))
        return;

    // The record becomes current only once its state has passed both checks, so a failed load
    // keeps the previous record.
    presetDatabase.currentPreset = record;
    owner.restoreParameterTree(*state);
}

void ProgramsAndState::savePreset(const PresetData& record, bool overwrite)
{
    // What is saved are the live parameter values; record only says which preset they go to.
    const std::unique_ptr<juce::XmlElement> state = parameters.copyState().createXml();
    // Both show their own failures and keep the current record then.
    if (overwrite)
        presetDatabase.overwritePreset(record, *state);
    else
        presetDatabase.saveNewPreset(record, *state);
    // The index is looked up from the database's current record and not from the argument, so
    // after a failed save the kept record is the one announced.
    applyCurrentPreset(true);
}

void ProgramsAndState::applyCurrentPreset(bool notifyHost)
{
    // When the current record is not in the list, currentProgram keeps its value and nobody is
    // notified.
    const int index = findPresetIndex(presetDatabase.presets, presetDatabase.currentPreset);
    if (index < 0)
        return;
    currentProgram = index;
    announceProgramChange(index, notifyHost);
}

void ProgramsAndState::restoreCurrentProgram(int index, const PresetData& record)
{
    // The index is taken as given, without a check against the list. No preset is loaded, since
    // that would overwrite the values already put back.
    currentProgram = index;
    presetDatabase.currentPreset = record;
    announceProgramChange(index, true);
}

void ProgramsAndState::announceProgramChange(int index, bool notifyHost)
{
    // The bus hears of each change, even one the host is not told of: with a hostProgramCount of
    // 128, index 130 posts this message but skips the host.
    globalMessages.postMessage({ GlobalMessages::programChanged, 0 });
    // User presets added after construction lie beyond what the host was told.
    if (notifyHost && index < hostProgramCount)
        owner.notifyHostOfProgramChange();
}

void ProgramsAndState::getStateInformation(juce::MemoryBlock& destData) const
{
    juce::XmlElement data(kStateRootTag);
    // release hands the new element over to data, which deletes its children. setStateInformation
    // finds both children by tag, so their order does not matter.
    data.addChildElement(parameters.copyState().createXml().release());
    data.addChildElement(presetDatabase.currentPreset.toXml().release());
    juce::AudioProcessor::copyXmlToBinary(data, destData);
}

// The framework's state form (a magic number, the text's length, the text) read as outside XML.
std::unique_ptr<juce::XmlElement> ProgramsAndState::readStateXml(const void* data, int sizeInBytes)
{
    constexpr int kHeaderSize = 8;
    constexpr std::uint32_t kMagicXmlNumber = 0x21324356;
    // The pointer and the size are tested before the number is read, so a null or short block is
    // never touched. Exactly 8 bytes are refused as well, being a header without text.
    if (data == nullptr || sizeInBytes <= kHeaderSize || juce::ByteOrder::littleEndianInt(data) != kMagicXmlNumber)
    {
        cLog::getInstance()->print(cLog::kWarning, "Plug-in state of %d bytes is no saved state, ignored",
                                   std::max(sizeInBytes, 0));
        return nullptr;
    }
    // A stored length beyond the range of int turns negative in the cast and is refused together
    // with 0.
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (length <= 0)
        return nullptr;
    // The stored length cannot lead past the block: of 100 bytes that claim 500 of text, 92 are
    // read. If they claim 60, the remaining 32 are ignored.
    const int size = std::min(sizeInBytes - kHeaderSize, length);
    return cXmlReader::parseBytes(static_cast<const char*>(data) + kHeaderSize, static_cast<std::size_t>(size),
                                  "a plug-in state");
}

void ProgramsAndState::setStateInformation(const void* data, int sizeInBytes)
{
    const std::unique_ptr<juce::XmlElement> xml = readStateXml(data, sizeInBytes);
    if (xml == nullptr)
        return;

    // The older form is the bare parameter tree; it leaves the current preset as it is.
    if (xml->hasTagName(ParameterLayout::kStateType))
    {
        owner.restoreParameterTree(*xml);
        return;
    }

    // Each child may be absent: a state without a record restores the values alone, and one
    // without a tree changes only the current preset.
    if (const juce::XmlElement* tree = xml->getChildByName(ParameterLayout::kStateType))
        owner.restoreParameterTree(*tree);
    if (const juce::XmlElement* record = xml->getChildByName(PresetData::kXmlTag))
    {
        presetDatabase.currentPreset.fromXml(*record);
        // The state came from the host, so it is not notified; the bus still is if the record is
        // in the list.
        applyCurrentPreset(false);
    }
}

int ProgramsAndState::findPresetByName(const PresetDatabase& database, const juce::String& name)
{
    // Both names are compared in this form: "Grand Piano 1" and "grandpiano1" match.
    const auto normalForm = [](const juce::String& text) { return text.toLowerCase().removeCharacters(" "); };
    const juce::String wanted = normalForm(name);
    for (const PresetData& record : database.presets)
        if (normalForm(record.name) == wanted)
            return findPresetIndex(database.presets, record);
    return -1;
}
