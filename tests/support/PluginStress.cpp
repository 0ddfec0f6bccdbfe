/*
 * Drives a StressTarget through short cases with three threads at work: one renders blocks with
 * random MIDI, one changes parameters, and the calling thread delivers messages, opens and closes
 * the editor, and saves and restores state. Steps are tied to rendered frames: the audio thread
 * announces a step and goes on rendering, without advancing the case, until the caller has
 * finished it. Each step therefore overlaps live rendering, whatever the machine's speed. The
 * counts gather in one StressResult, which expectHeldUp() checks; expectMemoryHoldsOverSessions()
 * repeats a case to look for growth in resident memory.
 */
#include "support/PluginStress.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <ostream>
#include <thread>

#include <unistd.h>

namespace q8m_test
{
namespace
{
constexpr double kRates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
// The 0 asks for a new random length for each block, from 1 to kMaxVaryingBlock.
constexpr int kBlockSizes[] = { 1, 7, 64, 480, 511, 4096, 0 };
constexpr double kSeconds = 0.25;
// One frame per block costs a host call per frame: two rates, a shorter stretch.
constexpr double kSingleFrameRates[] = { 44100.0, 192000.0 };
// At 192 kHz this is 19200 process calls; kSeconds would make it 48000.
constexpr double kSingleFrameSeconds = 0.1;

// An average: at 48 kHz an event comes every 240 frames or so.
constexpr double kEventsPerSecond = 200.0;
// Blocks (and at least this many frames) before the allocation counter looks.
constexpr int kWarmUpBlocks = 16;
// Both limits must be met. Blocks of 1 wait for the 4096 frames, blocks of 4096 for the 16 blocks.
constexpr long long kWarmUpFrames = 4096;
constexpr auto kAutomationPause = std::chrono::microseconds(500);
constexpr int kAutomationsPerPause = 3;
constexpr auto kMessageSlice = std::chrono::milliseconds(2);
// How long messages are delivered after the editor opens. The case stands still meanwhile, but
// blocks keep being rendered.
constexpr auto kEditorShown = std::chrono::milliseconds(120);

// Where in the case the audio thread bypasses and resets, as fractions of its frames.
constexpr double kBypassFrom = 0.7;
constexpr double kBypassTo = 0.75;
constexpr double kResetAt = 0.85;
// At 22050 Hz the bypass stretch is about 276 frames, far less than one block of 4096, so without
// a minimum it could end after a single block.
constexpr int kMinBypassedBlocks = 3;

enum class StressStep
{
    OpenEditor,
    SaveState,
    RestoreState,
    CloseEditor,
};

// The audio thread and the caller both walk the table by index, so the fractions must rise from
// row to row, and a save must come before the first restore.
struct StepRow
{
    double at; // fraction of the case's frames
    StressStep step;
};

// The message thread's work: the state is restored once with the editor open, once closed.
constexpr StepRow kSteps[] = {
    { 0.15, StressStep::OpenEditor },  { 0.3, StressStep::SaveState },     { 0.45, StressStep::RestoreState },
    { 0.55, StressStep::CloseEditor }, { 0.65, StressStep::RestoreState }, { 0.8, StressStep::OpenEditor },
    { 0.9, StressStep::CloseEditor },
};
constexpr int kStepCount = static_cast<int>(sizeof(kSteps) / sizeof(kSteps[0]));

// Controllers beside the pedals: modulation, volume, pan, expression, sound controllers, the
// effect sends, bank select, (N)RPN with data entry, and the channel mode messages.
constexpr uint8_t kControllers[] = { 1,  7,  10, 11, 71,  72,  73, 74, 91,  93,  0,   32,
                                     99, 98, 6,  38, 101, 100, 96, 97, 120, 121, 123, 126 };

// Whole SysEx messages: GM on, GS reset, XG on, universal master volume.
struct SysExRow
{
    uint8_t bytes[12];
    // Bytes in use, from 0xf0 to 0xf7; the rest of the array is padding and is not sent.
    int size;
};
constexpr SysExRow kSysEx[] = {
    { { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }, 6 },
    { { 0xf0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7f, 0x00, 0x41, 0xf7 }, 11 },
    { { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7 }, 9 },
    { { 0xf0, 0x7f, 0x7f, 0x04, 0x01, 0x00, 0x40, 0xf7 }, 8 },
};

// size is 2 for program change and channel pressure, whose data2 then lies outside the message,
// and 3 for the other messages built here.
StressEvent shortEvent(int frame, uint8_t status, uint8_t data1, uint8_t data2, int size)
{
    StressEvent event;
    event.frame = frame;
    event.size = size;
    event.bytes[0] = status;
    event.bytes[1] = data1;
    event.bytes[2] = data2;
    return event;
}
} // namespace

std::ostream& operator<<(std::ostream& out, const StressCase& stressCase)
{
    out << stressCase.sampleRate << " Hz, ";
    if (stressCase.blockSize > 0)
        out << "blocks of " << stressCase.blockSize;
    else
        out << "varying blocks";
    return out << ", " << stressCase.seconds << " s";
}

// Gives 32 cases: five rates with the six sizes other than 1, and the two single-frame rates. The
// exact comparison of doubles works because both tables hold the same literals.
std::vector<StressCase> stressCases()
{
    std::vector<StressCase> cases;
    for (const double rate : kRates)
        for (const int blockSize : kBlockSizes)
        {
            if (blockSize != 1)
                cases.push_back({ rate, blockSize, kSeconds });
            else if (std::find(std::begin(kSingleFrameRates), std::end(kSingleFrameRates), rate) !=
                     std::end(kSingleFrameRates))
                cases.push_back({ rate, blockSize, kSingleFrameSeconds });
        }
    return cases;
}

// The generators ignore the result, so a crowded block drops its surplus events instead of
// growing.
bool StressBlock::add(const StressEvent& event)
{
    if (count >= kMaxEvents)
        return false;
    events[static_cast<std::size_t>(count++)] = event;
    return true;
}

StressMidi::StressMidi(uint32_t seed, double sampleRate)
    : generator(seed), framesPerEvent(sampleRate / kEventsPerSecond)
{
    scheduleNext();
}

int StressMidi::random(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(generator);
}

// Exponential gaps make events cluster at times and leave quiet stretches at others. nextEvent is
// an absolute, fractional frame position, so rounding does not build up from event to event.
void StressMidi::scheduleNext()
{
    nextEvent += std::exponential_distribution<double>(1.0 / framesPerEvent)(generator);
}

// Turns absolute event times into frames within the block, and leaves an event past the end for a
// later call. The random draws do not depend on the block length, so a seed gives the same
// sequence however the frames are cut into blocks. frames must be at least 1, or the clamp has no
// valid range.
void StressMidi::fill(StressBlock& block, int frames)
{
    block.clear();
    const long long end = position + frames;
    while (nextEvent < static_cast<double>(end))
    {
        // With position 1000, an event at 1010.7 lands on frame 10.
        const int frame = std::clamp(static_cast<int>(nextEvent - static_cast<double>(position)), 0, frames - 1);
        addRandomEvent(block, frame);
        scheduleNext();
    }
    position = end;
}

void StressMidi::addRandomEvent(StressBlock& block, int frame)
{
    // Mostly the first channel, as a keyboard plays; now and then another part.
    const auto channel = static_cast<uint8_t>(random(0, 9) < 8 ? 0 : random(1, 15));
    // Drawn from 0 to 99, so the distance between two bounds is a percentage: 40 for notes, 17 for
    // the three pedals, 15 for other controllers, 5 for program changes, 9 for pitch bend, 7 for
    // the two kinds of pressure, and the last 7 for SysEx. Notes and pedals ignore the drawn
    // channel and stay on the first.
    const int kind = random(0, 99);
    const auto value = static_cast<uint8_t>(random(0, 127));
    if (kind < 40)
        addNote(block, frame);
    else if (kind < 48)
        block.add(shortEvent(frame, 0xb0, 64, random(0, 1) != 0 ? 127 : 0, 3));
    else if (kind < 53)
        block.add(shortEvent(frame, 0xb0, 66, random(0, 1) != 0 ? 127 : 0, 3));
    else if (kind < 57)
        block.add(shortEvent(frame, 0xb0, 67, value, 3));
    else if (kind < 72)
        block.add(shortEvent(frame, static_cast<uint8_t>(0xb0 | channel),
                             kControllers[random(0, static_cast<int>(sizeof(kControllers)) - 1)], value, 3));
    else if (kind < 77)
        block.add(shortEvent(frame, static_cast<uint8_t>(0xc0 | channel), value, 0, 2));
    else if (kind < 86)
        block.add(
            shortEvent(frame, static_cast<uint8_t>(0xe0 | channel), static_cast<uint8_t>(random(0, 127)), value, 3));
    else if (kind < 90)
        block.add(shortEvent(frame, static_cast<uint8_t>(0xd0 | channel), value, 0, 2));
    else if (kind < 93)
        block.add(
            shortEvent(frame, static_cast<uint8_t>(0xa0 | channel), static_cast<uint8_t>(random(0, 127)), value, 3));
    else
        addSysEx(block, frame);
}

// A drawn key that is down is released, any other is struck. Releases thus match earlier strikes,
// and the number of held keys tends towards half of the 88.
void StressMidi::addNote(StressBlock& block, int frame)
{
    const int key = random(21, 108);
    if (held[key] != 0)
    {
        held[key] = 0;
        block.add(shortEvent(frame, 0x80, static_cast<uint8_t>(key), static_cast<uint8_t>(random(0, 127)), 3));
        return;
    }
    held[key] = 1;
    // Velocity starts at 1, because a note-on with velocity 0 counts as a note-off in MIDI and
    // would contradict held.
    block.add(shortEvent(frame, 0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(random(1, 127)), 3));
}

void StressMidi::addSysEx(StressBlock& block, int frame)
{
    StressEvent event;
    event.frame = frame;
    if (random(0, 1) == 0)
    {
        const SysExRow& row = kSysEx[random(0, static_cast<int>(sizeof(kSysEx) / sizeof(kSysEx[0])) - 1)];
        std::memcpy(event.bytes, row.bytes, static_cast<std::size_t>(row.size));
        event.size = row.size;
        block.add(event);
        return;
    }
    // The synth's own parameter message with a random command and payload, often of the wrong
    // length for its command.
    const uint8_t head[] = { 0xf0, 0x21, 0x01 };
    std::memcpy(event.bytes, head, sizeof(head));
    // The 4 covers the three head bytes and the closing 0xf7, so the longest payload fills the
    // event exactly. A payload of 0 is allowed and gives a message of 4 bytes.
    const int payload = random(0, StressEvent::kMaxBytes - 4);
    // Payload bytes stay below 0x80, as a set high bit marks a status byte and would break off the
    // SysEx.
    for (int i = 0; i < payload; ++i)
        event.bytes[3 + i] = static_cast<uint8_t>(random(0, 127));
    event.bytes[3 + payload] = 0xf7;
    event.size = 4 + payload;
    block.add(event);
}

std::ostream& operator<<(std::ostream& out, const StressResult& result)
{
    return out << result.blocks << " blocks (" << result.countedBlocks << " counted), " << result.frames
               << " frames, peak " << result.peak << ", " << result.nonFiniteSamples
               << " non-finite samples (first in block " << result.firstNonFiniteBlock << "), " << result.allocations
               << " allocations (first in block " << result.firstAllocatingBlock << ") beside the host's "
               << result.hostAllocations << ", " << result.automations << " automations, " << result.bypassedBlocks
               << " bypassed blocks, " << result.resets << " resets, " << result.editorOpenings << " editor openings ("
               << result.editorFailures << " failed), " << result.stateRestores << " restores of " << result.stateBytes
               << " bytes (" << result.stateFailures << " failed)";
}

namespace
{
// The audio thread's side of a case: blocks, bypass, reset, and the hold at each step.
class StressAudio
{
public:
    // Block lengths draw from their own generator, seeded apart from the MIDI, so choosing a
    // length does not disturb the event sequence. The buffers get their full size here, which
    // spares the render loop any allocation of its own. maxBlock must stay declared before left
    // and right, which are sized from it.
    StressAudio(StressTarget& targetIn, const StressCase& caseIn, uint32_t seed, StressResult& resultIn)
        : target(targetIn), stressCase(caseIn), result(resultIn), midi(seed, caseIn.sampleRate), sizes(seed + 1),
          total(std::llround(caseIn.seconds * caseIn.sampleRate)),
          maxBlock(caseIn.blockSize > 0 ? caseIn.blockSize : kMaxVaryingBlock),
          left(static_cast<std::size_t>(maxBlock)), right(static_cast<std::size_t>(maxBlock))
    {}

