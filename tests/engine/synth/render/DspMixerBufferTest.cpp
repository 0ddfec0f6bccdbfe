/*
 * Checks how render threads share the mixer's lines. A writer adds into its own thread's partial
 * of a line, mixLine folds the partials into thread zero's block, and a reader takes that block,
 * which leaves it empty until the next write. A block's valid flag decides whether its samples
 * count, so stale floats may stay in memory. Comparing pointers tells a swapped buffer from copied
 * samples. Line allocation, bus places and the float helpers are tested on their own.
 */
#include "cDspMixerBuffer.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// Writes value into the partial of line for thread by the writing convention.
void writeLine(cDspMixerBuffer& mixer, int line, int thread, float value)
{
    // beginWrite gives zeroed samples to the first writer of a cycle and the running sum to later
    // ones, so adding is right for both; plain assignment would lose the earlier writer.
    float* samples = mixer.getThreadBlock(line, thread, 0)->beginWrite();
    for (int i = 0; i < kDspBlockSize; ++i)
        samples[i] += value;
}

// The mixer is large; keep it off the test's stack.
std::unique_ptr<cDspMixerBuffer> makeMixer()
{
    return std::make_unique<cDspMixerBuffer>();
}
} // namespace

TEST(DspMixerLine, AllocatesTheLowestFreeLineUntilAllAreTaken)
{
    cDspMixerLine allocator;
    {
        CapturedLog log({ 1 });
        EXPECT_EQ(allocator.allocateLine(), 0);
        EXPECT_EQ(allocator.allocateLine(), 1);
        EXPECT_EQ(allocator.allocateLine(), 2);
        allocator.releaseLine(1);
        EXPECT_EQ(log.lines(), (Lines { "INFO Allocate new DSP mixer line: 0", "INFO Allocate new DSP mixer line: 1",
                                        "INFO Allocate new DSP mixer line: 2", "INFO Release DSP mixer line: 1" }));
    }
    EXPECT_EQ(allocator.allocateLine(), 1);
    for (int line = 3; line < cDspMixerLine::kLineCount; ++line)
        ASSERT_EQ(allocator.allocateLine(), line);

    CapturedLog log({ 3 });
    EXPECT_EQ(allocator.allocateLine(), -1);
    EXPECT_EQ(log.lines(), (Lines { "ERROR Cannot allocate new DSP mixer line!!!" }));
}

TEST(DspMixerLine, BadReleasesAreLoggedAndChangeNothing)
{
    cDspMixerLine allocator;
    allocator.allocateLine();
    CapturedLog log({ 3 });
    // Three different refusals: 5 is a real line nobody holds, -1 is what a failed allocateLine
    // returns, and kLineCount is the first number past the end.
    allocator.releaseLine(5);
    allocator.releaseLine(-1);
    allocator.releaseLine(cDspMixerLine::kLineCount);
    EXPECT_EQ(log.lines(),
              (Lines { "ERROR Released line was never requested!!", "ERROR Released line is not allocated!!",
                       "ERROR Released line is out of range!!" }));
    EXPECT_TRUE(allocator.isLineAllocated(0));
    EXPECT_FALSE(allocator.isLineAllocated(5));
    EXPECT_EQ(allocator.allocateLine(), 1);
}

TEST(DspMixerBuffer, BlockLookUpRejectsBadNumbersWithTheOffendingValue)
{
    struct Case
    {
        int line, thread, block;
        const char* message;
    };
    const Case cases[] = {
        { -1, 0, 0, "ERROR Not allocated line number in mixer!!!" },
        { 92, 0, 0, "ERROR Invalid line number in mixer 92" },
        { 5, 4, 0, "ERROR Invalid thread number in mixer 4" },
        { 5, -1, 0, "ERROR Invalid thread number in mixer -1" },
        { 5, 0, 1, "ERROR Invalid block number in mixer 1" },
        { 5, 0, -1, "ERROR Invalid block number in mixer -1" },
    };
    auto mixer = makeMixer();
    for (const Case& c : cases)
    {
        CapturedLog log({ 3 });
        EXPECT_EQ(mixer->getThreadBlock(c.line, c.thread, c.block), nullptr) << c.message;
        EXPECT_EQ(log.lines(), (Lines { c.message }));
    }

    CapturedLog log({ 3 });
    EXPECT_EQ(mixer->getBlock(5, 1), nullptr);
    EXPECT_EQ(log.lines(), (Lines { "ERROR Invalid block number in mixer 1" }));
    // getBlock is the short way to thread zero's partial, which is also where mixLine leaves the
    // sum.
    EXPECT_EQ(mixer->getBlock(91, 0), mixer->getThreadBlock(91, 0, 0));
    EXPECT_NE(mixer->getThreadBlock(91, 3, 0), nullptr);
}

