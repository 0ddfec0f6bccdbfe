/*
 * Checks cRiffFile, which walks the chunks of a RIFF file and reports them to a delegate. The
 * helpers build files as byte vectors, walk() writes them to disk, plain or as a container, and
 * TraceDelegate turns the callbacks into lines of text for comparison. In a sound file the order
 * is begin, then the chunks, with enter and leave around the children of a list, then end. The
 * delegate steers the walk: false from onChunk stops it, and the answer of onError decides whether
 * it goes on after a fault. A stopped walk makes load return -1.
 */
#include "cRiffFile.h"

#include "cFileX.h"
#include "support/ContainerWriter.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Writes the lowest byte first, as RIFF sizes are stored: 76 becomes 4C 00 00 00.
void putWord(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Copies exactly four characters and no terminator, so id must have at least four.
void putId(Bytes& bytes, const char* id)
{
    bytes.insert(bytes.end(), id, id + 4);
}

// A chunk with its header, data and pad byte.
Bytes chunk(const char* id, const Bytes& data)
{
    Bytes bytes;
    putId(bytes, id);
    putWord(bytes, static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The pad byte is not part of the size field: three bytes of data store size 3 but take 12
    // bytes in the file, with the header and the pad.
    if (data.size() % 2 != 0)
        bytes.push_back(0);
    return bytes;
}

// A header with any size field, followed by nothing.
Bytes header(const char* id, std::uint32_t size)
{
    Bytes bytes;
    putId(bytes, id);
    putWord(bytes, size);
    return bytes;
}

// The type counts as the first four bytes of the data, so a list without children has size 4 and
// takes 12 bytes.
Bytes list(const char* id, const char* type, const std::vector<Bytes>& children)
{
    Bytes data;
    putId(data, type);
    for (const Bytes& child : children)
        data.insert(data.end(), child.begin(), child.end());
    return chunk(id, data);
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The lowest byte of an id is its first character in the file, so this gives back the text that
// putId wrote.
std::string idText(std::uint32_t id)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>(id >> (8 * i));
    return text;
}

// Records the walk as text and answers the walker as configured.
class TraceDelegate : public cRiffFileDelegate
{
public:
    // The answer of onError: true lets the walk go on after a fault, false ends it.
    bool m_continueOnError = false;
    std::string m_stopAtChunk; // onChunk answers false for this id
    std::vector<std::string> m_trace;
    std::vector<std::uint32_t> m_positions; // of every chunk reported by onChunk
    std::size_t m_maxDepth = 0;

    void onBegin() override { m_trace.push_back("begin"); }
    void onEnd() override { m_trace.push_back("end"); }
    // The stack holds the lists around this one but not the list itself, so an outermost list is
    // traced with d0. Leaving a list shows the same depth as entering it.
    void onEnterList(const cRiffChunk& chunk, const cRiffChunkStack& stack) override
    {
        m_trace.push_back("enter " + idText(chunk.m_listType) + " d" + std::to_string(stack.size()));
    }
    void onLeaveList(const cRiffChunk& chunk, const cRiffChunkStack& stack) override
    {
        m_trace.push_back("leave " + idText(chunk.m_listType) + " d" + std::to_string(stack.size()));
    }
    // The traced position is where the data begins, 8 bytes after the chunk's header; for a list
    // that is where its type stands. The outer lists follow from the outermost inwards.
    bool onChunk(const cRiffChunk& chunk, const cRiffChunkStack& stack) override
    {
        std::string line = "chunk " + idText(chunk.m_id);
        if (chunk.isList())
            line += "(" + idText(chunk.m_listType) + ")";
        line += " " + std::to_string(chunk.m_size) + " @" + std::to_string(chunk.m_position);
        for (const cRiffChunk& outer : stack)
            line += " /" + idText(outer.m_listType);
        m_trace.push_back(line);
        m_positions.push_back(chunk.m_position);
        m_maxDepth = std::max(m_maxDepth, stack.size());
        // Only plain chunks of up to 16 bytes are read. The walker has to find the next chunk
        // whether or not the data was read here.
        if (chunk.m_size <= sizeof(m_lastData) && !chunk.isList())
        {
            // The filler lets a test see which bytes readData wrote and which it left alone.
            std::memset(m_lastData, 0xAA, sizeof(m_lastData));
            chunk.readData(m_lastData, sizeof(m_lastData));
        }
        // A runaway walk stops here instead of hanging the test.
        return idText(chunk.m_id) != m_stopAtChunk && m_trace.size() < kTraceLimit;
    }
    bool onError() override
    {
        m_trace.push_back("error");
        return m_continueOnError && m_trace.size() < kTraceLimit;
    }

    static constexpr std::size_t kTraceLimit = 100000;
    std::uint8_t m_lastData[16] = {};
};

// Each walk call overwrites the one temporary file. Its name ends in .sf2 for containers too,
// since the phase and not the extension chooses between cFile and cFileX.
class RiffFileTest : public testing::Test
{
protected:
    // Writes bytes, packed into a container when a phase is given, and walks them.
    int walk(const Bytes& bytes, TraceDelegate& delegate, std::optional<std::uint32_t> phase = std::nullopt)
    {
        EXPECT_TRUE(phase ? ContainerWriter::write(m_tmp.getFile(), bytes, *phase)
                          : ContainerWriter::writeBytes(m_tmp.getFile(), bytes));
        std::unique_ptr<cFile> file = phase ? std::make_unique<cFileX>() : std::make_unique<cFile>();
        file->setPathName(path());
        int result = 0;
        {
            // The walker gets a block of its own because it closes the file when destroyed at the
            // latest: the check below must come after that, and the file object must outlive it.
            cRiffFile riff;
            riff.setDelegate(&delegate);
            result = riff.load(file.get());
        }
        EXPECT_FALSE(file->isOpen()); // closed on every path
        return result;
    }

    std::string path() const { return m_tmp.getFile().getFullPathName().toStdString(); }

    juce::TemporaryFile m_tmp { ".sf2" };
};

// A SoundFont-shaped file: two levels of lists, an odd chunk, an empty list.
Bytes soundFontShape()
{
    // The sizes add up from the inside: INFO is 4 + 12 + 12 = 28, sdta 4 + 12 = 16 and pdta 4.
    // With the 8-byte header of each list, RIFF comes to 4 + 36 + 24 + 12 = 76.
    return list("RIFF", "sfbk",
                { list("LIST", "INFO", { chunk("ifil", { 2, 0, 4, 0 }), chunk("INAM", { 'a', 'b', 0 }) }),
                  list("LIST", "sdta", { chunk("smpl", { 1, 2, 3, 4 }) }), list("LIST", "pdta", {}) });
}
} // namespace

TEST_F(RiffFileTest, EmptyFileWalksNothing)
{
    TraceDelegate delegate;
    // A file without bytes is no fault: load succeeds and begin and end are still called.
    EXPECT_EQ(walk({}, delegate), 0);
    EXPECT_EQ(delegate.m_trace, Lines({ "begin", "end" }));
}

TEST_F(RiffFileTest, TracesNestedListsOddChunksAndEmptyLists)
{
    TraceDelegate delegate;
    CapturedLog log;
    EXPECT_EQ(walk(soundFontShape(), delegate), 0);
    // The data of INAM ends at 47 and its pad byte at 48, so the next header starts at 48 and the
    // data of sdta at 56. Without the skip over the pad, each later position would be off by one.
    const Lines expected = {
        "begin",
        "chunk RIFF(sfbk) 76 @8",
        "enter sfbk d0",
        "chunk LIST(INFO) 28 @20 /sfbk",
        "enter INFO d1",
        "chunk ifil 4 @32 /sfbk /INFO",
        "chunk INAM 3 @44 /sfbk /INFO", // odd: one pad byte follows
        "leave INFO d1",
        "chunk LIST(sdta) 16 @56 /sfbk",
        "enter sdta d1",
        "chunk smpl 4 @68 /sfbk /sdta",
        "leave sdta d1",
        "chunk LIST(pdta) 4 @80 /sfbk",
        "enter pdta d1",
        "leave pdta d1",
        "leave sfbk d0",
        "end",
    };
    EXPECT_EQ(delegate.m_trace, expected);
    const Lines lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "INFO Succesfully Load file " + path());
}