    // Runs past total if need be: the case ends once every step has been handed over and the reset
    // has happened, even when large blocks jump over the last marks. finished comes last, since it
    // stops the automation thread and the caller's final wait.
    void run()
    {
        while (done < total || nextStep < kStepCount || result.resets == 0)
            renderBlock();
        finished.store(true);
    }

    // The handshake with the caller. This thread writes reachedStep, the caller writes
    // finishedStep, and both hold an index into kSteps; -1 means no step yet.
    std::atomic<int> reachedStep { -1 };
    std::atomic<int> finishedStep { -1 };
    std::atomic<bool> finished { false };

private:
    // True while the message thread works on a step that the case has reached.
    bool holding()
    {
        // One large block can pass several marks. They are still handed over one by one, each
        // waiting for the caller to finish it.
        while (nextStep < kStepCount && done >= position(kSteps[nextStep].at))
        {
            reachedStep.store(nextStep);
            if (finishedStep.load() < nextStep)
                return true;
            ++nextStep;
        }
        return false;
    }

    // At 48 kHz and 0.25 s total is 12000, so a step at 0.15 is due at frame 1800.
    long long position(double fraction) const { return std::llround(fraction * static_cast<double>(total)); }

    void renderBlock()
    {
        const bool held = holding();
        int frames = stressCase.blockSize > 0 ? stressCase.blockSize
                                              : std::uniform_int_distribution<int>(1, kMaxVaryingBlock)(sizes);
        // Cuts the last block to the frames that remain, but to no less than 1, so that a run past
        // total still makes progress. A held block keeps its full length, as it does not use up
        // the case's frames.
        if (!held)
            frames = static_cast<int>(std::min<long long>(frames, std::max<long long>(total - done, 1)));
        // Bypass and reset happen on the audio thread between two process calls, not during one.
        betweenBlocks();
        midi.fill(block, frames);
        // Clears the previous block's output, which check() could otherwise count as newly
        // rendered sound.
        std::fill(left.begin(), left.begin() + frames, 0.0f);
        std::fill(right.begin(), right.begin() + frames, 0.0f);
        const bool counted = result.blocks >= kWarmUpBlocks && result.frames >= kWarmUpFrames;
        if (counted)
            countedProcess(frames);
        else
            target.process(block, left.data(), right.data(), frames);
        check(frames);
        result.frames += frames;
        ++result.blocks;
        // Held blocks add to result.frames but not to done. The marks wait for the caller, while
        // the block and frame counts cover everything rendered.
        if (!held)
            done += frames;
    }

