/*
 * Checks cFileX, which reads a container made of a header and a payload XORed with a repeating
 * table of 4096 bytes. ContainerWriter builds the stored bytes, OpenContainer puts them on disk,
 * and the tests compare what read, seek and tell give with the plain bytes. A caller sees the
 * payload alone: position 0 is its first byte, whatever gap lies before it or bytes follow it. The
 * phase in the header sets where in the table the payload starts. A header that fails a check
 * makes open return -1 with one error line.
 */
#include "cFileX.h"

#include "support/ContainerWriter.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// A linear congruential generator that wraps at 32 bits, so a seed gives the same bytes on each
// run. The byte is taken from bits 23 to 30, because the lowest bits of such a generator repeat
// after very short periods.
Bytes pseudoRandom(std::size_t n, std::uint32_t seed)
{
    Bytes bytes(n);
    for (auto& b : bytes)
    {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 23);
    }
    return bytes;
}

// A container on disk, open as cFileX.
class OpenContainer
{
public:
    // Only writes the file and sets the path. The test calls open itself, so that it can also
    // check a failure and its log.
    explicit OpenContainer(const Bytes& fileBytes) : m_tmp(".qvs")
    {
        EXPECT_TRUE(ContainerWriter::writeBytes(m_tmp.getFile(), fileBytes));
        m_file.setPathName(m_tmp.getFile().getFullPathName().toStdString());
    }

    cFileX& file() { return m_file; }

private:
    // Must stay declared before m_file: members are destroyed in reverse order, so the cFileX goes
    // first and the file on disk is deleted after it.
    juce::TemporaryFile m_tmp;
    cFileX m_file;
};

// Reads each piece as one item of n bytes, so a short read answers 0 and not a part. The piece
// size must be above 0; the last piece is cut to what is left, so 13522 bytes by 5000 are read as
// 5000, 5000 and 3522.
Bytes readInPieces(cFileX& file, std::size_t total, std::size_t piece)
{
    Bytes result(total);
    std::size_t done = 0;
    while (done < total)
    {
        const std::size_t n = std::min(piece, total - done);
        EXPECT_EQ(file.read(result.data() + done, n, 1), 1u) << "at " << done;
        done += n;
        EXPECT_EQ(file.tell(), static_cast<std::int32_t>(done));
    }
    return result;
}
} // namespace

TEST(FileX, PayloadReadsTheSameWholeAndInPiecesForEveryPhase)
{
    // Three table wraps and a tail, so pieces straddle every 4096 boundary.
    const Bytes plain = pseudoRandom(3 * 4096 + 1234, 17);
    // The last phase makes phase plus position pass 2^32 after 3805 bytes. As 4096 divides 2^32,
    // the low 12 bits stay right across that wrap and the bytes must come out unbroken.
    const std::uint32_t phases[] = { 0, 1, 2048, 4095, 0xFFFFF123u };
    // 4096 meets the table's end at the same place in each piece, 4095 at a place that moves, and
    // 5000 covers more than a whole table in one read.
    const std::size_t pieces[] = { 1, 7, 4095, 4096, 5000 };
    for (std::uint32_t phase : phases)
    {
        SCOPED_TRACE(phase);
        OpenContainer container(ContainerWriter::build(plain, phase));
        cFileX& file = container.file();
        ASSERT_EQ(file.open(), 0);
        EXPECT_EQ(file.getSize(), static_cast<std::int32_t>(plain.size()));
        EXPECT_EQ(file.tell(), 0);

        Bytes whole(plain.size());
        ASSERT_EQ(file.read(whole.data(), whole.size(), 1), 1u);
        EXPECT_EQ(whole, plain);

        for (std::size_t piece : pieces)
        {
            SCOPED_TRACE(piece);
            // Needed because the read before left the position at the end of the payload.
            ASSERT_EQ(file.seek(0, cFileBase::kFromStart), 0);
            EXPECT_EQ(readInPieces(file, plain.size(), piece), plain);
        }
    }
}

