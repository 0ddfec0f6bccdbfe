/*
 * Tests that a sound list loads with the same result from plain XML and from the container. The
 * cases that need a full list share one XML text, written as it stands or wrapped by
 * ContainerWriter, then loaded into a cSoundInfo and checked field by field or whole through
 * describe(). That text mixes ordinary entries with odd ones, so the expected values show which
 * elements are skipped and how numbers are clamped or cut. The failure cases check the return code
 * and that nothing of a list remains.
 */
#include "cSoundInfo.h"

#include "support/CapturedLog.h"
#include "support/ContainerWriter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// The oddities here are matched by checks in the first test: an unknown element, a second
// soundfontlist, names in the wrong case, missing attributes and numbers outside their range.
// Changing an entry means changing the expected values there.
const char* const kSoundList = R"(<?xml version="1.0" encoding="UTF-8"?>
<soundinfo version="1.2" plugin="Q8M Electric Piano">
  <soundfontlist>
    <soundfont filename="EP_Mk1.qvs" block="3"/>
    <other filename="ignored.qvs" block="9"/>
    <soundfont filename="Grand Piano Ü.qvs"/>
  </soundfontlist>
  <soundfontlist>
    <soundfont filename="second-list-ignored.qvs" block="1"/>
  </soundfontlist>
  <tonelist>
    <tone name="Mk I Stage" id="70000" cc00="-1" cc32="3" pc="5" icon="2" soundfont="EP_Mk1.qvs" group="EP">
      <efx block="7" type="11" switch="1">
        <prm id="20" value="99"/>
        <prm id="-3" value="70001"/>
        <prm id="4" value="12"/>
      </efx>
      <efx block="-1" type="4" switch="1">
        <prm id="1" value="10"/>
        <prm id="2" value="20"/>
      </efx>
      <efx type="5">
        <prm id="2" value="21"/>
      </efx>
      <Efx block="1" type="9"/>
    </tone>
    <Tone name="wrong case, ignored"/>
    <tone name="Bare"/>
  </tonelist>
</soundinfo>
)";

// The UTF-8 bytes as they stand.
bool writeText(const juce::File& file, const char* text)
{
    return ContainerWriter::writeBytes(file, ContainerWriter::bytesOf(text));
}

// Every field as text, so two loads can be compared whole.
std::string describe(const cSoundInfo& info)
{
    std::string text = info.m_version + "|" + info.m_plugin + "\n";
    for (const auto& font : info.m_soundfonts)
        text += "font " + font.m_filename + " " + std::to_string(font.m_block) + "\n";
    for (const auto& tone : info.m_tones)
    {
        text += "tone " + tone.m_name + " " + std::to_string(tone.m_id) + " " + std::to_string(tone.m_pc) + " " +
                std::to_string(tone.m_cc00) + " " + std::to_string(tone.m_cc32) + " " + std::to_string(tone.m_icon) +
                " " + tone.m_soundfont + " " + tone.m_group + "\n";
        for (const auto& efx : tone.m_effects)
        {
            text += "  efx " + std::to_string(efx.m_type) + " " + std::to_string(efx.m_switch) + ":";
            for (auto value : efx.m_prm)
                text += " " + std::to_string(value);
            text += "\n";
        }
    }
    return text;
}

// Uses a temporary file's unique path as a directory, so each test has its own. TearDown deletes
// the contents too, because TemporaryFile by itself removes only a file or an empty directory.
class SoundInfoTest : public testing::Test
{
protected:
    // Only forms the path and creates nothing, which is how missing.xml can stand for an absent
    // file.
    juce::File fileNamed(const char* name) { return m_folder.getFile().getChildFile(name); }

    void SetUp() override { ASSERT_TRUE(m_folder.getFile().createDirectory().wasOk()); }
    void TearDown() override { m_folder.getFile().deleteRecursively(); }

    juce::TemporaryFile m_folder;
};

void expectEmpty(const cSoundInfo& info)
{
    EXPECT_EQ(info.m_version, "0.0");
    EXPECT_EQ(info.m_plugin, "none");
    EXPECT_TRUE(info.m_soundfonts.empty());
    EXPECT_TRUE(info.m_tones.empty());
}
} // namespace