    void betweenBlocks()
    {
        // On from its point, off after its stretch and a few blocks at least, however long they are.
        const bool start = !bypassed && result.bypassedBlocks == 0 && done >= position(kBypassFrom);
        const bool stop = bypassed && done >= position(kBypassTo) && result.bypassedBlocks >= kMinBypassedBlocks;
        if (target.hasBypass() && (start || stop))
        {
            // start needs bypass off and stop needs it on, so just one of them can be true here,
            // and start is the new state.
            bypassed = start;
            target.setBypass(bypassed);
        }
        if (bypassed)
            ++result.bypassedBlocks;
        if (result.resets == 0 && done >= position(kResetAt))
        {
            target.reset();
            ++result.resets;
        }
    }

    // The counter's scope holds nothing but the process call. The target is asked for the host's
    // share after the scope has ended, so that question is not counted. With 5 allocations seen
    // and 2 of them the host's, 3 are charged to the block.
    void countedProcess(int frames)
    {
        int allocations = 0;
        {
            const AllocationCounter counter;
            target.process(block, left.data(), right.data(), frames);
            allocations = counter.count();
        }
        const int host = target.hostAllocations(block);
        result.hostAllocations += host;
        allocations -= host;
        ++result.countedBlocks;
        if (allocations != 0 && result.firstAllocatingBlock < 0)
            result.firstAllocatingBlock = result.blocks;
        result.allocations += allocations;
    }

