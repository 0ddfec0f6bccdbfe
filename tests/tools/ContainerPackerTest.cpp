/*
 * Checks the container packer from both ends: the bytes it produces are compared with those of the
 * test-side ContainerWriter, and packed files are opened again through cFileX and cSoundInfo. The
 * fixture gives each test a folder of its own, while run() drives the command line in-process and
 * keeps its output and errors in two string streams. Exit status 0 stands for a packed file or
 * printed help, 1 for input that cannot be read and 2 for a bad command line. The test on the real
 * bank skips itself when that bank is not installed.
 */
#include "ContainerPacker.h"

#include "cFileX.h"
#include "cSoundInfo.h"
#include "support/CapturedLog.h"
#include "support/ContainerWriter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// The seed is fixed, so the same n gives the same bytes in every run and a failure can be
// repeated. Each byte comes from bits 16 to 23 of the state, because the low bits of such a
// generator repeat after very short periods. The first state is 3554416254, which gives the byte
// 220.
Bytes pseudoRandom(std::size_t n)
{
    Bytes bytes(n);
    std::uint32_t seed = 12345;
    for (auto& b : bytes)
    {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

// The payload as cFileX reads it back, or nothing when the container does not open.
Bytes readBack(const juce::File& file, cFileXHeader* header = nullptr)
{
    // The header is decoded from the raw file before cFileX opens it, so the caller gets its
    // fields even when opening fails. A file shorter than a header leaves the caller's object as
    // it was.
    if (header != nullptr)
    {
        juce::MemoryBlock raw;
        EXPECT_TRUE(file.loadFileAsData(raw));
        if (raw.getSize() >= cFileXHeader::kSize)
            header->decode(static_cast<const std::uint8_t*>(raw.getData()));
    }
    cFileX container;
    container.setPathName(file.getFullPathName().toStdString());
    // A failed open and an empty payload both come back as an empty vector. A test that must tell
    // them apart has to open the container itself.
    if (container.open() != 0)
        return {};
    Bytes bytes(static_cast<std::size_t>(container.getSize()));
    // data() of an empty vector may be null, so no read is made for an empty payload. The read
    // asks for one element as large as the whole payload, hence the expected result of 1 rather
    // than a byte count.
    if (!bytes.empty())
    {
        EXPECT_EQ(container.read(bytes.data(), bytes.size(), 1), 1u);
    }
    return bytes;
}

class ContainerPackerTest : public testing::Test
{
protected:
    // TemporaryFile only picks an unused name, so the folder has to be created here.
    void SetUp() override { ASSERT_TRUE(m_folder.getFile().createDirectory().wasOk()); }
    // The contents must be deleted too: the destructor of TemporaryFile does not remove a folder
    // that still holds files.
    void TearDown() override { m_folder.getFile().deleteRecursively(); }

    juce::File fileNamed(const char* name) const { return m_folder.getFile().getChildFile(name); }
    std::string pathOf(const char* name) const { return fileNamed(name).getFullPathName().toStdString(); }

    int run(const std::vector<std::string>& arguments)
    {
        // Both streams are emptied first, so assertions after a call see the text of that call
        // alone.
        m_out.str("");
        m_err.str("");
        return ContainerPacker::run(arguments, m_out, m_err);
    }

    juce::TemporaryFile m_folder;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

const char* const kSoundList = R"(<?xml version="1.0" encoding="UTF-8"?>
<soundinfo version="1.0" plugin="Q8M Electric Piano">
  <soundfontlist><soundfont filename="TimGM6mb.qvs" block="0"/></soundfontlist>
  <tonelist>
    <tone name="Stage EP" id="1" cc00="0" cc32="0" pc="4" icon="3" soundfont="TimGM6mb.qvs" group="EP">
      <efx block="9" type="2" switch="1"><prm id="99" value="65"/></efx>
    </tone>
  </tonelist>
</soundinfo>
)";
} // namespace

TEST_F(ContainerPackerTest, PackedBytesMatchTheTestWriterAndReadBack)
{
    // 8269 bytes, which is two full runs of the 4096 phase values plus an uneven tail of 77.
    const Bytes plain = pseudoRandom(2 * 4096 + 77);
    // The two ends of the range that the command line accepts, and the first value that shifts
    // anything.
    for (std::uint32_t phase : { 0u, 1u, 4095u })
    {
        SCOPED_TRACE(phase);
        const Bytes packed = ContainerPacker::pack(plain, phase);
        EXPECT_EQ(packed, ContainerWriter::build(plain, phase));
        cFileXHeader header;
        header.decode(packed.data());
        EXPECT_EQ(header.m_payloadOffset, 32u);
        EXPECT_EQ(header.m_payloadSize, plain.size());
        EXPECT_EQ(header.m_phase, phase);
    }
}

TEST_F(ContainerPackerTest, CommandLinePacksAFileThatReadsBackWhole)
{
    const Bytes plain = pseudoRandom(10000);
    ASSERT_TRUE(ContainerWriter::writeBytes(fileNamed("bank.sf2"), plain));
    EXPECT_EQ(run({ "--phase", "1234", pathOf("bank.sf2"), pathOf("bank.qvs") }), 0) << m_err.str();
    EXPECT_EQ(m_err.str(), "");
    cFileXHeader header;
    // readBack fills header while the payload is compared, so the phase can be checked only after
    // this line.
    EXPECT_EQ(readBack(fileNamed("bank.qvs"), &header), plain);
    EXPECT_EQ(header.m_phase, 1234u);

    // Packing again replaces the container; an empty input gives an empty payload.
    ASSERT_TRUE(ContainerWriter::writeBytes(fileNamed("empty.sf2"), {}));
    EXPECT_EQ(run({ pathOf("empty.sf2"), pathOf("bank.qvs") }), 0) << m_err.str();
    // Opened directly rather than through readBack, whose empty result could also mean that the
    // container did not open.
    cFileX container;
    container.setPathName(pathOf("bank.qvs"));
    ASSERT_EQ(container.open(), 0);
    EXPECT_EQ(container.getSize(), 0);
}

TEST_F(ContainerPackerTest, SoundListLoadsTheSameFromXmlAndPackedQvl)
{
    ASSERT_TRUE(ContainerWriter::writeBytes(fileNamed("sound_list.xml"), ContainerWriter::bytesOf(kSoundList)));
    ASSERT_EQ(run({ pathOf("sound_list.xml"), pathOf("sound_list.qvl") }), 0) << m_err.str();

    cSoundInfo fromXml;
    cSoundInfo fromQvl;
    ASSERT_EQ(fromXml.load(fileNamed("sound_list.xml")), 0);
    ASSERT_EQ(fromQvl.load(fileNamed("sound_list.qvl")), 0);
    for (const cSoundInfo* info : { &fromXml, &fromQvl })
    {
        EXPECT_EQ(info->m_version, "1.0");
        // The sizes are asserted because the lines after them index element 0.
        ASSERT_EQ(info->m_soundfonts.size(), 1u);
        EXPECT_EQ(info->m_soundfonts[0].m_filename, "TimGM6mb.qvs");
        ASSERT_EQ(info->m_tones.size(), 1u);
        const cSoundInfo::cToneInfo& tone = info->m_tones[0];
        EXPECT_EQ(tone.m_name, "Stage EP");
        EXPECT_EQ(tone.m_pc, 4);
        EXPECT_EQ(tone.m_effects[2].m_type, 2);     // block 9 clamped to 2
        EXPECT_EQ(tone.m_effects[2].m_prm[15], 65); // parameter 99 clamped to 15
    }
}

TEST_F(ContainerPackerTest, RealBankPacksLosslessly)
{
    const juce::File bank("/usr/share/sounds/sf2/TimGM6mb.sf2");
    if (!bank.existsAsFile())
        GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    std::string error;
    ASSERT_TRUE(ContainerPacker::packFile(bank, fileNamed("TimGM6mb.qvs"), 77, error)) << error;
    juce::MemoryBlock plain;
    ASSERT_TRUE(bank.loadFileAsData(plain));
    const Bytes read = readBack(fileNamed("TimGM6mb.qvs"));
    // Equal sizes must be certain before std::equal, which takes no end for its second range and
    // would read past plain if the payload were longer.
    ASSERT_EQ(read.size(), plain.getSize());
    EXPECT_TRUE(std::equal(read.begin(), read.end(), static_cast<const std::uint8_t*>(plain.getData())));
}

TEST_F(ContainerPackerTest, BadCommandLinesAndMissingInputFail)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        const char* errorStart;
    };
    // This file is never created, so its row passes the argument checks and fails on reading, with
    // status 1 instead of 2.
    const std::string missing = pathOf("missing.sf2");
    const Case cases[] = {
        { {}, 2, "usage: q8m-pack" },
        { { "only-one" }, 2, "usage: q8m-pack" },
        { { "a", "b", "c" }, 2, "usage: q8m-pack" },
        { { "--phase" }, 2, "q8m-pack: --phase needs a number from 0 to 4095" },
        { { "--phase", "4096", "a", "b" }, 2, "q8m-pack: --phase needs a number from 0 to 4095" },
        { { "--phase", "-1", "a", "b" }, 2, "q8m-pack: --phase needs a number from 0 to 4095" },
        { { "--phase", "1x", "a", "b" }, 2, "q8m-pack: --phase needs a number from 0 to 4095" },
        { { "--fast", "a", "b" }, 2, "q8m-pack: unknown option --fast" },
        { { missing, pathOf("out.qvs") }, 1, "q8m-pack: cannot read " },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments[0]);
        EXPECT_EQ(run(c.arguments), c.status);
        // rfind with start position 0 can match only at the very beginning, so the result is 0
        // exactly when the text starts with errorStart.
        EXPECT_EQ(m_err.str().rfind(c.errorStart, 0), 0u) << m_err.str();
    }
    // A failed read must not leave an output file behind.
    EXPECT_FALSE(fileNamed("out.qvs").exists());

    // Requested help goes to the output stream with status 0, while the usage text after a mistake
    // goes to the error stream.
    EXPECT_EQ(run({ "--help" }), 0);
    EXPECT_EQ(m_out.str().rfind("usage: q8m-pack", 0), 0u);
}
