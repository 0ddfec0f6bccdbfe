// Writes the seed corpus of the fuzz targets above the engine (plug-in state, preset database and
// files, user files, AI and version-check answers) into a folder, with the program's own writers: what each reader meets
// in use, plus cut and broken forms of it.
#include "FuzzSupport.h"

#include "plugin/PresetFixtures.h"
#include "plugin/TestDataFolder.h"

#include "cTemperament.h"
#include "cVelocityCompander.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using fuzz::Seeds;

Bytes bytesOf(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return Bytes(bytes, bytes + size);
}

Bytes bytesOf(const std::string& text)
{
    return bytesOf(text.data(), text.size());
}

Bytes cut(const Bytes& bytes)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
}

// A state blob as hosts store it, the older bare parameter tree, and a cut blob.
Seeds stateSeeds()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    q8m_test::TestDataFolder install;
    if (!install.writeStandardInstallation())
        return {};
    AudioPluginAudioProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    const Bytes whole = bytesOf(state.getData(), state.getSize());

    Seeds seeds = { { "state.bin", whole }, { "state-cut.bin", cut(whole) } };
    const auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    if (xml != nullptr)
        if (const juce::XmlElement* tree = xml->getChildByName("Q8M_Parameters"))
        {
            juce::MemoryBlock older;
            juce::AudioProcessor::copyXmlToBinary(*tree, older);
            seeds.emplace_back("older.bin", bytesOf(older.getData(), older.getSize()));
        }
    return seeds;
}

Bytes fileWithChoice(std::uint8_t choice, const juce::File& file);

// A user database (choice byte 0) and a user preset file (1) as the program writes them, and
// both cut short.
Seeds presetSeeds()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    q8m_test::TestDataFolder install;
    if (!install.writeStandardInstallation() ||
        !q8m_test::writeUserPresets(install, { { "Mine", "mine.qvb", { { "revSend", 20.0f } } } }))
        return {};
    const juce::File folder = install.getUserFolder().getChildFile("Preset");
    const Bytes database = fileWithChoice(0, folder.getChildFile("presets.qvdb"));
    const Bytes preset = fileWithChoice(1, folder.getChildFile("mine.qvb"));
    return { { "database.json", database },
             { "preset.xml", preset },
             { "database-cut.json", cut(database) },
             { "preset-cut.xml", cut(preset) } };
}

Bytes fileWithChoice(std::uint8_t choice, const juce::File& file)
{
    Bytes bytes { choice };
    juce::MemoryBlock data;
    if (file.loadFileAsData(data))
        bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(data.getData()),
                     static_cast<const std::uint8_t*>(data.getData()) + data.getSize());
    return bytes;
}

// A user curve (choice byte 0) and a user temperament (1) as the program writes them.
Seeds userFileSeeds()
{
    const juce::TemporaryFile curveFile(".xml");
    const juce::TemporaryFile temperamentFile(".xml");
    cVelocityCompander::Points points = { 0, 10, 30, 50, 70, 90, 100, 120, 127 };
    cVelocityCompander().saveUserFile(curveFile.getFile().getFullPathName().toStdString(), points);
    cTemperament::Tuning tuning {};
    for (std::size_t key = 0; key < tuning.size(); ++key)
        tuning[key] = static_cast<std::int16_t>((static_cast<int>(key) % 12) * 150 - 800);
    cTemperament().saveUserFile(temperamentFile.getFile().getFullPathName().toStdString(), tuning);

    const Bytes curve = fileWithChoice(0, curveFile.getFile());
    const Bytes temperament = fileWithChoice(1, temperamentFile.getFile());
    return { { "curve.xml", curve },
             { "temperament.xml", temperament },
             { "curve-cut.xml", cut(curve) },
             { "temperament-cut.xml", cut(temperament) } };
}

std::string answerWith(const std::string& content)
{
    return R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":)" + content + "}}]}";
}

// Chat-completions answers: fenced, bare-fenced and unfenced replies, and broken ones.
Seeds answerSeeds()
{
    const std::string reply = R"({\"preset_name\":\"Warm Keys\",\"reason\":\"soft\"})";
    return {
        { "fenced.json", bytesOf(answerWith("\"```json\\n" + reply + "\\n```\"")) },
        { "bare-fence.json", bytesOf(answerWith("\"```\\n" + reply + "\\n```\"")) },
        { "unfenced.json", bytesOf(answerWith("\"" + reply + "\"")) },
        { "no-reason.json", bytesOf(answerWith(R"("{\"preset_name\":\"Warm Keys\"}")")) },
        { "wrong-types.json", bytesOf(answerWith(R"("{\"preset_name\":3,\"reason\":[]}")")) },
        { "no-choices.json", bytesOf(R"({"choices":[]})") },
        { "junk.txt", bytesOf("<html>busy</html>") },
    };
}

// Version-check answers: newer, equal and older versions, unsafe links, and broken documents.
Seeds updateSeeds()
{
    const auto answer = [](const std::string& number, const std::string& link) {
        return bytesOf("<versions>\n\t<version app=\"Q8MElectricPiano\" number=\"" + number +
                       "\" os=\"Linux\" link=\"" + link + "\"/>\n</versions>");
    };
    return {
        { "newer.xml", answer("9.1.2", "https://example.com/q8m.zip") },
        { "equal.xml", answer("2.0.0", "https://example.com/q8m.zip") },
        { "older.xml", answer("1.9.9", "https://example.com/q8m.zip") },
        { "http-link.xml", answer("9.0.0", "http://example.com/q8m.zip") },
        { "shell-link.xml", answer("9.0.0", "https://example.com/$(id)") },
        { "no-version.xml", bytesOf("<versions/>") },
        { "cut.xml", bytesOf("<versions><version number=\"9.0") },
    };
}

constexpr fuzz::SeedKind kKinds[] = {
    { "plugin-state", stateSeeds }, { "user-files", userFileSeeds },  { "preset-database", presetSeeds },
    { "ai-answer", answerSeeds },   { "update-answer", updateSeeds },
};
} // namespace

int main(int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, kKinds, std::size(kKinds));
}
