#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class AIAssistantModel;
class GlobalMessages;
class ParameterHandles;
class PresetData;
class PresetDatabase;
class ServiceSettings;
class SoundfontLoadingProgress;
class cSettings;

// What the editor may reach of the processor, and nothing more: parameters by typed handle,
// programs, presets, the message bus, the loading progress and the figures the pages show.
// The processor implements it; the editor holds it instead of the processor. Message thread,
// except getLoadingProgress, which any thread may call.
class EditorController
{
public:
    virtual ~EditorController() = default;

    // Parameters: the typed handles, and the tree and undo manager attachments bind to.
    virtual const ParameterHandles& getParameterHandles() const = 0;
    virtual juce::AudioProcessorValueTreeState& getParameterTree() = 0;
    virtual juce::UndoManager& getUndoManager() = 0;

    // Programs, the presets of the database.
    virtual int getNumPrograms() = 0;
    virtual int getCurrentProgram() = 0;
    // The user's choice of program: loads it and tells the host.
    virtual void selectProgram(int index) = 0;
    virtual const juce::String getProgramName(int index) = 0;
    virtual int getLastProgramIndex() const = 0;
    // One program up (+1) or down (-1); nothing beyond either end of the list.
    virtual void stepProgram(int step) = 0;

    // The preset database, read only; every change goes through the calls below.
    virtual const PresetDatabase& getPresetDatabase() const = 0;
    virtual void loadPreset(const PresetData& record, bool reportToUser) = 0;
    virtual void savePreset(const PresetData& record, bool overwrite) = 0;
    // 0 when the user preset and its file are gone; see PresetDatabase::deletePreset.
    virtual int deletePreset(const PresetData& record) = 0;

    virtual GlobalMessages& getGlobalMessages() = 0;
    virtual cSettings& getSettings() = 0;
    virtual juce::MidiKeyboardState& getKeyboardState() = 0;
    virtual AIAssistantModel& getAssistant() = 0;
    // How far the sound banks have loaded.
    virtual SoundfontLoadingProgress getLoadingProgress() const = 0;

    // What the pages show.
    virtual double getCpuLoad() const = 0;
    virtual int getNumVoicesInUse() const = 0;
    virtual int getNumEffectsInUse() const = 0;
    virtual int getKeyboardMidiChannel() const = 0;
    virtual int getKeyboardMidiChannelMask() const = 0;
    virtual juce::AudioProcessor::WrapperType getWrapperType() const = 0;
    virtual juce::String getWrapperTypeName() const = 0;
    virtual int getOctaveForMiddleC() const = 0;
    virtual double getHostSampleRate() const = 0;
    virtual int getHostBlockSize() const = 0;
    virtual double getEngineSampleRate() const = 0;
    virtual int getEngineBlockSize() const = 0;
    // Channels of the last host buffer; -1 before the first block.
    virtual int getHostChannelCount() const = 0;

    // Undo and redo of one whole user gesture (a knob drag, a menu choice, a program step);
    // nothing when there is nothing to take back or restore.
    virtual void undoGesture() = 0;
    virtual void redoGesture() = 0;

    // Every editor window counts itself once when it is made; nothing counts down.
    virtual void countEditorOpening() = 0;
    virtual int getEditorOpenCount() const = 0;

    // What the six assignable controls of the current sound do, controls 1 to 6 in order.
    virtual juce::StringArray getControlNames() const = 0;

    // Splash and update check: whether loading has begun (any thread), the installation's services.
    virtual bool hasLoadingBegun() const = 0;
    virtual const ServiceSettings& getServiceSettings() const = 0;
};

// Makes the editor window for a processor and its controller (both the same object); the
// editor library defines it, so that the processor needs none of the editor's headers.
juce::AudioProcessorEditor* createProcessorEditor(juce::AudioProcessor& processor, EditorController& controller);
