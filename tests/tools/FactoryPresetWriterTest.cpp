/*
 * Writes two sample presets into a temporary ToolFolder through FactoryPresetWriter::write and
 * reads the results back with JUCE's own JSON and XML parsers. examplePresets builds the same data
 * at each call, so one call can feed the writer and a later one can serve as the expected values.
 * The tests cover the database, the parameter file of each preset, and a write that has to fail
 * with a message.
 */
#include "FactoryPresetWriter.h"

#include "ToolsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::vector<FactoryPreset> examplePresets()
{
    FactoryPreset tine;
    tine.m_name = "Tine EP";
    tine.m_description = "Tine piano, \"warm\"";
    tine.m_author = "Corvane";
    tine.m_fileName = "Tine EP.qvb";
    tine.m_instrument = "Electric Piano";
    tine.m_tags = { "tine", "vintage" };
    tine.m_img = 3;
    tine.m_color = 1;
    tine.m_parameters = { { "soundId", 0 }, { "efx1Type", 1 }, { "efx1On", 1 }, { "EFX0type1param0", 41 } };

    // Author, description, tags and the other fields are left at their defaults, so the writer
    // also meets a sparsely filled preset.
    FactoryPreset organ;
    organ.m_name = "Orgel";
    organ.m_fileName = "Orgel.qvb";
    organ.m_parameters = { { "soundId", 12 } };
    return { tine, organ };
}

TEST(FactoryPresetWriter, TheDatabaseListsEveryPresetWithItsRecordFields)
{
    ToolFolder folder;
    std::string error;
    ASSERT_TRUE(FactoryPresetWriter::write(examplePresets(), folder.folder(), error)) << error;

    const juce::String text = folder.file("presets.qvdb").loadFileAsString();
    EXPECT_TRUE(text.contains("\r\n"));
    // Finding one CRLF would not rule out mixed endings; once all CRLF pairs are removed, a
    // remaining \n would be a bare one.
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n'));

    const juce::var document = juce::JSON::parse(text);
    const juce::Array<juce::var>* presets = document["presets"].getArray();
    // getArray gives null when the property is missing or is not an array, so the test has to stop
    // here before using the pointer.
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->size(), 2);
    const juce::var& tine = presets->getReference(0);
    EXPECT_EQ(tine["name"].toString(), "Tine EP");
    EXPECT_EQ(tine["description"].toString(), "Tine piano, \"warm\"");
    EXPECT_EQ(tine["author"].toString(), "Corvane");
    EXPECT_EQ(tine["filename"].toString(), "Tine EP.qvb");
    EXPECT_EQ(tine["instrument"].toString(), "Electric Piano");
    EXPECT_EQ(tine["tags"].toString(), "tine, vintage");
    EXPECT_EQ(static_cast<int>(tine["img"]), 3);
    EXPECT_EQ(static_cast<int>(tine["color"]), 1);
    EXPECT_FALSE(static_cast<bool>(tine["favorite"]));
    EXPECT_TRUE(tine["creation"].toString().isNotEmpty());
    // A freshly written record carries the same time in both fields.
    EXPECT_EQ(tine["lastModified"].toString(), tine["creation"].toString());
    EXPECT_FALSE(tine.hasProperty("type"));
    EXPECT_FALSE(tine.hasProperty("id"));
    EXPECT_EQ(presets->getReference(1)["tags"].toString(), "");
}

TEST(FactoryPresetWriter, EachPresetFileIsAParameterStateWithTheGivenValues)
{
    ToolFolder folder;
    std::string error;
    ASSERT_TRUE(FactoryPresetWriter::write(examplePresets(), folder.folder(), error)) << error;

    for (const FactoryPreset& preset : examplePresets())
    {
        SCOPED_TRACE(preset.m_name);
        const std::unique_ptr<juce::XmlElement> state = juce::parseXML(folder.file(preset.m_fileName));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->getTagName(), "Q8M_Parameters");
        // Parameters are matched by position, so the file must keep the order of m_parameters;
        // equal counts also keep the index below in range.
        ASSERT_EQ(state->getNumChildElements(), static_cast<int>(preset.m_parameters.size()));
        for (int i = 0; i < state->getNumChildElements(); ++i)
        {
            const juce::XmlElement* parameter = state->getChildElement(i);
            EXPECT_EQ(parameter->getTagName(), "PARAM");
            EXPECT_EQ(parameter->getStringAttribute("id").toStdString(),
                      preset.m_parameters[static_cast<std::size_t>(i)].first);
            EXPECT_DOUBLE_EQ(parameter->getDoubleAttribute("value"),
                             preset.m_parameters[static_cast<std::size_t>(i)].second);
        }
    }
}

TEST(FactoryPresetWriter, AFolderThatCannotBeWrittenFails)
{
    ToolFolder folder;
    // A plain file already holds the name that write is given as its folder, so nothing can be
    // created beneath it.
    ASSERT_TRUE(folder.file("Preset").replaceWithText("a file, not a folder"));
    std::string error;
    EXPECT_FALSE(FactoryPresetWriter::write(examplePresets(), folder.file("Preset"), error));
    EXPECT_NE(error.find("Preset"), std::string::npos) << error;
}
} // namespace
