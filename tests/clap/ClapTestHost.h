#pragma once

#include "ClapPosixFdSupport.h"

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace q8m_test
{
// The CLAP plug-in module, loaded once per process with dlopen and kept loaded.
const clap_plugin_entry_t* loadClapEntry(const std::string& path, std::string& error);
const clap_plugin_factory_t* clapFactory(const clap_plugin_entry_t& entry);

// A host of our own for one plug-in instance, main thread (the test's thread): it offers
// params, thread-check, timer-support, posix-fd-support and gui, counts what the plug-in asks
// for, and runs the plug-in's timers and descriptors in pump.
class ClapTestHost
{
public:
    ClapTestHost();
    ~ClapTestHost();

    ClapTestHost(const ClapTestHost&) = delete;
    ClapTestHost& operator=(const ClapTestHost&) = delete;

    const clap_host_t* get() const { return &host; }

    // Creates and initialises the plug-in; null on failure.
    const clap_plugin_t* create(const clap_plugin_factory_t& factory, const char* id);
    void destroy();
    const clap_plugin_t* plugin() const { return instance; }
    template <typename Extension>
    const Extension* extension(const char* id) const
    {
        return static_cast<const Extension*>(instance->get_extension(instance, id));
    }

    // Runs the plug-in's timers and watched descriptors for this long.
    void pump(std::chrono::milliseconds duration);

    int rescans = 0;
    int flushRequests = 0;
    int resizeRequests = 0;
    std::size_t registeredTimers() const { return timers.size(); }
    std::size_t watchedDescriptors() const { return fds.size(); }
    int timerCalls = 0;
    int fdCalls = 0;
    bool onAudioThread = false;
    // A thread of the host's own that plays the plug-in; the main thread otherwise.
    void setAudioThread(std::thread::id id) { audioThread.store(id); }
    bool isAudioThread() const { return onAudioThread || std::this_thread::get_id() == audioThread.load(); }

private:
    struct Timer
    {
        clap_id id;
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point next;
    };
    struct Fd
    {
        int fd;
        clap_posix_fd_flags_t flags;
    };

    static ClapTestHost& from(const clap_host_t* host) { return *static_cast<ClapTestHost*>(host->host_data); }
    static const void* getExtension(const clap_host_t* host, const char* id);
    void runDueTimers();

    clap_host_t host {};
    const clap_plugin_t* instance = nullptr;
    std::thread::id mainThread;
    std::atomic<std::thread::id> audioThread {};
    std::vector<Timer> timers;
    std::vector<Fd> fds;
    clap_id nextTimerId = 1;

    static const clap_host_params_t params;
    static const clap_host_thread_check_t threadCheck;
    static const clap_host_timer_support_t timerSupport;
    static const clap_host_posix_fd_support_t fdSupport;
    static const clap_host_gui_t gui;
};

// A state in memory, written and read in pieces as hosts may.
struct ClapStateBytes
{
    std::vector<char> data;
    std::size_t read = 0;

    clap_ostream_t output();
    // From the start.
    clap_istream_t input();
};

// Event lists and audio buffers of one process call.
class ClapProcessBlock
{
public:
    explicit ClapProcessBlock(uint32_t frames);

    // Room for this many events in and out, so that a block within it never allocates; and
    // another length of block, up to the one made with.
    void reserve(std::size_t events);
    void setFrames(uint32_t frames);

    void noteOn(uint32_t time, int key, double velocity);
    void noteOff(uint32_t time, int key);
    void midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    // The bytes stay the caller's and must outlive run.
    void sysex(uint32_t time, const uint8_t* bytes, uint32_t size);
    void parameter(uint32_t time, clap_id id, double value);

    // Runs process once; the events are consumed.
    clap_process_status run(const clap_plugin_t& plugin);
    // Output events of the last run that set a parameter value.
    const std::vector<clap_event_param_value_t>& reportedValues() const { return reported; }

    const std::vector<float>& left() const { return channels[0]; }
    const std::vector<float>& right() const { return channels[1]; }

    // The events as an input list, and an output list that keeps the reported values.
    clap_input_events_t input() const;
    clap_output_events_t output();

private:
    union Event
    {
        clap_event_header_t header;
        clap_event_note_t note;
        clap_event_midi_t midi;
        clap_event_midi_sysex_t sysex;
        clap_event_param_value_t value;
    };
    void add(const Event& event);

    uint32_t frames;
    std::vector<float> channels[2];
    std::vector<Event> events;
    std::vector<clap_event_param_value_t> reported;
    int64_t steadyTime = 0;
};
} // namespace q8m_test
