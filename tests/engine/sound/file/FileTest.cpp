/*
 * Checks cFile and its path and size helpers against real files on disk. Temporary files of known
 * length are opened by path, and the tests compare return values, positions and exact log lines.
 * Opening measures the size, reading counts whole items only, and a file too long for a signed
 * 32-bit size is refused. A stream is closed by a second open or by the destructor, and closing
 * without one does nothing.
 */
#include "cFile.h"

#include "support/ContainerWriter.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

std::string pathOf(const juce::TemporaryFile& file)
{
    return file.getFile().getFullPathName().toStdString();
}

// Gives 3, 10, 17 and so on, wrapping at 256. The step 7 is odd, so no value repeats within 256
// bytes and a read from a wrong position shows.
std::vector<std::uint8_t> counting(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}
} // namespace

TEST(File, MissingFileFailsToOpen)
{
    // A TemporaryFile only picks a free name; nothing exists on disk until bytes are written to
    // it.
    juce::TemporaryFile missing(".bin");
    cFile file;
    file.setPathName(pathOf(missing));
    CapturedLog log;
    EXPECT_EQ(file.open(), -1);
    EXPECT_EQ(log.lines(), Lines({ "ERROR Failed to open " + pathOf(missing) }));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.getSize(), 0);
    // Without a stream tell and seek answer -1, while the size and the item count of read are 0.
    EXPECT_EQ(file.tell(), -1);
    EXPECT_EQ(file.seek(0, cFileBase::kFromStart), -1);
    std::uint8_t byte = 0;
    EXPECT_EQ(file.read(&byte, 1, 1), 0u);
}

TEST(File, OpenMeasuresTheSizeAndReadsWholeItems)
{
    juce::TemporaryFile tmp(".bin");
    const std::vector<std::uint8_t> bytes = counting(10);
    ASSERT_TRUE(ContainerWriter::writeBytes(tmp.getFile(), bytes));
    const std::string path = pathOf(tmp);

    cFile file;
    file.setPathName(path);
    {
        CapturedLog log;
        ASSERT_EQ(file.open(), 0);
        EXPECT_EQ(log.lines(), Lines({ "INFO Succesfully Open file " + path, "INFO File size is: 10" }));
    }
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.getSize(), 10);
    EXPECT_EQ(file.tell(), 0);

    std::uint8_t buffer[8] = {};
    EXPECT_EQ(file.read(buffer, 3, 2), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 6),
              std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6));
    EXPECT_EQ(file.tell(), 6);
    // 4 bytes left: one whole item of 3, the rest is a partial item.
    EXPECT_EQ(file.read(buffer, 3, 2), 1u);

    // Counting from the end makes the result independent of where the partial read left the
    // position: 10 - 2 = 8, and then 8 - 5 = 3.
    EXPECT_EQ(file.seek(-2, cFileBase::kFromEnd), 0);
    EXPECT_EQ(file.tell(), 8);
    EXPECT_EQ(file.seek(-5, cFileBase::kFromCurrent), 0);
    EXPECT_EQ(file.tell(), 3);
    EXPECT_EQ(file.read(buffer, 1, 1), 1u);
    EXPECT_EQ(buffer[0], bytes[3]);
    // Origin 3 is unknown and a target before the start is out of range, so both are refused.
    EXPECT_EQ(file.seek(1, 3), -1);
    EXPECT_EQ(file.seek(-1, cFileBase::kFromStart), -1);
}

TEST(File, OpenTwiceClosesTheFirstStreamAndTheDestructorCloses)
{
    juce::TemporaryFile tmp(".bin");
    ASSERT_TRUE(ContainerWriter::writeBytes(tmp.getFile(), counting(4)));
    const std::string path = pathOf(tmp);
    // Lives outside the block below so that it also captures the line which the destructor writes
    // at the end of that block.
    CapturedLog log({ 1 });
    {
        cFile file;
        file.setPathName(path);
        ASSERT_EQ(file.open(), 0);
        ASSERT_EQ(file.open(), 0);
    }
    const Lines opened = { "INFO Succesfully Open file " + path, "INFO File size is: 4" };
    // The second open closes the first stream before it opens its own, so a close line stands
    // between the two pairs; the destructor adds the last one.
    Lines expected = opened;
    expected.push_back("INFO Close file " + path);
    expected.insert(expected.end(), opened.begin(), opened.end());
    expected.push_back("INFO Close file " + path);
    EXPECT_EQ(log.lines(), expected);
}

TEST(File, CloseWithoutOpenIsQuiet)
{
    cFile file;
    CapturedLog log;
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(file.close(), 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST(File, FilesBeyondTheSignedSizeRangeFailToOpen)
{
    juce::TemporaryFile tmp(".bin");
    const std::string path = pathOf(tmp);
    ASSERT_TRUE(ContainerWriter::writeBytes(tmp.getFile(), counting(1)));

    struct Case
    {
        std::uintmax_t size;
        bool opens;
    };
    // The largest signed 32-bit value, the first above it, and a size whose low 32 bits are only
    // 16. That last one would look small if it were cut to 32 bits before the check.
    const Case cases[] = { { 0x7FFFFFFFu, true }, { 0x80000000u, false }, { 0x100000010u, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        std::filesystem::resize_file(path, c.size); // sparse
        cFile file;
        file.setPathName(path);
        CapturedLog log({ 3 });
        if (c.opens)
        {
            EXPECT_EQ(file.open(), 0);
            EXPECT_EQ(file.getSize(), 0x7FFFFFFF);
            EXPECT_EQ(file.seek(0, cFileBase::kFromEnd), 0);
            EXPECT_EQ(file.tell(), 0x7FFFFFFF);
            EXPECT_TRUE(log.lines().empty());
        }
        else
        {
            EXPECT_EQ(file.open(), -1);
            EXPECT_EQ(file.getSize(), 0);
            EXPECT_EQ(log.lines(), Lines({ "ERROR File too large " + path }));
        }
    }
}

TEST(FilePathName, HasExtensionComparesTheLastExtensionIgnoringCase)
{
    struct Case
    {
        const char* path;
        const char* extension;
        bool expected;
    };
    // What counts is the text after the last dot, so ep.qvs.sf2 has the extension sf2. An empty
    // extension matches a name without a dot or with nothing after its last dot.
    const Case cases[] = {
        { "/data/Sound/ep.qvs", "qvs", true }, { "/data/Sound/EP.QVS", "qvs", true },
        { "/data/Sound/ep.QvS", "QVS", true }, { "/data/Sound/ep.qvs.sf2", "qvs", false },
        { "/data/Sound/ep.qv", "qvs", false }, { "/data/Sound/ep.qvsx", "qvs", false },
        { "noextension", "qvs", false },       { "noextension", "", true },
        { "trailingdot.", "", true },          { "ep.sf2", "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cFilePathName(c.path).hasExtension(c.extension), c.expected) << c.path << " / " << c.extension;
}

TEST(FileStat, SizeIsTheLow32BitsAndZeroWhenMissing)
{
    juce::TemporaryFile tmp(".bin");
    const std::string path = pathOf(tmp);
    EXPECT_EQ(cFileStat(path).getSize(), 0u);

    ASSERT_TRUE(ContainerWriter::writeBytes(tmp.getFile(), counting(123)));
    EXPECT_EQ(cFileStat(path).getSize(), 123u);

    // Dropping the bits above the low 32 leaves 5 of 0x100000005.
    std::filesystem::resize_file(path, 0x100000005u); // sparse
    EXPECT_EQ(cFileStat(path).getSize(), 5u);
}
