#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The small interfaces through which the engine's parts reach their owners. An owner implements
// the interface its parts call and hands itself to each part when it creates it. Every object
// result is a non-owning pointer: the caller never deletes what it is given.

class cAudioProcessorThread;
class cExc;
class cPrmMapSel;
class cPrmSynth;
class cPrmSynthTuning;
class cSynthSharedObject;
class cSynthVoice;
class cSynthVoiceFactory;
class cXPreset;
class cXfont;
class CMidiChannel;

// What a synth channel asks of the synth.
class cSynthChannelContainer
{
public:
    virtual ~cSynthChannelContainer() = default;

    virtual cAudioProcessorThread* getAudioProcessor() = 0;
    // The loaded sound banks, oldest first; the list only refers to them.
    virtual const std::vector<cXfont*>* getFontList() = 0;
    virtual cSynthVoiceFactory* getVoiceFactory() = 0;
    virtual cPrmSynthTuning* getTuning() = 0;
    virtual cPrmSynth* getPrmSynth() = 0;
    // Created on the first request for the name; never null.
    virtual cSynthSharedObject* getSharedObject(std::string_view name) = 0;
};

// What a voice asks of its channel. Tunings in cents.
class cSynthVoiceContainer
{
public:
    virtual ~cSynthVoiceContainer() = default;

    virtual cAudioProcessorThread* getAudioProcessor() = 0;
    virtual CMidiChannel* getMidiChannel() = 0;
    virtual double getMasterTuning() = 0;
    // The key's tuning including the channel's fine tune.
    virtual double getKeyTuning(int key) = 0;
    virtual double getMasterKeyTune() = 0;
};

// What an instrument model (and the channel's instrument pipe) asks of its channel.
class cPluginContainer
{
public:
    virtual ~cPluginContainer() = default;

    // Null when the channel has no preset; callers accept that.
    virtual cXPreset* getPreset() = 0;
    // A voice from the voice factory, initialised for this channel; never null.
    virtual cSynthVoice* allocateVoice() = 0;
    virtual CMidiChannel* getMidiChannel() = 0;
    virtual cAudioProcessorThread* getAudioProcessor() = 0;
    // Added to every key, semitones.
    virtual int getKeyShift() = 0;
    // The synth's slot of that name; never null.
    virtual cSynthSharedObject* getSharedObject(std::string_view name) = 0;
    virtual cPrmSynthTuning* getTuning() = 0;
};

// What a channel's MIDI state reports to its channel.
class cMidiChannelDelegate
{
public:
    virtual ~cMidiChannelDelegate() = default;

    // The general parameter was set by NRPN data entry.
    virtual void onGeneralParamChange() = 0;
    // The channel fine tune was set by RPN data entry.
    virtual void onTuningChange() = 0;
};

// What the parameter store reports to the synth.
class cPrmSynthDelegate
{
public:
    virtual ~cPrmSynthDelegate() = default;

    // A SysEx change was stored; value is the stored raw value.
    virtual void onParameterChange(const cPrmMapSel& selector, int id, int value) = 0;
    // A dump message is to be sent out; the bytes live only for the call.
    virtual void sendSysex(const cExc& message) = 0;
};

// What a text command asks of the synth.
class cSynthCmdHandler
{
public:
    virtual ~cSynthCmdHandler() = default;

    virtual void loadFont(std::string fileName, std::uint32_t block) = 0;
    // A view of the command text: unloading runs on the audio thread and copies nothing.
    virtual void unloadFont(std::string_view fileName) = 0;
    virtual void requestPresets(std::string fileName) = 0;
    virtual void moveFont(std::string sourceName, std::string destinationName, std::uint32_t block) = 0;
    virtual void requestSpace() = 0;
    virtual void requestStatus() = 0;
};

// Told when a loaded bank file changed. Never deleted through this interface, hence no
// virtual destructor.
class cXfontMonitorDelegate
{
public:
    virtual void onFontChanged(std::string fileName) = 0;

protected:
    ~cXfontMonitorDelegate() = default;
};
