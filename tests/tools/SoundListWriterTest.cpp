/*
 * Saves a small sound list through SoundListWriter and checks it by loading it again with
 * cSoundInfo::load and by looking at the XML tree directly. exampleList supplies both the input
 * and the expected values, and expectSameList compares them field by field. The round trip runs
 * once per file name, while the remaining tests look at the stored bytes, at which effect elements
 * are present, and at a failing write.
 */
#include "SoundListWriter.h"

#include "ToolsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
cSoundInfo exampleList()
{
    cSoundInfo list;
    list.m_version = "1.0";
    list.m_plugin = "Q8M Electric Piano";
    list.m_soundfonts.push_back({});
    list.m_soundfonts.back().m_filename = "Tines.qvs";
    list.m_soundfonts.back().m_block = 0;
    list.m_soundfonts.push_back({});
    // The umlaut takes the round trip beyond ASCII, both here and in the tone that refers to this
    // file by name.
    list.m_soundfonts.back().m_filename = "Orgel Zürich.qvs";
    list.m_soundfonts.back().m_block = 7;

    cSoundInfo::cToneInfo tine;
    // Ampersand, angle brackets and quotes are markup in XML, so the name survives only if it is
    // escaped on writing and restored on loading.
    tine.m_name = "Tine & <Co> \"Mk I\"";
    // The largest value that fits in sixteen bits.
    tine.m_id = 65535;
    tine.m_pc = 4;
    tine.m_cc00 = 8;
    tine.m_cc32 = 0;
    tine.m_icon = 3;
    tine.m_soundfont = "Tines.qvs";
    tine.m_group = "Electric Piano";
    // Block 0 stays all zero; block 1 with parameters at both ends; block 2 switched only.
    tine.m_effects[1].m_type = 5;
    tine.m_effects[1].m_switch = 1;
    tine.m_effects[1].m_prm[0] = 12;
    tine.m_effects[1].m_prm[15] = 7;
    tine.m_effects[2].m_switch = 1;
    list.m_tones.push_back(tine);

    // m_cc00, m_icon and the effects are not set here, so the defaults of a tone have to survive
    // the round trip as well.
    cSoundInfo::cToneInfo organ;
    organ.m_name = "Kirchenorgel";
    organ.m_id = 1;
    organ.m_pc = 0;
    organ.m_cc32 = 7;
    organ.m_soundfont = "Orgel Zürich.qvs";
    organ.m_group = "Organ";
    list.m_tones.push_back(organ);
    return list;
}

void expectSameList(const cSoundInfo& expected, const cSoundInfo& actual)
{
    EXPECT_EQ(actual.m_version, expected.m_version);
    EXPECT_EQ(actual.m_plugin, expected.m_plugin);
    // The sizes must agree before the loop indexes both vectors; on a mismatch the helper returns
    // here and the tones are not compared.
    ASSERT_EQ(actual.m_soundfonts.size(), expected.m_soundfonts.size());
    for (std::size_t i = 0; i < expected.m_soundfonts.size(); ++i)
    {
        EXPECT_EQ(actual.m_soundfonts[i].m_filename, expected.m_soundfonts[i].m_filename);
        EXPECT_EQ(actual.m_soundfonts[i].m_block, expected.m_soundfonts[i].m_block);
    }
    ASSERT_EQ(actual.m_tones.size(), expected.m_tones.size());
    for (std::size_t i = 0; i < expected.m_tones.size(); ++i)
    {
        const cSoundInfo::cToneInfo& want = expected.m_tones[i];
        const cSoundInfo::cToneInfo& got = actual.m_tones[i];
        SCOPED_TRACE(want.m_name);
        EXPECT_EQ(got.m_name, want.m_name);
        EXPECT_EQ(got.m_id, want.m_id);
        EXPECT_EQ(got.m_pc, want.m_pc);
        EXPECT_EQ(got.m_cc00, want.m_cc00);
        EXPECT_EQ(got.m_cc32, want.m_cc32);
        EXPECT_EQ(got.m_icon, want.m_icon);
        EXPECT_EQ(got.m_soundfont, want.m_soundfont);
        EXPECT_EQ(got.m_group, want.m_group);
        // Untouched blocks are compared too, so a value that loading puts into the wrong block
        // shows up twice: missing in one, unexpected in the other.
        for (std::size_t block = 0; block < want.m_effects.size(); ++block)
        {
            EXPECT_EQ(got.m_effects[block].m_type, want.m_effects[block].m_type) << "block " << block;
            EXPECT_EQ(got.m_effects[block].m_switch, want.m_effects[block].m_switch) << "block " << block;
            EXPECT_EQ(got.m_effects[block].m_prm, want.m_effects[block].m_prm) << "block " << block;
        }
    }
}