TEST_F(RiffFileTest, ReadDataReadsAtMostTheChunkSize)
{
    TraceDelegate delegate;
    ASSERT_EQ(walk(chunk("data", { 9, 8, 7 }), delegate), 0);
    // 16 bytes asked, 3 read; the rest of the buffer is untouched.
    EXPECT_EQ(Bytes(delegate.m_lastData, delegate.m_lastData + 5), Bytes({ 9, 8, 7, 0xAA, 0xAA }));

    ASSERT_TRUE(ContainerWriter::writeBytes(m_tmp.getFile(), chunk("data", { 9, 8, 7 })));
    cFile file;
    file.setPathName(path());
    ASSERT_EQ(file.open(), 0);
    // Uses a chunk without the walker: readHeader takes the position of the header in the file,
    // and readData then continues with the data. Here fewer bytes are asked for than the chunk
    // has, and 0x55 must survive behind them.
    cRiffChunk header;
    ASSERT_EQ(header.readHeader(&file, 0), 0);
    std::uint8_t two[3] = { 0, 0, 0x55 };
    EXPECT_EQ(header.readData(two, 2), 0);
    EXPECT_EQ(Bytes(two, two + 3), Bytes({ 9, 8, 0x55 }));
}

TEST_F(RiffFileTest, FaultsAreReportedAndStopTheWalkWhenTheDelegateSaysSo)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        Lines errorLog; // with a delegate that stops on errors
        Lines traceWhenContinuing;
    };
    // In the first case the data would end at 8 + 5 = 13 in a file of 12 bytes. In the second the
    // list ends at 8 + 12 = 20, but the data of abcd runs from 20 to 24; that is still inside the
    // file, so no size error is logged. In the third, 3 bytes are too few for an id, and in the
    // fourth a list of 2 bytes has no room for its type.
    const Case cases[] = {
        { "size one byte past the end",
          header("data", 5) + Bytes({ 1, 2, 3, 4 }),
          { "ERROR Invalid chunk size. Out of file size." },
          { "begin", "error", "error", "error", "end" } },
        { "sub-chunks overrun their list",
          header("LIST", 12) + Bytes({ 'I', 'N', 'F', 'O' }) + chunk("abcd", { 1, 2, 3, 4 }),
          {},
          { "begin", "chunk LIST(INFO) 12 @8", "enter INFO d0", "chunk abcd 4 @20 /INFO", "error", "error",
            "leave INFO d0", "error", "error", "error", "end" } },
        { "trailing bytes after the last chunk",
          chunk("abcd", { 1, 2 }) + Bytes({ 0, 0, 0 }),
          { "ERROR Failed to fread (ID)" },
          { "begin", "chunk abcd 2 @8", "error", "error", "error", "end" } },
        { "list too short for its type",
          header("LIST", 2) + Bytes({ 'a', 'b' }),
          { "ERROR Failed to fread (Sub ID)" },
          { "begin", "error", "enter NONE d0", "error", "leave NONE d0", "end" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            TraceDelegate stopping;
            CapturedLog log({ 3 });
            EXPECT_EQ(walk(c.bytes, stopping), -1);
            Lines expected = c.errorLog;
            // Whatever the cause, load adds this line of its own after it; for the overrun list it
            // is the only one.
            expected.push_back("ERROR failed to load file " + path());
            EXPECT_EQ(log.lines(), expected);
            // A stopped walk ends right at the fault, with neither a leave for the open list nor
            // an end.
            EXPECT_EQ(stopping.m_trace.back(), "error");
        }
        TraceDelegate continuing;
        continuing.m_continueOnError = true;
        // When the delegate goes on, load answers 0 in spite of the faults, each list entered is
        // left again, and end is called.
        EXPECT_EQ(walk(c.bytes, continuing), 0);
        EXPECT_EQ(continuing.m_trace, c.traceWhenContinuing);
    }
}