TEST(FileX, StoredBytesAreScrambledWithATableOf4096)
{
    const Bytes zeros(3 * 4096, 0);
    const Bytes stored = ContainerWriter::build(zeros, 0);
    const Bytes payload(stored.begin() + cFileXHeader::kSize, stored.end());
    // Zeros store the table itself: it repeats every 4096 bytes and nowhere sooner.
    EXPECT_TRUE(std::equal(payload.begin(), payload.begin() + 4096, payload.begin() + 4096));
    EXPECT_EQ(std::set<std::uint8_t>(payload.begin(), payload.begin() + 4096).size(), 256u);
    // The doubling tries 1 to 2048. These are all the divisors of 4096 below itself, so a table
    // made of equal shorter parts would match at one of them.
    for (std::size_t period = 1; period < 4096; period *= 2)
        EXPECT_FALSE(std::equal(payload.begin(), payload.begin() + 4096 - static_cast<std::ptrdiff_t>(period),
                                payload.begin() + static_cast<std::ptrdiff_t>(period)))
            << period;

    // The phase shifts the start point in the table; only its low 12 bits count.
    const Bytes shifted = ContainerWriter::build(zeros, 100);
    // Starts at table position 100 and runs for 4000 bytes, so the last four lie past the first
    // wrap.
    EXPECT_TRUE(std::equal(shifted.begin() + 32, shifted.begin() + 32 + 4000, payload.begin() + 100));
    // The low 12 bits of 0x7000064 are 0x064, which is 100, so the result must equal the one for
    // phase 100.
    const Bytes high = ContainerWriter::build(zeros, 0x7000064u);
    EXPECT_TRUE(std::equal(high.begin() + 32, high.end(), shifted.begin() + 32));
}

TEST(FileX, SeekFromStartThenReadOneByte)
{
    const Bytes plain = pseudoRandom(500, 3);
    // Chosen so that the tested byte lies past the table's end: 100 + 4050 = 4150, which is table
    // position 54.
    const std::uint32_t phase = 4050;
    const Bytes stored = ContainerWriter::build(plain, phase);
    OpenContainer container(stored);
    cFileX& file = container.file();
    ASSERT_EQ(file.open(), 0);
    ASSERT_EQ(file.seek(100, cFileBase::kFromStart), 0);
    std::uint8_t byte = 0;
    ASSERT_EQ(file.read(&byte, 1, 1), 1u);
    EXPECT_EQ(byte, plain[100]);

    // Stored byte = plain byte ^ table[(100 + phase) mod 4096].
    std::uint8_t expected = plain[100];
    // The third argument is the position in the table, before the wrap. XOR undoes itself, so the
    // same call scrambles a plain byte or restores a stored one.
    cFileX::scramble(&expected, 1, 100 + phase);
    EXPECT_EQ(stored[32 + 100], expected);
    // A table byte of 0 at this place would leave the byte unchanged, and the check above would
    // then pass without any scrambling.
    EXPECT_NE(stored[32 + 100] ^ plain[100], 0);
}

TEST(FileX, SeekIsPayloadRelativeForEveryOrigin)
{
    const Bytes plain = pseudoRandom(300, 9);
    cFileXHeader header;
    header.m_payloadOffset = 40; // a gap after the header
    header.m_payloadSize = static_cast<std::uint32_t>(plain.size());
    header.m_phase = 77;
    Bytes stored = ContainerWriter::build(header, plain);
    stored.insert(stored.end(), 64, 0xEE); // trailing bytes past the payload
    OpenContainer container(stored);
    cFileX& file = container.file();
    ASSERT_EQ(file.open(), 0);
    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(file.getSize(), 300);

    // Each call also moves the position on by one, which the relative seeks count in: after byte
    // 100 it is 101, so a seek of 9 gives 110. EXPECT is used because the ASSERT macros of gtest
    // return without a value and cannot stand in a lambda that returns one.
    auto byteAt = [&file]() {
        std::uint8_t byte = 0;
        EXPECT_EQ(file.read(&byte, 1, 1), 1u);
        return byte;
    };
    ASSERT_EQ(file.seek(100, cFileBase::kFromStart), 0);
    EXPECT_EQ(byteAt(), plain[100]);
    ASSERT_EQ(file.seek(9, cFileBase::kFromCurrent), 0);
    EXPECT_EQ(file.tell(), 110);
    EXPECT_EQ(byteAt(), plain[110]);
    ASSERT_EQ(file.seek(-10, cFileBase::kFromCurrent), 0);
    EXPECT_EQ(byteAt(), plain[101]);
    // The end is that of the payload, so -1 gives 299 although the file itself goes on for 64 more
    // bytes.
    ASSERT_EQ(file.seek(-1, cFileBase::kFromEnd), 0);
    EXPECT_EQ(file.tell(), 299);
    EXPECT_EQ(byteAt(), plain[299]);
    ASSERT_EQ(file.seek(-300, cFileBase::kFromEnd), 0);
    EXPECT_EQ(byteAt(), plain[0]);

    // Nothing before the payload, no unknown origin.
    EXPECT_EQ(file.seek(-1, cFileBase::kFromStart), -1);
    EXPECT_EQ(file.seek(-301, cFileBase::kFromEnd), -1);
    EXPECT_EQ(file.seek(-2, cFileBase::kFromCurrent), -1);
    EXPECT_EQ(file.seek(0, 3), -1);
    // The refused seeks left the position alone: it is still one past the byte read at 0.
    EXPECT_EQ(file.tell(), 1);
}

