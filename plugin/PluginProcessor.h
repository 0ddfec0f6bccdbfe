#pragma once

#include "AIAssistantModel.h"
#include "ClapProperties.h"
#include "EditorController.h"
#include "GlobalMessages.h"
#include "InstallationServiceSettings.h"
#include "ParameterHandles.h"
#include "ParameterLayout.h"
#include "ParameterSync.h"
#include "PresetDatabase.h"
#include "SoundSelection.h"
#include "SoundfontLoadingThread.h"
#include "cEfxTable.h"
#include "cSettings.h"
#include "cVelocityCompander.h"
#include "cSoundInfo.h"
#include "HostReportRepair.h"
#include "MetaParameterRewrites.h"
#include "MidiEventConverter.h"
#include "ProgramsAndState.h"
#include "ShortMessageQueues.h"
#include "SynthEngine.h"
#include "UndoGestures.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class cAudioProcessorThread;
class cMidiEvent;
class cSynth;

// The object every deliverable creates: it owns the parameters, the presets, the sound list,
// the settings, the sound-font loader and, once prepared, the synthesis engine. It turns the
// host's parameters and MIDI into engine events for engine channel 0 and renders host blocks
// of any size from the engine's fixed 64-frame blocks. The work is done by the helpers it owns:
// SynthEngine (engine lifetime and block carry), MidiEventConverter (MIDI to engine events),
// ParameterSync (parameters to the engine), ProgramsAndState (programs, presets and state),
// ShortMessageQueues (between the audio and the message thread), MetaParameterRewrites (what a
// meta parameter rewrites); the editor reaches it through EditorController.
//
// Threads: construction, state, programs and the editor queries on the message thread (or the
// host's main thread); prepareToPlay on the host's preparing thread, never during a block;
// processBlock on the audio thread, which takes no lock and allocates nothing here. What the
// audio thread has to tell the message thread goes through fixed lock-free queues and flags
// that a timer drains on the message thread.
class AudioPluginAudioProcessor
    : public juce::AudioProcessor
    , private juce::AudioProcessorValueTreeState::Listener
    , public clap_juce_extensions::clap_properties
    , public juce::ChangeListener
    , public EditorController
    , private ParameterSyncTarget
    , private ProgramsAndState::Owner
    , private UndoGestures::ProgramTarget
{
public:
    static constexpr const char* kName = "Q8M Electric Piano";
    static constexpr int kEfxSlotCount = ParameterLayout::kEfxSlotCount;
    static constexpr int kEfxTypeCount = cEfxTable::kTypeCount;
    static constexpr int kEfxParamCount = cEfxTable::kMaxParams;
    static constexpr int kKeyCount = 128;
    // The engine renders blocks of this many stereo frames.
    static constexpr int kEngineBlockSize = SynthEngine::kBlockSize;
    // Cache value of an effect parameter that has never been sent.
    static constexpr int kNeverSent = ParameterSync::kNeverSent;
    // Milliseconds between two drains of what the audio thread left for the message thread.
    static constexpr int kMessageThreadPollMs = 20;

    AudioPluginAudioProcessor();
    ~AudioPluginAudioProcessor() override;

    // Identity and buses.
    const juce::String getName() const override { return kName; }
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // Programs are the presets of the database (for the host and the editor).
    int getNumPrograms() override;
    int getCurrentProgram() override { return programs.getCurrentProgram(); }
    void setCurrentProgram(int index) override;
    void selectProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Puts the preset's stored parameters into the parameter tree. A missing or broken preset
    // is shown to the user, or only logged when reportToUser is false.
    void loadPreset(const PresetData& record, bool reportToUser = true) override;
    // One program up (+1) or down (-1); nothing happens beyond either end of the list.
    void stepProgram(int step) override;
    // Saves the parameters as a new user preset, or over the record's own one; afterwards the
    // database's current record is the current program (the saved one, or the old one again).
    void savePreset(const PresetData& record, bool overwrite) override;
    int deletePreset(const PresetData& record) override;
    // The current program follows the database's current record when that one is listed; the
    // host hears of it only when notifyHost is set and the index lies within what it was told.
    void applyCurrentPreset(bool notifyHost);

    // What the meta parameters rewrite, message thread: the manual parameter of the slot's
    // effect type from controller 95 (0..127), the defaults of the slot's type, the 128 key
    // offsets of the temperament.
    void applyEfxManual(int slot, int controllerValue);
    void applyEfxTypeDefaults(int slot);
    void applyTemperament();

    // The tone that soundId names becomes the selected one; a change forces a full resend.
    void selectSoundFromParameter();
    // What the six assignable controls of the current sound do; six "None" without engine.
    juce::StringArray getControlNames() const override;

    // EditorController: what the editor reads and calls, message thread.
    double getCpuLoad() const override;
    int getNumEffectsInUse() const override;
    int getNumVoicesInUse() const override;
    int getKeyboardMidiChannel() const override;
    int getKeyboardMidiChannelMask() const override;
    int getLastProgramIndex() const override;
    WrapperType getWrapperType() const override { return wrapperType; }
    juce::String getWrapperTypeName() const override;
    const ParameterHandles& getParameterHandles() const override { return parameterHandles; }
    juce::AudioProcessorValueTreeState& getParameterTree() override { return parameters; }
    juce::UndoManager& getUndoManager() override { return undoManager; }
    const PresetDatabase& getPresetDatabase() const override { return presetDatabase; }
    GlobalMessages& getGlobalMessages() override { return globalMessages; }
    cSettings& getSettings() override { return settings; }
    juce::MidiKeyboardState& getKeyboardState() override { return keyboardState; }
    AIAssistantModel& getAssistant() override { return aiAssistant; }
    SoundfontLoadingProgress getLoadingProgress() const override { return soundfontLoadingThread.getProgress(); }
    int getOctaveForMiddleC() const override { return octaveForMiddleC; }
    double getHostSampleRate() const override { return hostSampleRate; }
    int getHostBlockSize() const override { return hostBlockSize; }
    double getEngineSampleRate() const override { return engineSampleRate; }
    int getEngineBlockSize() const override { return engineBlockSize; }
    int getHostChannelCount() const override { return hostChannelCount.load(); }
    void undoGesture() override;
    void redoGesture() override;
    void countEditorOpening() override { ++editorOpenCount; }
    int getEditorOpenCount() const override { return editorOpenCount; }
    // A plug-in begins loading at its first preparation, the standalone application at once.
    bool hasLoadingBegun() const override { return soundfontLoadingThread.isStarted(); }
    const ServiceSettings& getServiceSettings() const override { return serviceSettings; }

    // For the processor's own tests: the database to change behind the processor's back, and
    // the loader.
    PresetDatabase& getPresetDatabase() { return presetDatabase; }
    SoundfontLoadingThread& getSoundfontLoadingThread() { return soundfontLoadingThread; }

    // The engine objects; null before the first prepareToPlay.
    cSynth* getSynth() const { return engine.getSynth(); }
    cAudioProcessorThread* getAudioProcessorThread() const { return engine.getAudioProcessorThread(); }
    const cVelocityCompander::VelocityMap& getVelocityMap() const { return velocityMap; }

    // What the loading thread calls: a member whose type is complete before loading starts, so
    // that a class made from the processor, still being constructed, is never called through.
    class LoadingReport : public SoundfontLoadingOwner
    {
    public:
        explicit LoadingReport(AudioPluginAudioProcessor& owner) : processor(owner) {}
        void soundfontLoadingFinished(const std::vector<cXfont*>& fonts) override
        {
            processor.soundfontLoadingFinished(fonts);
        }
        void soundfontLoadingProgress(const SoundfontLoadingProgress&) override {}

    private:
        AudioPluginAudioProcessor& processor;
    };
    void soundfontLoadingFinished(const std::vector<cXfont*>& fonts);

    // juce::ChangeListener: answers of the preset assistant.
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    // The first preset whose name matches, ignoring case and spaces; -1 for none.
    static int findPresetByName(const PresetDatabase& database, const juce::String& name);

    // Message thread: hands on what the audio thread left (controller feedback, on-screen key
    // display, program-changed notices) and finishes meta-parameter changes that arrived on
    // another thread. The timer calls it every kMessageThreadPollMs.
    void handleAudioThreadMessages();

    // Audio thread: converts one short MIDI message into an engine event for channel 0.
    void sendMidiMessageToSynth(const juce::MidiMessage& message);
    void clearNoteOnStates();

protected:
    // Renders numFrames frames into the buffer from startSample on, through the carry.
    virtual void renderBlock(juce::AudioBuffer<float>& buffer, int startSample, int numFrames);
    // Every engine event the processor builds reaches the synth here, and the master volume
    // reaches the renderer here; audio thread.
    virtual void deliverEvent(const cMidiEvent& event);
    virtual void deliverMasterVolume(float gain);

private:
    class MessageThreadPump : public juce::Timer
    {
    public:
        explicit MessageThreadPump(AudioPluginAudioProcessor& owner) : processor(owner) {}
        void timerCallback() override { processor.handleAudioThreadMessages(); }

    private:
        AudioPluginAudioProcessor& processor;
    };

    // Where the converted MIDI goes, audio thread.
    class EngineOutput : public MidiEventConverter::Output
    {
    public:
        explicit EngineOutput(AudioPluginAudioProcessor& owner) : processor(owner) {}
        void deliverEvent(const cMidiEvent& event) override { processor.deliverEvent(event); }
        void controllerDelivered(const juce::MidiMessage& message) override
        {
            processor.postControllerToMessageThread(message);
        }

    private:
        AudioPluginAudioProcessor& processor;
    };

    // On-screen key presses, message thread.
    class KeyboardInput : public juce::MidiKeyboardState::Listener
    {
    public:
        explicit KeyboardInput(AudioPluginAudioProcessor& owner) : processor(owner) {}
        void handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
        void handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;

    private:
        AudioPluginAudioProcessor& processor;
    };

    // juce::AudioProcessorValueTreeState::Listener
    void parameterChanged(const juce::String& parameterID, float newValue) override;
    void reactToChange(const ListenedParameter& listened);

    void listenToParameters();

    void initSynthEngine(double sampleRate);
    void handOverFonts();

    // processBlock's steps.
    void exchangeKeyboardEvents(const juce::MidiBuffer& midi, int numFrames);
    void deliverKeyboardEvents();
    void renderBetweenEvents(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    void syncParametersToSynth();

    // ParameterSyncTarget: what the synchronisation sends, audio thread.
    int getSelectedTone() const override { return selectedToneIndex.load(); }
    void sendControlChange(int controller, int value) override;
    void sendSystemSysex(int id, int value) override;
    void sendEfxSysex(int id, int value) override;
    void sendTone(int toneIndex) override;
    void sendRpn(int number, int msb, int lsb, bool withLsb) override;
    void sendMasterVolume(float gain) override;
    void setVelocityPoints(const cVelocityCompander::Points& points) override;

    void postControllerToMessageThread(const juce::MidiMessage& message);
    void applyControllerFeedback(int controller, int value);
    // The follow-ups a meta-parameter change asks for, run on the message thread.
    void runListenerWork(std::uint32_t work);

    // ProgramsAndState::Owner
    void restoreParameterTree(const juce::XmlElement& tree) override;
    void notifyHostOfProgramChange() override;
    void queueKeyboardEvent(const juce::MidiMessage& message);

    // A program the user chooses (editor, preset assistant): one undoable gesture whose
    // parameter values are written into the tree through the undo manager.
    template <typename Choose>
    void chooseProgram(Choose&& choose);
    void mergeParameterTree(const juce::XmlElement& tree);
    // UndoGestures::ProgramTarget: kept until the undo or redo has put the values back.
    void restoreProgram(int index, const PresetData& record) override;
    template <typename Step>
    void undoOrRedo(Step&& step);

    // The synchronisation: bindings, caches (audio thread only) and resend requests.
    ParameterSync parameterSync;
    cVelocityCompander::VelocityMap velocityMap {};
    std::atomic<int> selectedToneIndex { 0 };
    std::atomic<bool> forceResend { true };
    std::atomic<bool> prepared { false };
    std::atomic<bool> restoringState { false };

    // Before the parameter tree, which may record into it while it is built.
    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;

private:
    // After the tree it reaches into.
    ParameterHandles parameterHandles { parameters };
    PresetDatabase presetDatabase;
    SynthEngine engine;
    LoadingReport loadingReport { *this };
    SoundfontLoadingThread soundfontLoadingThread;
    std::atomic<bool> fontsPending { false };
    bool loadFontsInBackground = false;
    cSettings settings;
    std::atomic<int> appliedReceiveChannel { cSettings::kAnyChannel };
    cSoundInfo soundInfo;
    const int engineChannel = 0;
    int octaveForMiddleC = 3;
    // From the last prepareToPlay and the last block; the About page shows them.
    double hostSampleRate = 0.0;
    int hostBlockSize = 0;
    double engineSampleRate = 0.0;
    int engineBlockSize = 0;
    std::atomic<int> hostChannelCount { -1 };
    juce::MidiKeyboardState keyboardState;
    int editorOpenCount = 0;
    MidiEventConverter midiConverter { engineChannel };
    InstallationServiceSettings serviceSettings;

public:
    AIAssistantModel aiAssistant;

private:
    GlobalMessages globalMessages;
    ProgramsAndState programs { *this, parameters, presetDatabase, globalMessages };
    // Set by prepareToPlay, carried out by the next block's synchronisation, so that only the
    // audio thread writes the cache.
    std::atomic<bool> cacheResetPending { false };
    std::atomic<bool> keyboardFlushPending { false };
    std::atomic<bool> programChangedPending { false };
    // Follow-ups of meta-parameter changes made off the message thread (MetaParameterRewrites::Work).
    std::atomic<std::uint32_t> pendingListenerWork { 0 };
    // What a program change on the host's thread left the VST3 wrapper to report.
    HostReportRepair reportRepair;
    // Message thread only: host notes are being shown on the on-screen keys.
    bool showingHostNotes = false;

    ShortMessageQueues shortMessages;
    MetaParameterRewrites rewrites { parameterHandles, parameterSync };
    EngineOutput engineOutput { *this };
    KeyboardInput keyboardInput { *this };
    MessageThreadPump messageThreadPump { *this };

    // Message thread only: a user's program choice is being loaded; the program an undo or
    // redo put back, announced once its values are back.
    bool loadingUserChoice = false;
    std::optional<std::pair<int, PresetData>> restoredProgram;
    UndoGestures undoGestures { parameters, undoManager, parameterHandles, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessor)
};