TEST_F(RiffFileTest, OnChunkFalseStopsTheWalk)
{
    TraceDelegate delegate;
    delegate.m_stopAtChunk = "smpl";
    CapturedLog log({ 3 });
    EXPECT_EQ(walk(soundFontShape(), delegate), -1);
    // A refusal by onChunk is not a fault, so no error callback follows and the refused chunk is
    // the last thing traced.
    EXPECT_EQ(delegate.m_trace.back(), "chunk smpl 4 @68 /sfbk /sdta");
    EXPECT_EQ(log.lines(), Lines({ "ERROR failed to load file " + path() }));
}

TEST_F(RiffFileTest, MissingDelegateFileOrPath)
{
    cFile file; // outlives the walker, which closes it when destroyed
    cRiffFile riff;
    {
        CapturedLog log({ 3 });
        // The file has no path yet either, but the missing delegate is reported first and opening
        // is not tried.
        EXPECT_EQ(riff.load(&file), -1);
        EXPECT_EQ(log.lines(), Lines({ "ERROR Delegate is not set" }));
    }
    TraceDelegate delegate;
    riff.setDelegate(&delegate);
    {
        CapturedLog log({ 3 });
        EXPECT_EQ(riff.load(nullptr), -1);
        EXPECT_EQ(log.lines(), Lines({ "ERROR File is not set" }));
    }
    file.setPathName(path() + ".missing");
    CapturedLog log({ 3 });
    EXPECT_EQ(riff.load(&file), -1);
    // The first line comes from cFile and the second from the walker; they differ only in the
    // capital letter.
    EXPECT_EQ(log.lines(),
              Lines({ "ERROR Failed to open " + path() + ".missing", "ERROR failed to open " + path() + ".missing" }));
    // The delegate hears nothing, not even begin, until the file is open.
    EXPECT_TRUE(delegate.m_trace.empty());
}

