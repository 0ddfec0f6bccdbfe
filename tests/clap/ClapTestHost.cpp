/*
 * Plays the host's side of CLAP for one plug-in instance: it loads the module, answers the
 * plug-in's callbacks and feeds it blocks of events. The callback tables are static and shared,
 * and they find their host through host_data, which leads from the C interface back to the object.
 * Timers and descriptors that the plug-in registers are only stored, and get their calls while
 * pump runs. A process block collects events in time order, lends them to the plug-in for one run
 * and then empties its list, while its buffers and their capacity stay for the next.
 */
#include "ClapTestHost.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>

namespace q8m_test
{
// The first entry that initialises is kept in a static, and later calls return it whatever path
// they pass. A failure leaves the static null, so the next call tries again.
const clap_plugin_entry_t* loadClapEntry(const std::string& path, std::string& error)
{
    static const clap_plugin_entry_t* entry = nullptr;
    if (entry != nullptr)
        return entry;
    // RTLD_NOW resolves the module's functions at once, so an unresolved symbol fails here with a
    // message and not later in the middle of a test.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        error = dlerror();
        return nullptr;
    }
    entry = static_cast<const clap_plugin_entry_t*>(dlsym(module, "clap_entry"));
    if (entry == nullptr)
    {
        error = "no clap_entry in " + path;
        return nullptr;
    }
    if (!entry->init(path.c_str()))
    {
        error = "clap_entry.init failed";
        // Forgets the entry, or the next call would hand out a module whose init had failed.
        entry = nullptr;
    }
    return entry;
}

const clap_plugin_factory_t* clapFactory(const clap_plugin_entry_t& entry)
{
    return static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
}

namespace
{
// Removes the first item that matches; false when there is none.
template <typename Item, typename Match>
bool eraseFirst(std::vector<Item>& items, Match match)
{
    const auto found = std::find_if(items.begin(), items.end(), match);
    if (found == items.end())
        return false;
    items.erase(found);
    return true;
}
} // namespace

const clap_host_params_t ClapTestHost::params = {
    [](const clap_host_t* h, clap_param_rescan_flags) { ++from(h).rescans; },
    [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [](const clap_host_t* h) { ++from(h).flushRequests; },
};

// A thread is the main thread only while it does not count as the audio thread. That lets a
// single-threaded test play both parts by switching onAudioThread. Until setAudioThread is called,
// the stored id is the default one, which matches no running thread.
const clap_host_thread_check_t ClapTestHost::threadCheck = {
    [](const clap_host_t* h) { return std::this_thread::get_id() == from(h).mainThread && !from(h).isAudioThread(); },
    [](const clap_host_t* h) { return from(h).isAudioThread(); },
};

const clap_host_timer_support_t ClapTestHost::timerSupport = {
    [](const clap_host_t* h, uint32_t periodMs, clap_id* id) {
        ClapTestHost& self = from(h);
        *id = self.nextTimerId++;
        // At least 1 ms, since a period of 0 would make the timer due on each pass of pump.
        const std::chrono::milliseconds period(std::max<uint32_t>(periodMs, 1));
        self.timers.push_back({ *id, period, std::chrono::steady_clock::now() + period });
        return true;
    },
    [](const clap_host_t* h, clap_id id) {
        return eraseFirst(from(h).timers, [id](const Timer& t) { return t.id == id; });
    },
};

const clap_host_posix_fd_support_t ClapTestHost::fdSupport = {
    [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        std::vector<Fd>& fds = from(h).fds;
        // A descriptor is held once; a second registration is refused, and its flags are changed
        // through modify instead.
        if (std::any_of(fds.begin(), fds.end(), [fd](const Fd& f) { return f.fd == fd; }))
            return false;
        fds.push_back({ fd, flags });
        return true;
    },
    [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        for (Fd& f : from(h).fds)
            if (f.fd == fd)
            {
                f.flags = flags;
                return true;
            }
        return false;
    },
    [](const clap_host_t* h, int fd) { return eraseFirst(from(h).fds, [fd](const Fd& f) { return f.fd == fd; }); },
};

const clap_host_gui_t ClapTestHost::gui = {
    [](const clap_host_t*) {},
    [](const clap_host_t* h, uint32_t, uint32_t) {
        // The request is granted and counted, but no window changes its size here.
        ++from(h).resizeRequests;
        return true;
    },
    [](const clap_host_t*) { return true; },
    [](const clap_host_t*) { return true; },
    [](const clap_host_t*, bool) {},
};

// The thread that constructs the host becomes its main thread for the thread check.
ClapTestHost::ClapTestHost() : mainThread(std::this_thread::get_id())
{
    host.clap_version = CLAP_VERSION_INIT;
    // The callbacks get back to this object through this pointer, so the host must stay at its
    // address while the plug-in lives; that is why it cannot be copied.
    host.host_data = this;
    host.name = "Q8M test host";
    host.vendor = "Corvane";
    host.url = "";
    host.version = "1.0";
    host.get_extension = getExtension;
    host.request_restart = [](const clap_host_t*) {};
    host.request_process = [](const clap_host_t*) {};
    host.request_callback = [](const clap_host_t*) {};
}

ClapTestHost::~ClapTestHost()
{
    destroy();
}

const void* ClapTestHost::getExtension(const clap_host_t*, const char* id)
{
    // Compared by content, because the plug-in passes strings from its own module, whose addresses
    // differ from the ones here.
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0)
        return &threadCheck;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timerSupport;
    if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
        return &fdSupport;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0)
        return &gui;
    return nullptr;
}