TEST_F(SoundInfoTest, XmlAndContainerLoadTheSameListWithClamps)
{
    const juce::File xml = fileNamed("sound_list.xml");
    const juce::File qvl = fileNamed("sound_list.qvl");
    ASSERT_TRUE(writeText(xml, kSoundList));
    ASSERT_TRUE(ContainerWriter::write(qvl, ContainerWriter::bytesOf(kSoundList), 0xABCDE));

    cSoundInfo fromXml;
    ASSERT_EQ(fromXml.load(xml), 0);
    cSoundInfo fromContainer;
    ASSERT_EQ(fromContainer.load(qvl), 0);
    // With both loads equal, the checks below on the container's copy hold for the XML one too.
    EXPECT_EQ(describe(fromContainer), describe(fromXml));

    const cSoundInfo& info = fromContainer;
    EXPECT_EQ(info.m_version, "1.2");
    EXPECT_EQ(info.m_plugin, "Q8M Electric Piano");
    // Only soundfont elements of the first soundfontlist count, so two of the four entries remain.
    ASSERT_EQ(info.m_soundfonts.size(), 2u);
    EXPECT_EQ(info.m_soundfonts[0].m_filename, "EP_Mk1.qvs");
    EXPECT_EQ(info.m_soundfonts[0].m_block, 3);
    // The name is kept as UTF-8: Ü is the two bytes C3 9C.
    EXPECT_EQ(info.m_soundfonts[1].m_filename, "Grand Piano \xC3\x9C.qvs");
    EXPECT_EQ(info.m_soundfonts[1].m_block, 0);

    ASSERT_EQ(info.m_tones.size(), 2u);
    const cSoundInfo::cToneInfo& tone = info.m_tones[0];
    EXPECT_EQ(tone.m_name, "Mk I Stage");
    EXPECT_EQ(tone.m_id, 4464); // low 16 bits of 70000
    // The -1 is cut to 16 bits like the id, not clamped to 0.
    EXPECT_EQ(tone.m_cc00, 65535);
    EXPECT_EQ(tone.m_cc32, 3);
    EXPECT_EQ(tone.m_pc, 5);
    EXPECT_EQ(tone.m_icon, 2);
    EXPECT_EQ(tone.m_soundfont, "EP_Mk1.qvs");
    EXPECT_EQ(tone.m_group, "EP");

    // block 7 -> 2; prm 20 -> 15, prm -3 -> 0.
    const cSoundInfo::cEfxInfo& last = tone.m_effects[2];
    EXPECT_EQ(last.m_type, 11);
    EXPECT_EQ(last.m_switch, 1);
    EXPECT_EQ(last.m_prm[15], 99);
    // The index is clamped but the value is cut: 70001 - 65536 = 4465.
    EXPECT_EQ(last.m_prm[0], 4465);
    EXPECT_EQ(last.m_prm[4], 12);
    // block -1 -> 0, then overwritten by the block without a number; unnamed parameters stay.
    const cSoundInfo::cEfxInfo& first = tone.m_effects[0];
    EXPECT_EQ(first.m_type, 5);
    // The later efx has no switch attribute, so the earlier 1 goes back to 0. Its parameters are
    // written one by one: index 2 changes from 20 to 21 while index 1 keeps 10.
    EXPECT_EQ(first.m_switch, 0);
    EXPECT_EQ(first.m_prm[1], 10);
    EXPECT_EQ(first.m_prm[2], 21);
    // "Efx" is not "efx".
    EXPECT_EQ(tone.m_effects[1].m_type, 0);

    const cSoundInfo::cToneInfo& bare = info.m_tones[1];
    EXPECT_EQ(bare.m_name, "Bare");
    EXPECT_EQ(bare.m_soundfont, "");
    EXPECT_EQ(bare.m_id, 0);
    for (const auto& efx : bare.m_effects)
    {
        EXPECT_EQ(efx.m_type, 0);
        EXPECT_EQ(efx.m_switch, 0);
        EXPECT_EQ(efx.m_prm, (std::array<std::uint16_t, 16> {}));
    }
}