TEST(DspMixerBuffer, WritersOnOneThreadSumAndTheFirstClears)
{
    auto mixer = makeMixer();
    cBlockBuffer* block = mixer->getThreadBlock(3, 0, 0);
    // Filling through getData does not mark the block valid, so the first writer must still clear
    // it: 0 + 0.25 + 0.5 gives 0.75, while a missed clear would give 9.75.
    fillFloatBlock(block->getData(), 9.0f, kDspBlockSize); // stale samples of an earlier cycle
    writeLine(*mixer, 3, 0, 0.25f);
    writeLine(*mixer, 3, 0, 0.5f);
    ASSERT_TRUE(block->isValid());
    EXPECT_FLOAT_EQ(block->getData()[0], 0.75f);
    EXPECT_FLOAT_EQ(block->getData()[63], 0.75f);

    // Taking the block marks it empty but leaves the returned samples readable. A second take gets
    // the shared silent block, not the same samples again.
    const float* read = block->takeRead();
    EXPECT_FLOAT_EQ(read[10], 0.75f);
    EXPECT_FALSE(block->isValid());
    EXPECT_EQ(block->takeRead(), kSilentFloatBlock);
}

TEST(DspMixerBuffer, MixLineMovesALonePartialByPointerSwap)
{
    auto mixer = makeMixer();
    writeLine(*mixer, 4, 2, 0.5f);
    // Noted before the mix, because the swap gives this address to thread zero and another buffer
    // to thread 2. If both kept one buffer, the next write of thread 2 would spoil the sum.
    const float* written = mixer->getThreadBlock(4, 2, 0)->getData();

    mixer->mixLine(4);
    cBlockBuffer* sum = mixer->getBlock(4, 0);
    EXPECT_TRUE(sum->isValid());
    EXPECT_EQ(sum->getData(), written);
    EXPECT_FLOAT_EQ(sum->getData()[17], 0.5f);
    EXPECT_FALSE(mixer->getThreadBlock(4, 2, 0)->isValid());
    EXPECT_NE(mixer->getThreadBlock(4, 2, 0)->getData(), written);
}

TEST(DspMixerBuffer, MixLineAddsPartialsIntoAWrittenThreadZero)
{
    auto mixer = makeMixer();
    writeLine(*mixer, 4, 0, 0.25f);
    writeLine(*mixer, 4, 3, 0.5f);
    // Thread zero already holds 0.25, which a swap would lose, so the sum must be built in place;
    // the unchanged address shows that.
    const float* own = mixer->getBlock(4, 0)->getData();

    mixer->mixLine(4);
    EXPECT_EQ(mixer->getBlock(4, 0)->getData(), own);
    EXPECT_FLOAT_EQ(mixer->getBlock(4, 0)->getData()[0], 0.75f);
    EXPECT_FALSE(mixer->getThreadBlock(4, 3, 0)->isValid());

    // With only thread 0 written nothing changes.
    mixer->mixLine(4);
    EXPECT_FLOAT_EQ(mixer->getBlock(4, 0)->getData()[63], 0.75f);
}

TEST(DspMixerBuffer, MixLineGathersThreePartialsWhenThreadZeroIsEmpty)
{
    auto mixer = makeMixer();
    // With 1, 2 and 4, a partial that is lost or added twice gives a total other than 7.
    writeLine(*mixer, 7, 1, 1.0f);
    writeLine(*mixer, 7, 2, 2.0f);
    writeLine(*mixer, 7, 3, 4.0f);
    mixer->mixLine(7);
    EXPECT_FLOAT_EQ(mixer->getBlock(7, 0)->getData()[5], 7.0f);
    for (int thread = 1; thread < cDspMixerBuffer::kThreadCount; ++thread)
        EXPECT_FALSE(mixer->getThreadBlock(7, thread, 0)->isValid());
}

