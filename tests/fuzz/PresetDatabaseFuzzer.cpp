// Feeds user preset databases (first byte even) and user preset files (odd) to the preset
// database: whatever it reads, it lists the factory presets, loads what it lists, and a save
// either lists the new preset or leaves the user database file as it was.
#include "FuzzSupport.h"

#include "plugin/PresetFixtures.h"
#include "plugin/TestDataFolder.h"

#include "plugin/ErrorMessage.h"
#include "plugin/PresetDatabase.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
constexpr const char* kUserPresetFile = "mine.qvb";

struct Rig
{
    q8m_test::TestDataFolder install;
    juce::File userFolder;
    juce::MemoryBlock goodDatabase;
    juce::MemoryBlock goodPreset;
    std::unique_ptr<juce::XmlElement> state;
};

std::unique_ptr<Rig> g_rig;

juce::File databaseFile(const Rig& rig)
{
    return rig.userFolder.getChildFile(PresetDatabase::kDatabaseFileName);
}

// The user folder as the fixtures wrote it: the database and its one preset file.
void restoreUserFolder(const Rig& rig)
{
    for (const juce::File& file : rig.userFolder.findChildFiles(juce::File::findFiles, false))
        file.deleteFile();
    databaseFile(rig).replaceWithData(rig.goodDatabase.getData(), rig.goodDatabase.getSize());
    rig.userFolder.getChildFile(kUserPresetFile).replaceWithData(rig.goodPreset.getData(), rig.goodPreset.getSize());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The framework is set up for the process and never shut down: libFuzzer ends it with exit(),
    // when the framework's statics may already be gone. The rig goes first.
    juce::initialiseJuce_GUI();
    setErrorMessageSink([](const juce::String&) {});
    g_rig = std::make_unique<Rig>();
    std::atexit([] { g_rig.reset(); });
    Rig& rig = *g_rig;
    fuzz::require(rig.install.writeStandardInstallation());
    fuzz::require(q8m_test::writeFactoryPresets(rig.install, { { "Factory Keys", "keys.qvb", {} } }));
    fuzz::require(q8m_test::writeUserPresets(rig.install, { { "Mine", kUserPresetFile, { { "revSend", 20.0f } } } }));
    rig.userFolder = rig.install.getUserFolder().getChildFile("Preset");
    fuzz::require(databaseFile(rig).loadFileAsData(rig.goodDatabase));
    fuzz::require(rig.userFolder.getChildFile(kUserPresetFile).loadFileAsData(rig.goodPreset));
    rig.state = q8m_test::makePresetState({});
    fuzz::enableAllLogLevels();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Rig& rig = *g_rig;
    restoreUserFolder(rig);
    const juce::File target = data[0] % 2 == 0 ? databaseFile(rig) : rig.userFolder.getChildFile(kUserPresetFile);
    fuzz::require(target.replaceWithData(data + 1, size - 1));

    PresetDatabase database;
    fuzz::require(database.getPresetCount() >= 1 && database.getPreset(0).name == "Factory Keys");
    for (int index = 0; index < database.getPresetCount(); ++index)
        database.loadPresetState(database.getPreset(index), false);

    juce::MemoryBlock before;
    databaseFile(rig).loadFileAsData(before);
    PresetData record;
    record.name = "Fuzz Save";
    record.type = PresetData::kUser;
    if (database.saveNewPreset(record, *rig.state) == 0)
    {
        fuzz::require(database.presetExists(record));
        fuzz::require(PresetDatabase().presetExists(record));
    }
    else
    {
        // A database that cannot be read is not overwritten: the user's file stays as it was.
        juce::MemoryBlock after;
        databaseFile(rig).loadFileAsData(after);
        fuzz::require(after == before);
    }
    return 0;
}