TEST(FileX, BrokenHeadersFailWithTheFirstFaultInCheckOrder)
{
    // Case i breaks its own field and every field checked after it.
    const Bytes plain = pseudoRandom(64, 5);
    // The lower from is, the more fields are wrong. As open must log a single line, its text shows
    // which of the wrong fields was checked first.
    auto broken = [&plain](int from) {
        cFileXHeader header;
        header.m_payloadSize = static_cast<std::uint32_t>(plain.size());
        if (from <= 1)
            header.m_magic = fourCC("QVSG");
        if (from <= 2)
            header.m_version = fourCC("1.01");
        if (from <= 3)
            header.m_headerSize = 33;
        if (from <= 4)
            header.m_sectionCount = 2;
        if (from <= 5)
            header.m_sectionTag = fourCC("XCPY");
        if (from <= 6)
            header.m_payloadSize += 1;
        return ContainerWriter::build(header, plain);
    };
    const char* texts[] = { "Cannot read header!!!",      "Unsupported File!!!",     "Unsupported Version of File!!!",
                            "Wrong hedare size!!!",       "Wrong section number!!!", "Unsupported section TAG!!!",
                            "Payload out of file size!!!" };
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(texts[i]);
        // Case 0 has no field of its own: it takes the header with the most faults and cuts the
        // file to one byte less than a header, so the failed read must be reported before a field
        // is looked at.
        Bytes stored = broken(i == 0 ? 1 : i);
        if (i == 0)
            stored.resize(cFileXHeader::kSize - 1);
        OpenContainer container(stored);
        CapturedLog log({ 3 });
        EXPECT_EQ(container.file().open(), -1);
        EXPECT_EQ(log.lines(), Lines({ std::string("ERROR ") + texts[i] }));
        EXPECT_EQ(container.file().getSize(), 0);
        EXPECT_EQ(container.file().close(), 0);
    }
}

TEST(FileX, PayloadMustLieInsideTheFile)
{
    const Bytes plain = pseudoRandom(64, 8);
    struct Case
    {
        std::uint32_t offset;
        std::uint32_t size;
        bool opens;
    };
    // The stored file is 32 + 64 bytes whatever the header says.
    const Case cases[] = {
        { 32, 64, true },
        { 32, 0, true },
        { 96, 0, true },
        { 32, 65, false },
        { 97, 0, false },
        { 0xFFFFFFF0u, 0x20, false },
        { 32, 0xFFFFFFE0u, false },
        { 0x80000000u, 0x80000000u, false },
    };
    // The range check must not wrap at 32 bits: 0xFFFFFFF0 + 0x20 would come to 16 and 0x80000000
    // twice to 0, and both would seem to fit in 96 bytes. An empty payload may start right at the
    // end of the file, at 96, but not at 97.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.size);
        cFileXHeader header;
        header.m_payloadSize = c.size;
        Bytes stored = ContainerWriter::build(header, plain);
        // Set only after build, because build places the payload by the offset. Encoding the
        // header again over the first bytes changes what it says and leaves the length of the file
        // alone.
        header.m_payloadOffset = c.offset;
        header.encode(stored.data());
        OpenContainer container(stored);
        CapturedLog log({ 3 });
        EXPECT_EQ(container.file().open(), c.opens ? 0 : -1);
        EXPECT_EQ(log.lines().empty(), c.opens);
        if (c.opens)
        {
            EXPECT_EQ(container.file().getSize(), static_cast<std::int32_t>(c.size));
        }
    }
}

TEST(FileX, MissingFileAndShortReads)
{
    {
        juce::TemporaryFile missing(".qvs");
        cFileX file;
        file.setPathName(missing.getFile().getFullPathName().toStdString());
        CapturedLog log({ 3 });
        EXPECT_EQ(file.open(), -1);
        EXPECT_EQ(log.lines(), Lines({ "ERROR Failed to open " + file.getPathName() }));
    }

    const Bytes plain = pseudoRandom(10, 1);
    OpenContainer container(ContainerWriter::build(plain, 9));
    cFileX& file = container.file();
    ASSERT_EQ(file.open(), 0);
    std::uint8_t buffer[8] = {};
    ASSERT_EQ(file.seek(4, cFileBase::kFromStart), 0);
    EXPECT_EQ(file.read(buffer, 4, 2), 1u); // 6 bytes left: one whole item
    EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(plain.begin() + 4, plain.begin() + 8));
    // The read before also used up the two bytes of the partial item, so nothing is left for this
    // one.
    EXPECT_EQ(file.read(buffer, 1, 1), 0u);
}
