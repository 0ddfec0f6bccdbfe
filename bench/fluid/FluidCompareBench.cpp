// The engine beside FluidSynth on one workload, in one process run: chords of 8, 32 or 128
// notes every 0.5 s for 20 s with the damper held, on program 4 of Debian's TimGM6mb bank,
// then the damper up and a 5 s tail; 48 kHz float stereo, polyphony 320, FluidSynth's
// reverb and chorus off (the engine's master reverb switched off too).
//
// The table starts with the CPU the figures come from: its model, its L1 data cache per core
// and the registers the voices' reader and filters use on it.
//
// Each run renders the workload through the engine (cSynth and the renderer, offline) and
// through libfluidsynth, alternating every 0.1 s of audio so that both meet the machine in the
// same state, and takes the CPU time of each; the table gives the medians and the median
// ratio. Peak memory is the resident-set growth of a child process that loads the bank and
// renders the workload once, for each engine on its own.
//
//   q8m_bench_fluid [--runs N] [--chords 8,32,128] [--engine both|q8m|fluid]
//                   [--write-reference DIR] [--compare DIR]
//
// --write-reference stores the engine's render of each workload as raw float (left block,
// right block per 64 frames) in DIR/q8m-workload-<notes>.f32; --compare reads them back and
// reports how far the current render is from them.

#include "BenchMachine.h"
#include "cAudioProcessorThread.h"
#include "cDspBase.h"
#include "cDspVoiceBiquad.h"
#include "cLog.h"
#include "cMidiEvent.h"
#include "cSynth.h"

#include <fluidsynth.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* kBankPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kRate = 48000;
constexpr int kPolyphony = 320;
constexpr int kProgram = 4; // Electric Piano 1
constexpr int kVelocity = 100;
constexpr int kDamper = 64;
constexpr int kBlock = kDspBlockSize;
// Times in whole blocks, so both engines see every event at the same frame.
constexpr int kChordBlocks = kRate / 2 / kBlock; // 0.5 s
constexpr int kHoldBlocks = kChordBlocks / 2;    // keys up after about 0.25 s
constexpr int kPlayBlocks = 20 * kRate / kBlock; // 20 s of chords
constexpr int kTailBlocks = 5 * kRate / kBlock;  // 5 s after the damper goes up
constexpr int kTotalFrames = (kPlayBlocks + kTailBlocks) * kBlock;
constexpr float kSilence = 1e-4f;

enum class eEventKind
{
    NoteOn,
    NoteOff,
    Damper
};

struct sEvent
{
    int block;
    eEventKind kind;
    int key;
    int value;
};

// Chord keys spread evenly over the piano's 88 keys, or over all 128 for larger chords.
std::vector<int> chordKeys(int notes)
{
    const int low = notes <= 88 ? 21 : 0;
    const int span = notes <= 88 ? 88 : 128;
    std::vector<int> keys;
    for (int i = 0; i < notes; ++i)
        keys.push_back(low + i * span / notes);
    return keys;
}

// The workload as a list of events in block order.
std::vector<sEvent> makeWorkload(int notes)
{
    std::vector<sEvent> events { { 0, eEventKind::Damper, 0, 127 } };
    const std::vector<int> keys = chordKeys(notes);
    for (int chord = 0; chord * kChordBlocks < kPlayBlocks; ++chord)
    {
        const int on = chord * kChordBlocks;
        for (int key : keys)
            events.push_back({ on, eEventKind::NoteOn, key, kVelocity });
        for (int key : keys)
            events.push_back({ on + kHoldBlocks, eEventKind::NoteOff, key, 0 });
    }
    events.push_back({ kPlayBlocks, eEventKind::Damper, 0, 0 });
    return events;
}

// A render of the whole workload: left and right planes of kTotalFrames each.
struct sRender
{
    std::vector<float> left;
    std::vector<float> right;
    double cpuSeconds = 0.0;
    int frames = 0;
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Plays the events into an engine block by block: send(event) for each event of a block,
// then render(left, right) for its 64 frames, a span of blocks at a time.
template <typename Engine>
class cPlayer
{
public:
    explicit cPlayer(const std::vector<sEvent>& events) : m_events(events), m_engine(std::make_unique<Engine>())
    {
        m_out.left.assign(kTotalFrames, 0.0f);
        m_out.right.assign(kTotalFrames, 0.0f);
    }

    bool isLoaded() const { return m_engine->isLoaded(); }

