#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <random>
#include <string>
#include <vector>

namespace q8m_test
{
// One case of the stress run of a built plug-in: a sample rate, a block size (0: a new random
// size each block, up to kMaxVaryingBlock) and how much audio it renders.
struct StressCase
{
    double sampleRate = 0.0;
    int blockSize = 0;
    double seconds = 0.0;
};

std::ostream& operator<<(std::ostream& out, const StressCase& stressCase);

constexpr int kMaxVaryingBlock = 1024;

// Every rate with every block size; fewer, shorter cases at one frame per block.
std::vector<StressCase> stressCases();

// One MIDI message of a block at its frame; SysEx up to kMaxBytes.
struct StressEvent
{
    static constexpr int kMaxBytes = 24;
    int frame = 0;
    int size = 0;
    uint8_t bytes[kMaxBytes] {};

    bool isSysEx() const { return size > 0 && bytes[0] == 0xf0; }
};

// The MIDI of one block in fixed storage: filling it never allocates.
class StressBlock
{
public:
    static constexpr int kMaxEvents = 64;

    void clear() { count = 0; }
    bool add(const StressEvent& event);
    int size() const { return count; }
    const StressEvent& operator[](int index) const { return events[static_cast<std::size_t>(index)]; }

private:
    StressEvent events[kMaxEvents];
    int count = 0;
};

// Random MIDI from a fixed seed, at a mean rate in time that does not depend on the block size:
// notes (each released again), the three pedals, controllers, bank and program changes, pitch
// bend, pressure and SysEx, some of it malformed. Never allocates after construction.
class StressMidi
{
public:
    StressMidi(uint32_t seed, double sampleRate);

    // The events that fall into the next frames frames.
    void fill(StressBlock& block, int frames);

private:
    void addRandomEvent(StressBlock& block, int frame);
    void addNote(StressBlock& block, int frame);
    void addSysEx(StressBlock& block, int frame);
    void scheduleNext();
    int random(int low, int high);

    std::mt19937 generator;
    double framesPerEvent;
    double nextEvent = 0.0; // in frames from the start
    long long position = 0;
    uint8_t held[128] {};
};

// What one plug-in format offers the stress driver, each call on the thread it names.
class StressTarget
{
public:
    virtual ~StressTarget() = default;

    // Message thread.
    virtual bool prepare(double sampleRate, int maxBlockSize) = 0;
    virtual void release() = 0;
    virtual std::string saveState() = 0;
    virtual bool restoreState(const std::string& state) = 0;
    virtual bool openEditor() = 0;
    virtual void closeEditor() = 0;
    // Delivers the message thread's work for this long.
    virtual void runMessages(std::chrono::milliseconds duration) = 0;

    // Automation thread: a value in 0..1 for one of parameterCount() parameters.
    virtual int parameterCount() const = 0;
    virtual void automate(int index, double normalised) = 0;

    // Audio thread, between blocks.
    virtual bool hasBypass() const = 0;
    virtual void setBypass(bool bypassed) = 0;
    virtual void reset() = 0;
    virtual void process(const StressBlock& midi, float* left, float* right, int frames) = 0;
    // What the host's own side of process allocates for these events, known and not the
    // plug-in's: the allocation check takes it off the count.
    virtual int hostAllocations(const StressBlock& /*midi*/) const { return 0; }
};

struct StressResult
{
    bool prepared = false;
    long long frames = 0;
    int blocks = 0;
    int countedBlocks = 0; // after warm-up, with the allocation counter
    long long nonFiniteSamples = 0;
    int firstNonFiniteBlock = -1;
    int allocations = 0; // beyond the host's own
    int hostAllocations = 0;
    int firstAllocatingBlock = -1;
    float peak = 0.0f;
    int automations = 0;
    int bypassedBlocks = 0;
    int resets = 0;
    int editorOpenings = 0;
    int editorFailures = 0;
    int stateRestores = 0;
    int stateFailures = 0;
    std::size_t stateBytes = 0;
};

std::ostream& operator<<(std::ostream& out, const StressResult& result);

// Plays the case on an audio thread of its own while another thread automates parameters and
// the calling (message) thread opens and closes the editor and saves and restores the state at
// set points of the case. At each such point the audio thread keeps rendering, without counting
// the frames, until the message thread is done, so that every step happens mid-play.
StressResult runStressCase(StressTarget& target, const StressCase& stressCase, uint32_t seed);

// The process's resident memory in bytes, from /proc/self/statm.
std::size_t residentBytes();

// The checks of a case: finite output, no allocation of the plug-in's on the audio thread after
// warm-up, and every step run (bypass only where the format has it).
void expectHeldUp(const StressResult& result, bool bypassExpected);

// One session (an instance made, played with everything the driver does, and deleted) after
// another: after the first sessions have filled the caches, the process holds its size within
// the bound. The bound is well below what one lost copy of the engine's working memory per
// session adds up to over the sessions after settling (about 2.4 MB each).
void expectMemoryHoldsOverSessions(StressTarget& target, uint32_t seed, bool bypassExpected);
} // namespace q8m_test