const clap_plugin_t* ClapTestHost::create(const clap_plugin_factory_t& factory, const char* id)
{
    // Holds one instance at a time: call destroy before creating another, or the pointer to the
    // first is lost.
    instance = factory.create_plugin(&factory, &host, id);
    if (instance == nullptr)
        return nullptr;
    if (!instance->init(instance))
    {
        // CLAP wants an instance destroyed even when its init fails.
        destroy();
        return nullptr;
    }
    return instance;
}

void ClapTestHost::destroy()
{
    if (instance != nullptr)
        instance->destroy(instance);
    // Makes a second destroy, such as the destructor's after an explicit one, do nothing.
    instance = nullptr;
}

void ClapTestHost::runDueTimers()
{
    const auto now = std::chrono::steady_clock::now();
    const auto* timerExtension = extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    // The plug-in may change the list while a timer runs.
    std::vector<clap_id> due;
    for (Timer& timer : timers)
        if (timer.next <= now)
        {
            due.push_back(timer.id);
            // Counted from now and not from the missed time, so a late timer fires once and does
            // not catch up. With a period of 10 ms, due at 100 and seen at 135, it runs once and
            // is next due at 145.
            timer.next = now + timer.period;
        }
    for (const clap_id id : due)
    {
        ++timerCalls;
        timerExtension->on_timer(instance, id);
    }
}

void ClapTestHost::pump(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    const auto* fdExtension = extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
    while (std::chrono::steady_clock::now() < end)
    {
        // Built anew on each pass, because on_fd and on_timer may register or remove descriptors.
        // The loop below walks this copy, which such changes do not touch.
        std::vector<pollfd> watched;
        for (const Fd& f : fds)
            watched.push_back({ f.fd, POLLIN, 0 });
        // Waits at most 5 ms, so timers get their turn even when no descriptor has anything to
        // read. With an empty list it is just a short sleep.
        poll(watched.data(), watched.size(), 5);
        for (const pollfd& p : watched)
            if ((p.revents & (POLLIN | POLLERR | POLLHUP)) != 0)
            {
                ++fdCalls;
                fdExtension->on_fd(instance, p.fd, CLAP_POSIX_FD_READ);
            }
        runDueTimers();
    }
}

clap_ostream_t ClapStateBytes::output()
{
    return { this, [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
                auto& self = *static_cast<ClapStateBytes*>(s->ctx);
                // Takes at most 1000 bytes a call, so 2500 bytes arrive as 1000, 1000 and 500. A
                // plug-in that ignores the returned count would lose the rest. The bytes are
                // appended to whatever data already holds.
                const uint64_t piece = std::min<uint64_t>(size, 1000);
                const char* bytes = static_cast<const char*>(buffer);
                self.data.insert(self.data.end(), bytes, bytes + piece);
                return static_cast<int64_t>(piece);
            } };
}

clap_istream_t ClapStateBytes::input()
{
    read = 0;
    return { this, [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                auto& self = *static_cast<ClapStateBytes*>(s->ctx);
                // Gives at most 777 bytes and no more than are left: 2000 bytes are read as 777,
                // 777 and 446, and then 0 marks the end.
                const uint64_t piece = std::min<uint64_t>({ size, 777, self.data.size() - self.read });
                std::memcpy(buffer, self.data.data() + self.read, piece);
                self.read += piece;
                return static_cast<int64_t>(piece);
            } };
}

ClapProcessBlock::ClapProcessBlock(uint32_t framesIn) : frames(framesIn)
{
    for (std::vector<float>& channel : channels)
        channel.assign(frames, 0.0f);
}

void ClapProcessBlock::reserve(std::size_t count)
{
    events.reserve(count);
    reported.reserve(count);
}