    void check(int frames)
    {
        for (const std::vector<float>* channel : { &left, &right })
            for (int i = 0; i < frames; ++i)
            {
                const float sample = (*channel)[static_cast<std::size_t>(i)];
                if (!std::isfinite(sample))
                {
                    // A negative index means none found so far. result.blocks has not yet been
                    // raised for this block, so block numbers start at 0.
                    if (result.firstNonFiniteBlock < 0)
                        result.firstNonFiniteBlock = result.blocks;
                    ++result.nonFiniteSamples;
                    // A NaN or infinity is counted but kept out of the peak, which stays a usable
                    // number.
                    continue;
                }
                result.peak = std::max(result.peak, std::abs(sample));
            }
    }

    StressTarget& target;
    const StressCase stressCase;
    StressResult& result;
    StressMidi midi;
    StressBlock block;
    std::mt19937 sizes;
    const long long total;
    const int maxBlock;
    std::vector<float> left;
    std::vector<float> right;
    long long done = 0;
    int nextStep = 0;
    bool bypassed = false;
};

// Changes random parameters in bursts until stop is set. automations is a plain int, so the caller
// must join this thread before reading it.
void automate(StressTarget& target, uint32_t seed, const std::atomic<bool>& stop, int& automations)
{
    std::mt19937 generator(seed);
    const int count = target.parameterCount();
    // An empty parameter list would give the distribution below an invalid range, from 0 to -1.
    if (count <= 0)
        return;
    std::uniform_int_distribution<int> which(0, count - 1);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    while (!stop.load())
    {
        for (int i = 0; i < kAutomationsPerPause; ++i)
        {
            target.automate(which(generator), value(generator));
            ++automations;
        }
        std::this_thread::sleep_for(kAutomationPause);
    }
}

void runStep(StressTarget& target, StressStep step, std::string& saved, StressResult& result)
{
    switch (step)
    {
    case StressStep::OpenEditor:
        if (target.openEditor())
            ++result.editorOpenings;
        else
            ++result.editorFailures;
        target.runMessages(kEditorShown);
        return;
    case StressStep::SaveState:
        saved = target.saveState();
        result.stateBytes = saved.size();
        return;
    case StressStep::RestoreState:
        // An empty saved state counts as a failed restore without the target being asked.
        if (!saved.empty() && target.restoreState(saved))
            ++result.stateRestores;
        else
            ++result.stateFailures;
        target.runMessages(kMessageSlice);
        return;
    case StressStep::CloseEditor:
        target.closeEditor();
        target.runMessages(kMessageSlice);
        return;
    }
}
} // namespace

// Must be called on the message thread, because it delivers messages while the two worker threads
// run. The target is prepared before they start and released after both have been joined. If
// preparing fails, no thread starts and the result comes back with prepared false.
StressResult runStressCase(StressTarget& target, const StressCase& stressCase, uint32_t seed)
{
    StressResult result;
    result.prepared =
        target.prepare(stressCase.sampleRate, stressCase.blockSize > 0 ? stressCase.blockSize : kMaxVaryingBlock);
    if (!result.prepared)
        return result;

    // While the threads run, the audio side and the steps write different fields of result, so it
    // needs no lock.
    StressAudio audio(target, stressCase, seed, result);
    std::thread audioThread([&audio] { audio.run(); });
    int automations = 0;
    std::thread automationThread([&] { automate(target, seed + 2, audio.finished, automations); });

    std::string saved;
    for (int step = 0; step < kStepCount; ++step)
    {
        // Delivers messages instead of blocking, so that work the other threads post to this one
        // still gets done.
        while (audio.reachedStep.load() < step)
            target.runMessages(kMessageSlice);
        runStep(target, kSteps[step].step, saved, result);
        // Lets the audio thread pass this mark. It must follow runStep(), or the case would move
        // on while the step is still at work.
        audio.finishedStep.store(step);
    }
    while (!audio.finished.load())
        target.runMessages(kMessageSlice);
    audioThread.join();
    automationThread.join();
    result.automations = automations;
    // Delivers what the threads left queued before the target is released.
    target.runMessages(kMessageSlice);
    target.release();
    return result;
}

// The second field of statm is the resident size in pages: 25600 pages of 4096 bytes are 100 MiB.
// If the file cannot be read, the result is 0.
std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}
void expectHeldUp(const StressResult& result, bool bypassExpected)
{
    // A failed ASSERT leaves this function but not its caller, so a loop over sessions goes on.
    ASSERT_TRUE(result.prepared);
    EXPECT_EQ(result.nonFiniteSamples, 0) << result;
    EXPECT_EQ(result.allocations, 0) << result;
    // The paths ran: counted blocks, automation, the editor twice, two restores, reset, bypass.
    EXPECT_GT(result.countedBlocks, 0) << result;
    // Pure silence would pass the check for non-finite samples without proving anything.
    EXPECT_GT(result.peak, 0.0f) << result;
    EXPECT_GT(result.automations, 0) << result;
    // The two openings here and the two restores below follow from kSteps; change the table and
    // these numbers together.
    EXPECT_EQ(result.editorOpenings, 2) << result;
    EXPECT_EQ(result.editorFailures, 0) << result;
    EXPECT_EQ(result.stateRestores, 2) << result;
    EXPECT_EQ(result.stateFailures, 0) << result;
    EXPECT_EQ(result.resets, 1) << result;
    EXPECT_EQ(result.bypassedBlocks > 0, bypassExpected) << result;
}