// The codes tell the causes apart: -3 for an extension that is not accepted, upper case included,
// -1 when no document can be read, and -2 when the root element is not soundinfo.
TEST_F(SoundInfoTest, FailuresReturnTheirCodeAndLeaveAnEmptyList)
{
    struct Case
    {
        const char* name;
        const char* text;
        int expected;
    };
    // The -3 rows hold a valid list, so the name alone must cause the refusal. The file other.xml
    // carries a version and a tone to show that nothing is taken from under a wrong root.
    const Case cases[] = {
        { "capital.XML", kSoundList, -3 },
        { "capital.QVL", kSoundList, -3 },
        { "sound_list.txt", kSoundList, -3 },
        { "noextension", kSoundList, -3 },
        { "notxml.xml", "this is not XML", -1 },
        { "empty.xml", "", -1 },
        { "other.xml", "<soundlist version=\"9\"><tonelist><tone name=\"x\"/></tonelist></soundlist>", -2 },
        { "capitalroot.xml", "<SoundInfo version=\"9\"/>", -2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::File file = fileNamed(c.name);
        ASSERT_TRUE(writeText(file, c.text));
        cSoundInfo info;
        ASSERT_EQ(info.load(fileNamed("missing.xml")), -1);
        EXPECT_EQ(info.load(file), c.expected);
        expectEmpty(info);
    }

    // A failed load after a good one forgets the earlier lists.
    const juce::File good = fileNamed("good.xml");
    ASSERT_TRUE(writeText(good, kSoundList));
    cSoundInfo info;
    ASSERT_EQ(info.load(good), 0);
    // The loop above wrote this file with the full list, so only its extension makes the load
    // fail, and the lists from good.xml must go.
    EXPECT_EQ(info.load(fileNamed("capital.XML")), -3);
    expectEmpty(info);
}

// A missing soundfontlist or tonelist is not an error, unlike a wrong root: the load returns 0 and
// keeps the root's attributes.
TEST_F(SoundInfoTest, RootWithoutListsLoadsEmptyLists)
{
    const juce::File file = fileNamed("bare.qvl");
    ASSERT_TRUE(ContainerWriter::write(file, ContainerWriter::bytesOf("<soundinfo version=\"2.0\" plugin=\"p\"/>")));
    cSoundInfo info;
    EXPECT_EQ(info.load(file), 0);
    EXPECT_EQ(info.m_version, "2.0");
    EXPECT_EQ(info.m_plugin, "p");
    EXPECT_TRUE(info.m_soundfonts.empty());
    EXPECT_TRUE(info.m_tones.empty());
}

TEST_F(SoundInfoTest, ContainerPayloadIsParsedWithItsOwnLength)
{
    // Bytes after the payload would make the document invalid if they were read.
    std::vector<std::uint8_t> stored = ContainerWriter::build(ContainerWriter::bytesOf(kSoundList), 77);
    const std::string tail = "<unterminated attr=";
    // Added after build(), so the header still gives the payload size without the tail.
    stored.insert(stored.end(), tail.begin(), tail.end());
    const juce::File qvl = fileNamed("tail.qvl");
    ASSERT_TRUE(ContainerWriter::writeBytes(qvl, stored));
    const juce::File xml = fileNamed("plain.xml");
    ASSERT_TRUE(writeText(xml, kSoundList));

    cSoundInfo fromContainer;
    cSoundInfo fromXml;
    ASSERT_EQ(fromContainer.load(qvl), 0);
    ASSERT_EQ(fromXml.load(xml), 0);
    EXPECT_EQ(describe(fromContainer), describe(fromXml));
}

TEST_F(SoundInfoTest, BrokenContainersGiveNoDocument)
{
    const std::vector<std::uint8_t> payload = ContainerWriter::bytesOf(kSoundList);
    cFileXHeader oversized;
    oversized.m_payloadSize = 0x7FFFFFF0u; // far beyond the file: refused before anything is allocated
    cFileXHeader badTag;
    // The size is right here, so that the section tag is what gets refused.
    badTag.m_payloadSize = static_cast<std::uint32_t>(payload.size());
    badTag.m_sectionTag = fourCC("XCPY");
    cFileXHeader empty;

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Lines log;
    };
    // An empty payload fails without an error line, while the four bytes of short.qvl end before a
    // whole header can be read and do log one.
    const Case cases[] = {
        { "oversized.qvl", ContainerWriter::build(oversized, payload), { "ERROR Payload out of file size!!!" } },
        { "badtag.qvl", ContainerWriter::build(badTag, payload), { "ERROR Unsupported section TAG!!!" } },
        { "empty.qvl", ContainerWriter::build(empty, {}), {} },
        { "short.qvl", { 'Q', 'V', 'S', 'F' }, { "ERROR Cannot read header!!!" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::File file = fileNamed(c.name);
        ASSERT_TRUE(ContainerWriter::writeBytes(file, c.bytes));
        EXPECT_EQ(cSoundInfo::readContainerXml(file), nullptr);
        cSoundInfo info;
        // Opened after the direct read above, so that the lines compared are those of load()
        // alone.
        CapturedLog log({ 3 });
        EXPECT_EQ(info.load(file), -1);
        EXPECT_EQ(log.lines(), c.log);
        expectEmpty(info);
    }
}