void ClapProcessBlock::setFrames(uint32_t framesIn)
{
    frames = framesIn;
    // Shrinking a vector keeps its capacity, so going back up to the constructed length does not
    // allocate.
    for (std::vector<float>& channel : channels)
        channel.resize(frames);
}

// In time order, after the events of the same time (no sort buffer: a block within its room
// allocates nothing).
void ClapProcessBlock::add(const Event& event)
{
    // Finds the first event that is strictly later. With events at 0, 10, 10 and 20, a new one at
    // 10 goes before the 20, so a note-off and note-on at the same time keep the order in which
    // they were added.
    const auto later = std::upper_bound(events.begin(), events.end(), event.header.time,
                                        [](uint32_t time, const Event& e) { return time < e.header.time; });
    events.insert(later, event);
}

namespace
{
template <typename Payload>
clap_event_header_t header(uint16_t type, uint32_t time)
{
    // The size comes from the payload type, which must be the type of the union member being
    // filled, since the plug-in reads it to know how long the event is.
    return { sizeof(Payload), time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
}
} // namespace

void ClapProcessBlock::noteOn(uint32_t time, int key, double velocity)
{
    Event event {};
    // The note id of -1 leaves the note without an id; port and channel are 0.
    event.note = { header<clap_event_note_t>(CLAP_EVENT_NOTE_ON, time), -1, 0, 0, static_cast<int16_t>(key), velocity };
    add(event);
}

void ClapProcessBlock::noteOff(uint32_t time, int key)
{
    Event event {};
    event.note = { header<clap_event_note_t>(CLAP_EVENT_NOTE_OFF, time), -1, 0, 0, static_cast<int16_t>(key), 0.0 };
    add(event);
}

void ClapProcessBlock::midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    Event event {};
    event.midi = { header<clap_event_midi_t>(CLAP_EVENT_MIDI, time), 0, { status, data1, data2 } };
    add(event);
}

void ClapProcessBlock::sysex(uint32_t time, const uint8_t* bytes, uint32_t size)
{
    Event event {};
    event.sysex = { header<clap_event_midi_sysex_t>(CLAP_EVENT_MIDI_SYSEX, time), 0, bytes, size };
    add(event);
}

void ClapProcessBlock::parameter(uint32_t time, clap_id id, double value)
{
    Event event {};
    // The -1 fields are wildcards, so the value applies to the whole plug-in and not to one note.
    // The null cookie makes the plug-in look the parameter up by id.
    event.value = {
        header<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE, time), id, nullptr, -1, -1, -1, -1, value
    };
    add(event);
}

clap_process_status ClapProcessBlock::run(const clap_plugin_t& plugin)
{
    // Silence first, so that samples the plug-in fails to write read as zero and not as the
    // previous block's sound.
    for (std::vector<float>& channel : channels)
        std::fill(channel.begin(), channel.end(), 0.0f);
    float* data[2] = { channels[0].data(), channels[1].data() };
    clap_audio_buffer_t audio {};
    audio.data32 = data;
    audio.channel_count = 2;

    const clap_input_events_t in = input();
    reported.clear();
    const clap_output_events_t out = output();

    clap_process_t process {};
    process.steady_time = steadyTime;
    // Counts the frames of earlier blocks, so two blocks of 512 start at 0 and 512 and the plug-in
    // sees continuous time.
    steadyTime += frames;
    process.frames_count = frames;
    process.audio_outputs = &audio;
    process.audio_outputs_count = 1;
    process.in_events = &in;
    process.out_events = &out;
    const clap_process_status status = plugin.process(&plugin, &process);
    // Clearing keeps the reserved room, so the next block can be filled without allocating.
    events.clear();
    return status;
}

clap_input_events_t ClapProcessBlock::input() const
{
    return {
        const_cast<ClapProcessBlock*>(this),
        [](const clap_input_events_t* list) -> uint32_t {
            return static_cast<uint32_t>(static_cast<const ClapProcessBlock*>(list->ctx)->events.size());
        },
        [](const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t* {
            const auto& all = static_cast<const ClapProcessBlock*>(list->ctx)->events;
            // Each member of the union begins with the header, so its address serves for whichever
            // event type is stored.
            return index < all.size() ? &all[index].header : nullptr;
        },
    };
}

clap_output_events_t ClapProcessBlock::output()
{
    return {
        this,
        [](const clap_output_events_t* list, const clap_event_header_t* event) {
            // Checks the space as well as the type, since type numbers have their meaning only
            // within a space. The event is copied because the plug-in's own one need not outlive
            // the call. Other events are accepted and dropped.
            if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE)
                static_cast<ClapProcessBlock*>(list->ctx)->reported.push_back(
                    *reinterpret_cast<const clap_event_param_value_t*>(event));
            return true;
        },
    };
}
} // namespace q8m_test