    // Blocks first .. last - 1; their CPU time is added to the render's.
    void play(int first, int last)
    {
        const double start = threadCpuSeconds();
        for (int block = first; block < last; ++block)
        {
            for (; m_next < m_events.size() && m_events[m_next].block == block; ++m_next)
                m_engine->send(m_events[m_next]);
            m_engine->render(&m_out.left[static_cast<std::size_t>(block * kBlock)],
                             &m_out.right[static_cast<std::size_t>(block * kBlock)]);
            m_out.frames += kBlock;
        }
        m_out.cpuSeconds += threadCpuSeconds() - start;
    }

    sRender& render() { return m_out; }

private:
    const std::vector<sEvent>& m_events;
    std::unique_ptr<Engine> m_engine;
    std::size_t m_next = 0;
    sRender m_out;
};

constexpr int kAllBlocks = kPlayBlocks + kTailBlocks;
constexpr int kSpanBlocks = kRate / 10 / kBlock; // 0.1 s

// cSynth and its renderer built as the processor builds them, the bank loaded by text command,
// channel 0 on kProgram and the master reverb switched off.
class cQ8mEngine
{
public:
    cQ8mEngine()
    {
        setEngineSampleRate(static_cast<float>(kRate));
        m_renderer.setMasterParticipates(true);
        m_renderer.startWorkers();
        m_synth.setAudioProcessor(&m_renderer);
        m_synth.onUserVar0(cMidiEventUserVar0((std::string("LOAD ") + kBankPath).c_str()));
        m_synth.onProgramChange(cMidiEventProgramChange(0, kProgram));
        constexpr int kReverbSwitch = 6;
        m_renderer.setReverbParameter(kReverbSwitch, 0);
        m_renderer.commit();
    }

    ~cQ8mEngine()
    {
        m_synth.detachChannels();
        m_synth.clearAudioProcessor(&m_renderer);
        m_renderer.stop();
    }

    cQ8mEngine(const cQ8mEngine&) = delete;
    cQ8mEngine& operator=(const cQ8mEngine&) = delete;

    bool isLoaded() { return !m_synth.getFontList()->empty(); }

    void send(const sEvent& event)
    {
        switch (event.kind)
        {
        case eEventKind::NoteOn:
            m_synth.onNoteOn(cMidiEventNoteOn(0, event.key, event.value));
            break;
        case eEventKind::NoteOff:
            m_synth.onNoteOff(cMidiEventNoteOff(0, event.key, event.value));
            break;
        case eEventKind::Damper:
            m_synth.onControlChange(cMidiEventControlChange(0, kDamper, event.value));
            break;
        }
    }

    void render(float* left, float* right)
    {
        float* outputs[] = { left, right };
        m_renderer.process(outputs, kBlock);
    }

private:
    cSynth m_synth;
    cAudioProcessorThread m_renderer;
};

// libfluidsynth with the same rate and polyphony, reverb and chorus off, its default
// (4-point) interpolation, one core and no API locking.
class cFluidEngine
{
public:
    cFluidEngine()
    {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        m_settings = new_fluid_settings();
        fluid_settings_setnum(m_settings, "synth.sample-rate", kRate);
        fluid_settings_setint(m_settings, "synth.polyphony", kPolyphony);
        fluid_settings_setint(m_settings, "synth.reverb.active", 0);
        fluid_settings_setint(m_settings, "synth.chorus.active", 0);
        fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
        fluid_settings_setint(m_settings, "synth.threadsafe-api", 0);
        m_synth = new_fluid_synth(m_settings);
        m_font = m_synth != nullptr ? fluid_synth_sfload(m_synth, kBankPath, 1) : FLUID_FAILED;
        if (m_font != FLUID_FAILED)
            fluid_synth_program_change(m_synth, 0, kProgram);
    }

    ~cFluidEngine()
    {
        if (m_synth != nullptr)
            delete_fluid_synth(m_synth);
        delete_fluid_settings(m_settings);
    }

    cFluidEngine(const cFluidEngine&) = delete;
    cFluidEngine& operator=(const cFluidEngine&) = delete;

    bool isLoaded() const { return m_font != FLUID_FAILED; }

    void send(const sEvent& event)
    {
        switch (event.kind)
        {
        case eEventKind::NoteOn:
            fluid_synth_noteon(m_synth, 0, event.key, event.value);
            break;
        case eEventKind::NoteOff:
            fluid_synth_noteoff(m_synth, 0, event.key);
            break;
        case eEventKind::Damper:
            fluid_synth_cc(m_synth, 0, kDamper, event.value);
            break;
        }
    }