TEST_F(RiffFileTest, HostileSizesNeverLoopJumpBackOrReadHuge)
{
    // The sizes lie around the signed limit and just below 2^32. In 32-bit sums the large ones
    // lead backwards: data at 8 with size 0xFFFFFFF8 would end at 0, where the same chunk would be
    // met again.
    const std::uint32_t sizes[] = { 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFF0u,
                                    0xFFFFFFF4u, 0xFFFFFFF8u, 0xFFFFFFFCu, 0xFFFFFFFFu };
    for (std::uint32_t size : sizes)
    {
        // The hostile size on a plain chunk, on a list, on a chunk inside a list and after a chunk.
        const std::vector<Bytes> files = {
            header("data", size) + Bytes(32, 0),
            header("LIST", size) + Bytes({ 'I', 'N', 'F', 'O' }) + Bytes(32, 0),
            list("RIFF", "sfbk", { header("smpl", size) + Bytes(16, 0) }),
            list("RIFF", "sfbk", { chunk("ifil", { 1, 2, 3, 4 }), header("LIST", size) + Bytes(16, 0) }),
        };
        for (std::size_t f = 0; f < files.size(); ++f)
        {
            for (bool continueOnError : { false, true })
            {
                SCOPED_TRACE(testing::Message()
                             << std::hex << size << " file " << f << " continue " << continueOnError);
                TraceDelegate delegate;
                delegate.m_continueOnError = continueOnError;
                CapturedLog log({ 3 });
                const int result = walk(files[f], delegate);
                const Lines lines = log.lines();
                EXPECT_EQ(result, continueOnError ? 0 : -1);
                // A short trace shows that the walk gives up soon after the fault even when told
                // to go on, and the rising positions below show that no chunk is reported twice.
                EXPECT_LT(delegate.m_trace.size(), 30u);
                for (std::size_t i = 1; i < delegate.m_positions.size(); ++i)
                    EXPECT_GT(delegate.m_positions[i], delegate.m_positions[i - 1]);
                EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR Invalid chunk size. Out of file size."),
                          lines.end());
            }
        }
    }
}

