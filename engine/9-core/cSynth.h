#pragma once

#include "cMidiEventHandler.h"
#include "cRtReturnQueue.h"
#include "cSynthInterfaces.h"
#include "cSynthSharedMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cExcParser;
class cPrmSynth;
class cPrmSynthTuning;
class cSynthChannel;
class cSynthCmd;
class cXPreset;

// The engine's front object: 16 MIDI channels, the voice factory, the parameter store and
// tuning, the SysEx parser, the text commands and the shared objects. It routes channel
// events to their channel, turns parameter changes into engine actions, keeps the list of
// sound banks and answers commands and requests through an optional reply handler.
//
// Fonts handed over with addFont stay their owner's; the synth deletes only the fonts it
// loads itself (text commands). Before it lets one go, it takes the voices that read it out
// of the renderer, so nothing reads a freed font and the audio thread never waits. A font let
// go on the audio thread is not freed there: it waits in a return queue until the owner's
// thread calls deleteRetiredFonts (or the synth is destroyed).
class cSynth
    : public cMidiEventHandler
    , public cSynthChannelContainer
    , public cXfontMonitorDelegate
    , public cPrmSynthDelegate
    , public cSynthCmdHandler
{
public:
    static constexpr int kChannelCount = 16;
    // What killAllVoicesAndWait gives the renderer to finish the killed voices.
    static constexpr int kKillWaitMilliseconds = 10;
    // Master volume parameter value of unity gain.
    static constexpr double kUnityMasterVolume = 511.0;

    // Usable at once, with no fonts and no audio processor.
    cSynth();
    ~cSynth() override;

    cSynth(const cSynth&) = delete;
    cSynth& operator=(const cSynth&) = delete;

    void setAudioProcessor(cAudioProcessorThread* processor) { m_audioProcessor = processor; }
    // Forgets the stored processor when it is this one.
    void clearAudioProcessor(cAudioProcessorThread* processor);
    // Replies and outgoing SysEx go here; null drops them.
    void setReplyHandler(cMidiEventHandler* handler) { m_replyHandler = handler; }
    // Bytes the loaded fonts may take together; 0 = no limit.
    void setMaxFontMemory(std::int64_t bytes) { m_maxFontMemory = bytes; }
    std::int64_t getMaxFontMemory() const { return m_maxFontMemory; }

    // Borrowed: the font stays its owner's, who takes it back with clearFontList.
    // At most 64 fonts: a further one is refused with an ERROR line.
    void addFont(cXfont* font);
    // Empties the list without deleting any font.
    void clearFontList();
    void attachChannels();
    void detachChannels();
    // Kills every sounding voice and sleeps once when any was killed. For the teardown
    // thread, never the audio thread.
    void killAllVoicesAndWait();

    // Frees the fonts that removeFont let go; how many. For a thread other than the audio thread.
    int deleteRetiredFonts();
    int getRetiredFontCount() const { return m_retiredFonts.getCount(); }

    double getCpuLoad() const;
    int getEffectsJobCount() const;
    int getPolyphonyJobCount() const;

    void onNoteOn(const cMidiEventNoteOn& event) override;
    void onNoteOff(const cMidiEventNoteOff& event) override;
    void onPolyphonicKeyPressure(const cMidiEventPolyphonicKeyPressure& event) override;
    void onControlChange(const cMidiEventControlChange& event) override;
    void onProgramChange(const cMidiEventProgramChange& event) override;
    void onChannelPressure(const cMidiEventChannelPressure& event) override;
    void onPitchBender(const cMidiEventPitchBender& event) override;
    void onUserVar0(const cMidiEventUserVar0& event) override;
    void onSysex(const cMidiEventSysex& event) override;

    // cSynthChannelContainer
    cAudioProcessorThread* getAudioProcessor() override { return m_audioProcessor; }
    const std::vector<cXfont*>* getFontList() override { return &m_fonts; }
    cSynthVoiceFactory* getVoiceFactory() override { return m_voiceFactory.get(); }
    cPrmSynthTuning* getTuning() override { return m_tuning.get(); }
    cPrmSynth* getPrmSynth() override { return m_parameters.get(); }
    cSynthSharedObject* getSharedObject(std::string_view name) override;

    // cXfontMonitorDelegate
    void onFontChanged(std::string fileName) override;

    // cPrmSynthDelegate
    void onParameterChange(const cPrmMapSel& selector, int id, int value) override;
    void sendSysex(const cExc& message) override;

    // cSynthCmdHandler
    void loadFont(std::string fileName, std::uint32_t block) override;
    void unloadFont(std::string_view fileName) override;
    void requestPresets(std::string fileName) override;
    void moveFont(std::string sourceName, std::string destinationName, std::uint32_t block) override;
    void requestSpace() override;
    void requestStatus() override;

    // 0 loaded, 1 the file could not be loaded (or does not exist), 2 not enough font memory.
    int loadFontFile(const std::string& name, std::uint32_t block);
    cXfont* findFont(const std::string& name) const;
    // 0 when no font of that name is listed.
    int findFontBlock(const std::string& name) const;
    // Sum of the listed fonts' sizes, bytes.
    std::int64_t getFontMemory() const;

    cSynthChannel* getChannel(int channel) const;

private:
    // The first listed font of that name leaves the list; it is deleted when the synth loaded
    // it. The channels must have let go of their presets.
    void removeFont(std::string_view name);
    // The INFO line of the event (its values, then its channel), then the event to the
    // channel when it is 0-15.
    template <typename Event, typename... Values>
    void routeToChannel(const Event& event, const char* format, Values... values);
    // Kills every sounding voice of the active table; how many were sounding.
    int killAllVoices();
    // What the commands that change the list do first, without waiting: the voices fade, the
    // channels let go of their presets and models.
    void prepareFontListChange();
    // Removes name and loads it again at block, then attaches every channel; loadFontFile's result.
    int reloadFont(const std::string& name, std::uint32_t block);
    // Retires a font this synth loaded once no voice reads it; kept until destruction when a
    // voice could not be taken out of the renderer.
    void deleteOwnFont(const cXfont* font);
    // Takes the voices that play the font's samples out of the renderer and frees them; false
    // when the renderer's queue refused one.
    bool removeVoicesReading(const cXfont* font);
    void sendReply(const char* text);
    void sendPresetInfo(const cXPreset& preset);
    void retuneAll();
    void commit();
    void releaseAll();

    std::int64_t m_maxFontMemory = 0;
    std::unique_ptr<cSynthVoiceFactory> m_voiceFactory;
    cAudioProcessorThread* m_audioProcessor = nullptr;
    std::unique_ptr<cPrmSynth> m_parameters;
    std::unique_ptr<cExcParser> m_parser;
    std::unique_ptr<cPrmSynthTuning> m_tuning;
    cMidiEventHandler* m_replyHandler = nullptr;
    std::unique_ptr<cSynthCmd> m_command;
    std::vector<cXfont*> m_fonts;
    // The fonts loaded by the synth itself, listed or not; deleted at the latest with it.
    std::vector<std::unique_ptr<cXfont>> m_ownFonts;
    // Fonts let go while playing, freed off the audio thread.
    cRtReturnQueue<cXfont, 64> m_retiredFonts;
    std::unique_ptr<cSynthChannel> m_channels[kChannelCount];
    cSynthSharedMap m_sharedObjects;
};