    void render(float* left, float* right) { fluid_synth_write_float(m_synth, kBlock, left, 0, 1, right, 0, 1); }

private:
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    int m_font = FLUID_FAILED;
};

template <typename Engine>
bool renderWith(const std::vector<sEvent>& events, sRender& out)
{
    cPlayer<Engine> player(events);
    if (!player.isLoaded())
        return false;
    player.play(0, kAllBlocks);
    out = std::move(player.render());
    return true;
}

// Both engines, taking turns every kSpanBlocks.
bool renderSideBySide(const std::vector<sEvent>& events, sRender& ours, sRender& theirs)
{
    cPlayer<cQ8mEngine> q8m(events);
    cPlayer<cFluidEngine> fluid(events);
    if (!q8m.isLoaded() || !fluid.isLoaded())
        return false;
    for (int first = 0; first < kAllBlocks; first += kSpanBlocks)
    {
        const int last = std::min(first + kSpanBlocks, kAllBlocks);
        q8m.play(first, last);
        fluid.play(first, last);
    }
    ours = std::move(q8m.render());
    theirs = std::move(fluid.render());
    return true;
}

// A real render: as long as the workload, finite everywhere and not silent.
bool isReal(const sRender& render, const char* name)
{
    float peak = 0.0f;
    for (const std::vector<float>* plane : { &render.left, &render.right })
        for (float x : *plane)
        {
            if (!std::isfinite(x))
            {
                std::fprintf(stderr, "%s: the render is not finite\n", name);
                return false;
            }
            peak = std::max(peak, std::fabs(x));
        }
    if (render.frames != kTotalFrames || peak < kSilence)
    {
        std::fprintf(stderr, "%s: %d frames, peak %g: not a real render\n", name, render.frames, peak);
        return false;
    }
    return true;
}

// Peak resident-set growth in MiB of a child that renders the workload with Engine,
// over that of a child that does nothing; negative when the child failed.
template <typename Engine>
double childPeakMiB(const std::vector<sEvent>* events)
{
    const pid_t child = fork();
    if (child == 0)
    {
        sRender render;
        _exit(events == nullptr || renderWith<Engine>(*events, render) ? 0 : 1);
    }
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void printMachine()
{
    std::printf("CPU: %s; voice reader and filters in %s registers\n", benchMachine().c_str(),
                cDspVoiceBiquadLanes::isWide(cDspVoiceBiquadLanes::Registers::kWidest) ? "256-bit" : "128-bit");
    std::fflush(stdout);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::string referencePath(const std::string& folder, int notes)
{
    return folder + "/q8m-workload-" + std::to_string(notes) + ".f32";
}

// Blocks interleaved as the renderer writes them: 64 left, then 64 right.
void writeReference(const std::string& folder, int notes, const sRender& render)
{
    std::filesystem::create_directories(folder);
    std::ofstream file(referencePath(folder, notes), std::ios::binary);
    for (int frame = 0; frame < render.frames; frame += kBlock)
    {
        file.write(reinterpret_cast<const char*>(&render.left[static_cast<std::size_t>(frame)]),
                   kBlock * sizeof(float));
        file.write(reinterpret_cast<const char*>(&render.right[static_cast<std::size_t>(frame)]),
                   kBlock * sizeof(float));
    }
    std::printf("  reference written: %s\n", referencePath(folder, notes).c_str());
}

// Largest difference and the number of samples that differ at all, against the reference.
bool compareReference(const std::string& folder, int notes, const sRender& render)
{
    std::ifstream file(referencePath(folder, notes), std::ios::binary);
    std::vector<float> block(2 * kBlock);
    double maxDiff = 0.0;
    double maxRef = 0.0;
    long differing = 0;
    int frame = 0;
    for (; frame < render.frames &&
           file.read(reinterpret_cast<char*>(block.data()), static_cast<std::ptrdiff_t>(block.size() * sizeof(float)));
         frame += kBlock)
        for (int i = 0; i < kBlock; ++i)
            for (int side = 0; side < 2; ++side)
            {
                const float now = side == 0 ? render.left[static_cast<std::size_t>(frame + i)]
                                            : render.right[static_cast<std::size_t>(frame + i)];
                const float before = block[static_cast<std::size_t>(side * kBlock + i)];
                differing += now != before ? 1 : 0;
                maxDiff = std::max(maxDiff, std::fabs(static_cast<double>(now) - before));
                maxRef = std::max(maxRef, std::fabs(static_cast<double>(before)));
            }
    const bool complete = frame == render.frames;
    std::printf("  against reference: %s, %ld samples differ, max difference %.3g (%.1f dB below its peak)\n",
                complete ? "complete" : "SHORT", differing, maxDiff,
                maxDiff > 0.0 ? 20.0 * std::log10(maxRef / maxDiff) : INFINITY);
    return complete;
}

struct sOptions
{
    int runs = 5;
    std::vector<int> chords { 8, 32, 128 };
    bool q8m = true;
    bool fluid = true;
    std::string writeFolder;
    std::string compareFolder;
};

std::vector<int> parseList(const char* text)
{
    std::vector<int> values;
    for (const char* p = text; *p != '\0';)
    {
        char* end = nullptr;
        values.push_back(static_cast<int>(std::strtol(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p != '\0')
            break;
    }
    return values;
}

bool parseOptions(int argc, char** argv, sOptions& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--runs")
            options.runs = std::max(1, std::atoi(value));
        else if (name == "--chords")
            options.chords = parseList(value);
        else if (name == "--engine")
        {
            options.q8m = std::strcmp(value, "fluid") != 0;
            options.fluid = std::strcmp(value, "q8m") != 0;
        }
        else if (name == "--write-reference")
            options.writeFolder = value;
        else if (name == "--compare")
            options.compareFolder = value;
        else
            return false;
    }
    return argc % 2 == 1;
}

struct sTimes
{
    std::vector<double> q8m;
    std::vector<double> fluid;
    std::vector<double> ratio;
};

// One run: the engine, then FluidSynth; false when a render is missing or not real.
bool runOnce(const sOptions& options, int notes, int run, sTimes& times)
{
    const std::vector<sEvent> events = makeWorkload(notes);
    sRender ours;
    sRender theirs;
    if (options.q8m && options.fluid)
    {
        if (!renderSideBySide(events, ours, theirs) || !isReal(ours, "q8m") || !isReal(theirs, "fluidsynth"))
            return false;
    }
    else if (options.q8m && (!renderWith<cQ8mEngine>(events, ours) || !isReal(ours, "q8m")))
        return false;
    else if (options.fluid && (!renderWith<cFluidEngine>(events, theirs) || !isReal(theirs, "fluidsynth")))
        return false;
    if (options.q8m && options.fluid && ours.frames != theirs.frames)
        return false;
    if (run == 0 && !options.writeFolder.empty() && options.q8m)
        writeReference(options.writeFolder, notes, ours);
    if (run == 0 && !options.compareFolder.empty() && options.q8m &&
        !compareReference(options.compareFolder, notes, ours))
        return false;
    times.q8m.push_back(ours.cpuSeconds);
    times.fluid.push_back(theirs.cpuSeconds);
    if (options.q8m && options.fluid)
        times.ratio.push_back(ours.cpuSeconds / theirs.cpuSeconds);
    return true;
}

// Measured before this process renders anything itself, so the children start from its small heap.
void printMemory(const sOptions& options, int notes)
{
    const std::vector<sEvent> events = makeWorkload(notes);
    const double idle = childPeakMiB<cQ8mEngine>(nullptr);
    const double ours = options.q8m ? childPeakMiB<cQ8mEngine>(&events) - idle : 0.0;
    const double theirs = options.fluid ? childPeakMiB<cFluidEngine>(&events) - idle : 0.0;
    std::printf("%d chord notes: peak memory q8m %.1f MiB, fluidsynth %.1f MiB\n", notes, ours, theirs);
    std::fflush(stdout);
}

bool runChord(const sOptions& options, int notes)
{
    std::printf("%d chord notes (%d note-ons, %.0f s audio):\n", notes, notes * (kPlayBlocks / kChordBlocks),
                static_cast<double>(kTotalFrames) / kRate);
    std::fflush(stdout);
    sTimes times;
    for (int run = 0; run < options.runs; ++run)
        if (!runOnce(options, notes, run, times))
            return false;
    std::printf("  cpu: q8m %.3f s, fluidsynth %.3f s (medians of %d)", median(times.q8m), median(times.fluid),
                options.runs);
    if (!times.ratio.empty())
        std::printf(", ratio q8m/fluidsynth %.3f (median; runs %.3f .. %.3f)", median(times.ratio),
                    *std::min_element(times.ratio.begin(), times.ratio.end()),
                    *std::max_element(times.ratio.begin(), times.ratio.end()));
    std::printf("\n");
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    sOptions options;
    if (!parseOptions(argc, argv, options))
    {
        std::fprintf(stderr,
                     "usage: %s [--runs N] [--chords 8,32,128] [--engine both|q8m|fluid] "
                     "[--write-reference DIR] [--compare DIR]\n",
                     argv[0]);
        return 2;
    }
    if (!std::filesystem::exists(kBankPath))
    {
        std::fprintf(stderr, "%s is not installed\n", kBankPath);
        return 1;
    }
    cLog::getInstance()->enableLevel(cLog::kError, true);
    printMachine();
    for (int notes : options.chords)
        printMemory(options, notes);
    for (int notes : options.chords)
        if (!runChord(options, notes))
            return 1;
    return 0;
}