void expectMemoryHoldsOverSessions(StressTarget& target, uint32_t seed, bool bypassExpected)
{
    // Resident memory moves by several MiB from session to session as the allocator keeps and
    // returns pages, so the last sessions are held against the highest of the settled ones: a
    // leak of a few hundred KiB a session adds up past the bound over the sessions between.
    constexpr int kSessions = 14;
    // Sessions 0 and 1 are left out as warm-up, the highest of 2 to 5 is the baseline, and the
    // highest of 11 to 13 is held against it. From session 5 to 13 are eight sessions, so a steady
    // 600 KiB each adds 4800 KiB and passes the bound of 4096 KiB.
    constexpr int kSettledFrom = 2;
    constexpr int kSettledTo = 5;
    constexpr int kCheckedFrom = 11;
    constexpr std::size_t kGrowthBound = 4u << 20;
    const StressCase session { 48000.0, 0, 0.25 };
    std::size_t settled = 0;
    std::size_t last = 0;
    for (int i = 0; i < kSessions; ++i)
    {
        // Each session has its own seed, so the events differ from one to the next while the whole
        // test stays repeatable.
        expectHeldUp(runStressCase(target, session, seed + static_cast<uint32_t>(i)), bypassExpected);
        const std::size_t resident = residentBytes();
        std::cout << "[ session ] " << i << ": " << resident / 1024 << " KiB resident\n";
        if (i >= kSettledFrom && i <= kSettledTo)
            settled = std::max(settled, resident);
        if (i >= kCheckedFrom)
            last = std::max(last, resident);
    }
    EXPECT_LE(last, settled + kGrowthBound) << "the last sessions against the settled ones";
}
} // namespace q8m_test
