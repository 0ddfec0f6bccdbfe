#pragma once

#include "ClapEditor.h"
#include "ClapEventLoop.h"
#include "ClapParameters.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/plugin.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// One CLAP plug-in instance around one processor from createPluginFilter. Main-thread calls
// (init, activate, state, parameters info, gui, timer and descriptor callbacks) run on the host's
// main thread, which is JUCE's message thread here. process runs on the audio thread: note
// events and parameter values arrive at their sample offsets, the block is split at each
// parameter change and every piece goes through the processor's own processBlock; no lock
// besides JUCE's parameter listener list, no allocation (the MIDI buffer is sized in activate).
class ClapPlugin
{
public:
    static const clap_plugin_descriptor_t descriptor;

    explicit ClapPlugin(const clap_host_t* host);
    ~ClapPlugin();

    const clap_plugin_t* getClapPlugin() const { return &plugin; }

private:
    static ClapPlugin& from(const clap_plugin_t* plugin) { return *static_cast<ClapPlugin*>(plugin->plugin_data); }
    static const void* getExtension(const clap_plugin_t* plugin, const char* id);

    bool init();
    bool activate(double sampleRate, uint32_t maxFrames);
    void deactivate();
    clap_process_status process(const clap_process_t& process);
    void renderSegment(float* const* outputs, uint32_t begin, uint32_t end);
    void addNoteEvent(const clap_event_header_t& header, int position);
    void addMidi(const juce::MidiMessage& message, int position);
    void flush(const clap_input_events_t* in, const clap_output_events_t* out);
    bool saveState(const clap_ostream_t& stream);
    bool loadState(const clap_istream_t& stream);
    void changeMarked();
    bool isAudioThread() const;

    static const clap_plugin_audio_ports_t audioPorts;
    static const clap_plugin_note_ports_t notePorts;
    static const clap_plugin_params_t params;
    static const clap_plugin_state_t state;
    static const clap_plugin_latency_t latency;
    static const clap_plugin_gui_t gui;
    static const clap_plugin_timer_support_t timerSupport;
    static const clap_plugin_posix_fd_support_t fdSupport;

    const clap_host_t* host;
    clap_plugin_t plugin {};
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameters> parameters;
    std::unique_ptr<ClapEventLoop> eventLoop;
    std::unique_ptr<ClapEditor> editor;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_thread_check_t* threadCheck = nullptr;
    juce::MidiBuffer midi;
    int midiEvents = 0;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE(ClapPlugin)
};
