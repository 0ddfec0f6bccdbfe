#pragma once

#include "cPluginPipe.h"
#include "cXProgram.h"
#include "CMidiChannel.h"
#include "cMidiEventHandler.h"
#include "cSynthInterfaces.h"

#include <cstdint>

class cPrmMapSel;
class cXControlList;
class cXEffectPrmList;

// One of the synth's 16 MIDI channels: its controller and tuning state, the program that bank
// select and program change ask for, the preset found for it in the loaded banks, and the pipe
// of instrument models that turn its keys and pedals into voices. Every event ends with a
// commit of the audio processor's queue. Audio thread only.
class cSynthChannel
    : public cMidiEventHandler
    , public cSynthVoiceContainer
    , public cPluginContainer
    , public cMidiChannelDelegate
{
public:
    // The type selected while no preset is found: the mute model.
    static constexpr int kNoPresetPluginType = 17;

    // Selects the mute model; the synth then sets the number and the container.
    cSynthChannel();
    ~cSynthChannel() override;

    cSynthChannel(const cSynthChannel&) = delete;
    cSynthChannel& operator=(const cSynthChannel&) = delete;

    void onNoteOn(const cMidiEventNoteOn& event) override;
    void onNoteOff(const cMidiEventNoteOff& event) override;
    void onPolyphonicKeyPressure(const cMidiEventPolyphonicKeyPressure& event) override;
    void onControlChange(const cMidiEventControlChange& event) override;
    void onProgramChange(const cMidiEventProgramChange& event) override;
    void onChannelPressure(const cMidiEventChannelPressure& event) override;
    void onPitchBender(const cMidiEventPitchBender& event) override;
    // A channel-map change from SysEx: ids 0-599 go to the models' effect blocks, 1000-1099
    // to the models' own parameters 0-99; anything else is ignored.
    virtual void setParameter(const cPrmMapSel& selector, int id, int value);

    // cSynthVoiceContainer
    cAudioProcessorThread* getAudioProcessor() override;
    CMidiChannel* getMidiChannel() override { return &m_midiChannel; }
    double getMasterTuning() override;
    double getKeyTuning(int key) override;
    double getMasterKeyTune() override;

    // cPluginContainer (getAudioProcessor and getMidiChannel serve both interfaces)
    cXPreset* getPreset() override { return m_currentPreset; }
    cSynthVoice* allocateVoice() override;
    int getKeyShift() override;
    cSynthSharedObject* getSharedObject(std::string_view name) override;
    cPrmSynthTuning* getTuning() override;

    // cMidiChannelDelegate
    void onGeneralParamChange() override;
    void onTuningChange() override;

    void setChannelNumber(std::uint32_t number) { m_channelNumber = number; }
    void setContainer(cSynthChannelContainer* container) { m_container = container; }

    // After the font list changed: the current program's preset, model and settings.
    void attachPreset();
    // Before the font list changes: every model goes at once, the mute model takes over.
    void detachPreset();
    // The last font in the list that holds the current program wins.
    void findPreset();
    // A new model of the current preset's type (17 without one) into the pipe.
    void selectPlugin();
    // Records the preset's effect and control settings in this channel's parameter maps.
    void applyPresetEffects();
    void applyDefaultEffects();
    // The stored channel parameters 1000-1099 to the models.
    void pushPluginParameters();
    void retunePlugins();
    // Every voice of the channel recomputes what the modulators of the source drive.
    void updateVoicesForController(int source);

    std::uint32_t getChannelNumber() const { return m_channelNumber; }
    const cXProgram& getRequestedProgram() const { return m_requestedProgram; }
    const cXProgram& getCurrentProgram() const { return m_currentProgram; }
    int getPluginType() const { return m_pluginType; }
    const cPluginPipe& getPipe() const { return m_pipe; }

private:
    // The voice factory's active voices of this channel that have not finished.
    template <typename Action>
    void forEachVoice(Action action);
    void latchVoiceVolumes();
    void retuneVoices();
    // Writes the list and the controls into the channel and patch maps of this channel.
    void recordSettings(cXEffectPrmList effects, const cXControlList& controls, int pluginType);
    void commit();

    cSynthChannelContainer* m_container = nullptr;
    cXProgram m_requestedProgram;
    cXProgram m_currentProgram;
    cXPreset* m_currentPreset = nullptr;
    std::uint32_t m_channelNumber = 0;
    CMidiChannel m_midiChannel;
    cPluginPipe m_pipe;
    std::int32_t m_pluginType = -1;
};
