/*
 * Checks the bank loader against real SoundFont files found on the machine, first read directly
 * and then from a container written out of the same bytes. A small RIFF reader of the test's own
 * finds how many presets to expect, so the loader is not compared with itself. Both loads go
 * through the same checks of counts, sample bounds and links between presets, instruments and
 * sample data.
 */
#include "SfontTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

// Debian's free General MIDI banks, loaded plain and packed into the scrambled container.
namespace
{
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPresetHeaderSize = 38;
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Little-endian, as RIFF stores it; the caller must have checked that four bytes remain at the
// offset.
std::uint32_t word32(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The data size of the first chunk with this identifier, searched through the lists of a RIFF
// file: an independent count of the bank's records.
std::size_t chunkSizeIn(const Bytes& bytes, std::size_t offset, std::size_t end, const char* id)
{
    while (offset + 8 <= end)
    {
        const std::uint32_t size = word32(bytes, offset + 4);
        if (std::memcmp(&bytes[offset], id, 4) == 0)
            return size;
        const bool isList = std::memcmp(&bytes[offset], "RIFF", 4) == 0 || std::memcmp(&bytes[offset], "LIST", 4) == 0;
        if (isList)
        {
            // A list's children start after 12 bytes: identifier, size and a four-byte list type.
            // The end is cut to the parent's, so a RIFF of size 100 at offset 0 is searched from
            // 12 to 108 at most.
            const std::size_t found =
                chunkSizeIn(bytes, offset + 12, std::min<std::size_t>(end, offset + 8 + size), id);
            if (found != kNotFound)
                return found;
        }
        // Chunks are padded to even length and the size field leaves the pad out: size 5 moves on
        // by 8 + 5 + 1 = 14.
        offset += 8 + size + (size & 1);
    }
    return kNotFound;
}

void expectLoaded(const cXfont& font, int presetCount, std::size_t size)
{
    EXPECT_EQ(font.m_presetList.getCount(), presetCount);
    EXPECT_EQ(static_cast<std::size_t>(font.m_size), size);
    EXPECT_FALSE(font.m_name.empty());

    const cXSampleData& data = font.m_sampleData;
    ASSERT_GT(data.m_count, 0u);
    int zones = 0;
    for (int i = 0; i < font.m_instrumentList.getCount(); ++i)
    {
        const cXInstrument* instrument = font.m_instrumentList.get(i);
        for (int z = 0; z < instrument->m_zoneList.getCount(); ++z)
        {
            const cXSample* sample = instrument->m_zoneList.get(z)->m_sample;
            ASSERT_NE(sample, nullptr) << instrument->m_name;
            ASSERT_EQ(sample->m_sampleData, &data);
            // Every point a voice may read lies inside the sample words.
            EXPECT_LE(static_cast<std::uint64_t>(sample->m_start) + sample->m_end, data.m_count) << sample->m_name;
            // Loop points and m_end count from m_start, not from the beginning of the bank's data.
            EXPECT_LE(sample->m_loopEnd, sample->m_end) << sample->m_name;
            EXPECT_LE(sample->m_loopStart, sample->m_loopEnd) << sample->m_name;
            ++zones;
        }
    }
    // Without a zone the checks above would pass having looked at nothing.
    EXPECT_GT(zones, 0);

    // Compared by address: a preset zone must point at an instrument in this font's own list.
    std::set<const cXInstrument*> instruments;
    for (int i = 0; i < font.m_instrumentList.getCount(); ++i)
        instruments.insert(font.m_instrumentList.get(i));
    for (int p = 0; p < font.m_presetList.getCount(); ++p)
    {
        const cXPreset* preset = font.m_presetList.get(p);
        EXPECT_EQ(preset->m_font, &font);
        for (int z = 0; z < preset->m_zoneList.getCount(); ++z)
            EXPECT_EQ(instruments.count(preset->m_zoneList.get(z)->m_instrument), 1u) << preset->m_name;
    }
}

class SfontRealBank : public testing::TestWithParam<const char*>
{};

TEST_P(SfontRealBank, LoadsPlainAndPackedWithEverySampleInside)
{
    const juce::File source(GetParam());
    if (!source.existsAsFile())
        GTEST_SKIP() << GetParam() << " is not installed";

    Bytes bytes;
    {
        juce::MemoryBlock data;
        ASSERT_TRUE(source.loadFileAsData(data));
        const auto* begin = static_cast<const std::uint8_t*>(data.getData());
        bytes.assign(begin, begin + data.getSize());
    }
    const std::size_t headerBytes = chunkSizeIn(bytes, 0, bytes.size(), "phdr");
    ASSERT_NE(headerBytes, kNotFound);
    ASSERT_EQ(headerBytes % kPresetHeaderSize, 0u);
    // The last phdr record is a terminator, not a preset: 114 bytes are 3 records and 2 presets.
    const int presetCount = static_cast<int>(headerBytes / kPresetHeaderSize) - 1;

    {
        cXfont font;
        ASSERT_EQ(font.load(GetParam()), 0);
        expectLoaded(font, presetCount, bytes.size());
    }

    BankFolder folder;
    ASSERT_TRUE(ContainerWriter::write(folder.file("bank.qvs"), bytes, 2345));
    // Kept because the swap empties bytes before the last check needs the size.
    const std::size_t size = bytes.size();
    Bytes().swap(bytes); // one bank in memory at a time
    cXfont font;
    ASSERT_EQ(font.load(folder.path("bank.qvs")), 0);
    expectLoaded(font, presetCount, size);
}

INSTANTIATE_TEST_SUITE_P(Debian, SfontRealBank,
                         testing::Values("/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"),
                         [](const auto& tested) {
                             // gtest allows only letters, digits and underscores here, so the path
                             // cannot be the name. A third path would need a name of its own,
                             // because duplicates are refused.
                             return tested.index == 0 ? std::string("TimGM6mb") : std::string("FluidR3_GM");
                         });
} // namespace