// The parameter is the file name passed to write; the two instances differ in its extension alone.
class SoundListWriterRoundTrip : public testing::TestWithParam<const char*>
{};

TEST_P(SoundListWriterRoundTrip, TheEngineReadsBackEveryBankToneAndEffect)
{
    ToolFolder folder;
    const juce::File file = folder.file(GetParam());
    std::string error;
    ASSERT_TRUE(SoundListWriter::write(exampleList(), file, error)) << error;

    cSoundInfo loaded;
    // load reports success as 0.
    ASSERT_EQ(loaded.load(file), 0);
    expectSameList(exampleList(), loaded);
}

INSTANTIATE_TEST_SUITE_P(Forms, SoundListWriterRoundTrip, testing::Values("sound_list.qvl", "sound_list.xml"),
                         [](const auto& tested) {
                             // GoogleTest names may not contain the dot of a file name, so the
                             // names come from the index. Index 0 is the .qvl file, which ties
                             // this lambda to the order of the Values list.
                             return tested.index == 0 ? std::string("Container") : std::string("Xml");
                         });

TEST(SoundListWriter, TheContainerHidesTheXmlAndEffectsAppearOnlyWhereSet)
{
    ToolFolder folder;
    std::string error;
    ASSERT_TRUE(SoundListWriter::write(exampleList(), folder.file("sound_list.qvl"), error)) << error;
    // The word is part of the XML text, so finding it in the raw file would mean the XML was
    // stored readable.
    EXPECT_FALSE(folder.file("sound_list.qvl").loadFileAsString().contains("soundinfo"));

    const std::unique_ptr<juce::XmlElement> xml = SoundListWriter::toXml(exampleList());
    const juce::XmlElement* tones = xml->getChildByName("tonelist");
    ASSERT_NE(tones, nullptr);
    const juce::XmlElement* tine = tones->getChildElement(0);
    ASSERT_NE(tine, nullptr);
    ASSERT_EQ(tine->getNumChildElements(), 2); // blocks 1 and 2
    EXPECT_EQ(tine->getChildElement(0)->getIntAttribute("block"), 1);
    // Of the sixteen slots from 0 to 15, just the two set to 12 and 7 yield child elements; the
    // zeros between them are left out.
    EXPECT_EQ(tine->getChildElement(0)->getNumChildElements(), 2); // parameters 0 and 15
    // Block 2 has its switch on but no parameters, which is enough to earn an element, though one
    // without children.
    EXPECT_EQ(tine->getChildElement(1)->getNumChildElements(), 0);
    EXPECT_EQ(tones->getChildElement(1)->getNumChildElements(), 0);
}

TEST(SoundListWriter, AFolderThatCannotBeWrittenFailsWithItsPath)
{
    ToolFolder folder;
    ASSERT_TRUE(folder.file("Sound").replaceWithText("a file, not a folder"));
    std::string error;
    // The parent of the target is a plain file, so the list cannot be created inside it.
    EXPECT_FALSE(SoundListWriter::write(exampleList(), folder.file("Sound").getChildFile("sound_list.qvl"), error));
    EXPECT_NE(error.find("Sound"), std::string::npos) << error;
}
} // namespace