TEST_F(RiffFileTest, DeepNestingIsRefusedBeyondTheDepthLimit)
{
    // 10,000 lists, each the only content of the one outside it.
    constexpr std::uint32_t kLevels = 10000;
    Bytes bytes;
    for (std::uint32_t level = 0; level < kLevels; ++level)
    {
        putId(bytes, level == 0 ? "RIFF" : "LIST");
        // The innermost list holds only its type, size 4, and each level outside it adds 12 bytes.
        // The outermost size is 4 + 12 * 9999 = 119992, which with its header makes the 120000
        // bytes of the file.
        putWord(bytes, 4 + 12 * (kLevels - 1 - level));
        putId(bytes, "nest");
    }
    for (bool continueOnError : { false, true })
    {
        SCOPED_TRACE(continueOnError);
        TraceDelegate delegate;
        delegate.m_continueOnError = continueOnError;
        CapturedLog log({ 3 });
        EXPECT_EQ(walk(bytes, delegate), continueOnError ? 0 : -1);
        const Lines lines = log.lines();
        // Refusing a list also passes over its contents, so a delegate that goes on gets the
        // message once and not for each deeper level.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR List nesting too deep"), 1);
        // The refused list is still reported by onChunk, with the stack full, but it is not
        // entered. The deepest stack and the number of lists entered are therefore both equal to
        // the limit.
        EXPECT_EQ(delegate.m_maxDepth, cRiffFile::kMaxListDepth);
        const auto entered = std::count_if(delegate.m_trace.begin(), delegate.m_trace.end(),
                                           [](const std::string& line) { return line.rfind("enter", 0) == 0; });
        EXPECT_EQ(entered, static_cast<long>(cRiffFile::kMaxListDepth));
        // Checked only for a walk that goes on, since a stopped one ends inside the lists it has
        // entered.
        if (continueOnError)
        {
            const auto left = std::count_if(delegate.m_trace.begin(), delegate.m_trace.end(),
                                            [](const std::string& line) { return line.rfind("leave", 0) == 0; });
            EXPECT_EQ(left, entered);
            EXPECT_EQ(delegate.m_trace.back(), "end");
        }
    }
}

TEST_F(RiffFileTest, ContainerWalksLikeThePlainFile)
{
    TraceDelegate plain;
    ASSERT_EQ(walk(soundFontShape(), plain), 0);

    TraceDelegate scrambled;
    ASSERT_EQ(walk(soundFontShape(), scrambled, 1234), 0);
    // The traces hold sizes and positions, so being equal also shows that the container's header
    // does not shift what the walker sees.
    EXPECT_EQ(scrambled.m_trace, plain.m_trace);
}

TEST_F(RiffFileTest, InstalledBankWalksPlainAndPacked)
{
    const juce::File bank("/usr/share/sounds/sf2/TimGM6mb.sf2");
    // The bank belongs to the system and not to the tests, so its absence skips the test and does
    // not fail it.
    if (!bank.existsAsFile())
        GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    juce::MemoryBlock data;
    ASSERT_TRUE(bank.loadFileAsData(data));
    const auto* begin = static_cast<const std::uint8_t*>(data.getData());
    const Bytes plainBytes(begin, begin + data.getSize());

    TraceDelegate plain;
    ASSERT_EQ(walk(plainBytes, plain), 0);
    EXPECT_EQ(plain.m_maxDepth, 2u); // RIFF sfbk, then its three lists
    EXPECT_EQ(std::count(plain.m_trace.begin(), plain.m_trace.end(), "error"), 0);

    TraceDelegate packed;
    // Phase 4000 lies 96 bytes before the end of the scramble table, so the table wraps early in
    // the first chunks and again throughout the file.
    ASSERT_EQ(walk(plainBytes, packed, 4000), 0);
    EXPECT_EQ(packed.m_trace, plain.m_trace);
}