TEST(DspMixerBuffer, CopyLineMovesSamplesAndLeavesTheSourceEmpty)
{
    auto mixer = makeMixer();
    writeLine(*mixer, 2, 0, 0.5f);
    writeLine(*mixer, 8, 1, 3.0f); // stale content of the destination
    const float* sent = mixer->getBlock(2, 0)->getData();

    mixer->copyLine(2, 8);
    EXPECT_EQ(mixer->getBlock(8, 0)->getData(), sent);
    EXPECT_TRUE(mixer->getBlock(8, 0)->isValid());
    // The destination's other partials must be emptied too, or the next mixLine would add the
    // stale 3.0 to the copied samples.
    EXPECT_FALSE(mixer->getThreadBlock(8, 1, 0)->isValid());
    EXPECT_FALSE(mixer->getBlock(2, 0)->isValid());

    // Nothing written into the source: the destination reads as silence.
    mixer->copyLine(2, 8);
    EXPECT_FALSE(mixer->getBlock(8, 0)->isValid());
    EXPECT_EQ(mixer->getBlock(8, 0)->takeRead(), kSilentFloatBlock);
}

TEST(DspMixerBuffer, BadLineNumbersOfLineOperationsAreLoggedAndIgnored)
{
    auto mixer = makeMixer();
    writeLine(*mixer, 1, 0, 1.0f);
    CapturedLog log({ 3 });
    mixer->mixLine(-1);
    mixer->mixLine(92);
    mixer->copyLine(-1, 1);
    mixer->copyLine(1, 95);
    mixer->clearLine(-2);
    mixer->clearLine(92);
    EXPECT_EQ(log.lines(),
              (Lines { "ERROR Cannot mix not allocated line!!!", "ERROR Cannot mix line number 92",
                       "ERROR Cannot copy lines -1,1 !!! ", "ERROR Cannot copy lines number 1,95",
                       "ERROR Cannot clear not allocated line -2!!!", "ERROR Cannot clear line number 92" }));
    EXPECT_TRUE(mixer->getBlock(1, 0)->isValid());
}

TEST(DspMixerBuffer, ClearLineEmptiesEveryPartial)
{
    auto mixer = makeMixer();
    for (int thread = 0; thread < cDspMixerBuffer::kThreadCount; ++thread)
        writeLine(*mixer, 9, thread, 1.0f);
    mixer->clearLine(9);
    for (int thread = 0; thread < cDspMixerBuffer::kThreadCount; ++thread)
        EXPECT_FALSE(mixer->getThreadBlock(9, thread, 0)->isValid());
}

TEST(DspBusLine, StartsWithNoLinesAndCopiesByValue)
{
    cDspBusLine bus;
    for (int place = 0; place < cDspBusLine::kSize; ++place)
        EXPECT_EQ(bus[place], -1);
    bus.setLine(0, 6);
    bus.setLine(2, 5);
    bus.setLine(8, 1); // no such place
    // Taken before the clear, so a copy that shared storage with bus would read -1 everywhere.
    cDspBusLine copy = bus;
    bus.clear();
    EXPECT_EQ(copy[0], 6);
    EXPECT_EQ(copy[1], -1);
    EXPECT_EQ(copy[2], 5);
    EXPECT_EQ(copy.getLine(8), -1);
    EXPECT_EQ(bus[0], -1);
}

TEST(FloatBlock, AddAndFillTouchOnlyTheFirstNFrames)
{
    float destination[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    // The 8.0 values lie past the two frames asked for; an overrun would turn destination[2] into
    // 9.0.
    const float source[4] = { 0.5f, 0.25f, 8.0f, 8.0f };
    addFloatBlock(destination, source, 2);
    EXPECT_FLOAT_EQ(destination[0], 1.5f);
    EXPECT_FLOAT_EQ(destination[1], 1.25f);
    EXPECT_FLOAT_EQ(destination[2], 1.0f);
    fillFloatBlock(destination, -2.0f, 3);
    EXPECT_FLOAT_EQ(destination[2], -2.0f);
    EXPECT_FLOAT_EQ(destination[3], 1.0f);
}
