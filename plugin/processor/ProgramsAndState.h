#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class GlobalMessages;
class PresetData;
class PresetDatabase;

// The programs, which are the presets of the database, and the plug-in state the host keeps:
// the current program, loading, saving and re-selecting presets, the lookup by name, and the
// state chunk in its current and its older form. Message thread, or the host's thread for
// programs and state.
class ProgramsAndState
{
public:
    // What the programs ask of the processor.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // Puts a "Q8M_Parameters" element into the parameter tree; the meta parameters leave
        // the stored values of their dependants alone meanwhile. The next block sends everything.
        virtual void restoreParameterTree(const juce::XmlElement& tree) = 0;
        // The host hears that the current program changed.
        virtual void notifyHostOfProgramChange() = 0;
    };

    ProgramsAndState(Owner& owner, juce::AudioProcessorValueTreeState& parameters, PresetDatabase& presetDatabase,
                     GlobalMessages& globalMessages);

    // The number of programs the host was told of; later user presets lie beyond it.
    void setHostProgramCount(int count) { hostProgramCount = count; }

    int getNumPrograms() const;
    int getCurrentProgram() const { return currentProgram; }
    // The host's own choice of program; true when it loaded another one. The host is not told
    // of it again, and the program it has already is no change.
    bool setCurrentProgram(int index);
    // Loads the program and tells the bus, and the host when notifyHost is set; false for an
    // index outside the list.
    bool selectProgram(int index, bool notifyHost);
    juce::String getProgramName(int index) const;
    int getLastProgramIndex() const;
    void stepProgram(int step);

    void loadPreset(const PresetData& record, bool reportToUser);
    void savePreset(const PresetData& record, bool overwrite);
    void applyCurrentPreset(bool notifyHost);
    // The program and record are current again (an undo or redo of a program choice, whose
    // values are back already); the bus and the host hear of it.
    void restoreCurrentProgram(int index, const PresetData& record);

    void getStateInformation(juce::MemoryBlock& destData) const;
    // The XML of a state blob in the framework's form; null, with a log line, for anything else.
    static std::unique_ptr<juce::XmlElement> readStateXml(const void* data, int sizeInBytes);
    void setStateInformation(const void* data, int sizeInBytes);

    // The first preset whose name matches, ignoring case and spaces; -1 for none.
    static int findPresetByName(const PresetDatabase& database, const juce::String& name);

private:
    void announceProgramChange(int index, bool notifyHost);

    Owner& owner;
    juce::AudioProcessorValueTreeState& parameters;
    PresetDatabase& presetDatabase;
    GlobalMessages& globalMessages;
    int hostProgramCount = 1;
    int currentProgram = 0;
};
