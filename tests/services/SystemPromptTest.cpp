#include "DataFolderMaker.h"
#include "PromptData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace
{
constexpr const char* kParagraphStart = "Preset \"";
constexpr const char* kFamilyStart = "== Family: ";
constexpr const char* kCharacterStart = "Common character: ";

std::string prompt()
{
    return std::string(PromptData::systemprompt_txt, static_cast<std::size_t>(PromptData::systemprompt_txtSize));
}

// The preset each paragraph describes (a line that begins: Preset "name":).
std::set<std::string> describedPresets()
{
    std::set<std::string> names;
    std::istringstream lines(prompt());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(kParagraphStart, 0) == 0)
            names.insert(line.substr(std::string(kParagraphStart).size(),
                                     line.find("\":") - std::string(kParagraphStart).size()));
    return names;
}

// The names of the families' lists: the lines "label: name, name, ..." between a family's
// heading and its common character, each name as often as it is listed.
std::multiset<std::string> listedPresets()
{
    std::multiset<std::string> names;
    std::istringstream lines(prompt());
    bool inList = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind(kFamilyStart, 0) == 0 || line.rfind(kCharacterStart, 0) == 0)
        {
            inList = line.rfind(kFamilyStart, 0) == 0;
            continue;
        }
        if (!inList || line.find(": ") == std::string::npos)
            continue;
        juce::StringArray listed;
        listed.addTokens(juce::String(line.substr(line.find(": ") + 2)), ",", {});
        listed.trim();
        for (const juce::String& name : listed)
            names.insert(name.toStdString());
    }
    return names;
}

TEST(SystemPromptTest, EveryFactoryPresetHasItsParagraphAndEveryParagraphAFactoryPreset)
{
    const std::vector<FactoryPreset> presets = DataFolderMaker::factoryPresets();
    ASSERT_FALSE(presets.empty());
    const std::set<std::string> described = describedPresets();
    std::set<std::string> factory;
    for (const FactoryPreset& preset : presets)
    {
        factory.insert(preset.m_name);
        EXPECT_EQ(described.count(preset.m_name), 1u) << "no paragraph for the factory preset " << preset.m_name;
        EXPECT_EQ(listedPresets().count(preset.m_name), 1u) << preset.m_name << " is not in one family's list";
    }
    for (const std::string& name : described)
        EXPECT_EQ(factory.count(name), 1u) << "a paragraph for " << name << ", which is no factory preset";
    for (const std::string& name : listedPresets())
        EXPECT_EQ(factory.count(name), 1u) << "a family lists " << name << ", which is no factory preset";
}

TEST(SystemPromptTest, ItSetsTheAnswerContract)
{
    const std::string text = prompt();
    for (const char* term : { "\"preset_name\"", "\"reason\"", "valid JSON", "preset catalogue", "\"name\"", "\"tags\"",
                              "\"description\"", "language of the user's request", "empty string", "brands" })
        EXPECT_NE(text.find(term), std::string::npos) << term;
}

TEST(SystemPromptTest, ItNamesNoInstrumentBrand)
{
    const std::string text = prompt();
    ASSERT_GT(text.size(), 1000u);
    for (const char* brand : { "Rhodes", "Wurlitzer", "Hammond", "Leslie", "Yamaha", "DX7", "Fender", "Steinway",
                               "Farfisa", "Vox", "Hohner", "Clavinet", "Korg", "Roland", "Moog", "Bechstein" })
        EXPECT_EQ(text.find(brand), std::string::npos) << brand;
}

TEST(SystemPromptTest, TheEmbeddedTextIsTheFileUnchanged)
{
    const char* source = std::getenv("Q8M_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const juce::File file = juce::File(source).getChildFile("resources/prompt/systemprompt.txt");
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_EQ(prompt(), std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
}
} // namespace
