#pragma once

#include "ErrorMessage.h"
#include "PresetCatalogue.h"
#include "PresetData.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The presets the user can choose: the factory presets listed in the data folder's
// "presets.qvdb", then the user's own listed in the user folder's copy. Each preset's parameter
// state lives in a preset file of its folder. Only the user database and user preset files are
// ever written, each through a temporary file renamed over the old one, and the list and the
// current record change only once everything is on disk. Every save, overwrite and delete reads
// the user database again under a file lock and applies its one change to what is there, so
// instances sharing the folder keep each other's presets, and entries the list leaves out stay
// in the file as they were. It is the preset catalogue the AI assistant describes to its
// service. Message thread only.
class PresetDatabase : public PresetCatalogue
{
public:
    static constexpr const char* kDatabaseFileName = "presets.qvdb";
    static constexpr const char* kPresetFileExtension = ".qvb";

    // Reads both database files; the first preset, when there is one, becomes the current record.
    PresetDatabase();
    ~PresetDatabase() override = default;

    // Appends the entries of both files, factory first; missing or unreadable files give nothing,
    // and entries whose file name is no plain name are left out.
    void loadDatabase();

    // A copy of the preset; a new empty record for an index outside the list.
    PresetData getPreset(int index) const;
    int getPresetCount() const { return presets.size(); }

    // True when a record of the same type and name is listed.
    bool presetExists(const PresetData& record) const;

    // The preset file's parameter state, or null when the file is missing (a file name that is
    // no plain name counts as missing) or not XML. When the file exists, the record becomes the
    // current record first. A missing file is shown to the
    // user, or only logged when reportToUser is false (nobody may see a dialog then).
    std::unique_ptr<juce::XmlElement> loadPresetState(const PresetData& record, bool reportToUser = true);

    // Writes the state as a new user preset file (".qvb" added, a number appended to the name
    // when the file exists), lists the record with its final file name, dates and a new id and
    // makes it the current record. 0 success, 1 failure (shown to the user).
    int saveNewPreset(PresetData record, const juce::XmlElement& state);

    // Writes the state over the chosen user preset (the listed one with the record's id, else
    // the first of its name) and replaces its entry by the record, which keeps that preset's
    // file name and id. 0 success, 1 failure (shown to the user; nothing changed).
    int overwritePreset(const PresetData& record, const juce::XmlElement& state);

    // Removes the chosen user preset (as for overwritePreset) and its file. 0 success; 1 for
    // factory presets and unlisted records (no message) and for a database that could not be
    // written (shown). The current record stays.
    int deletePreset(const PresetData& record);

    // Rewrites the user database file from the list, keeping the entries of the file that the
    // list leaves out (after the listed ones) and unknown keys; a failure is shown to the user.
    bool saveDatabase();

    // The file a preset file name names inside a folder; none unless the name is a plain file
    // name (not empty, not "." or "..", no separator, no drive, not the database's own name),
    // which can never leave the folder.
    static std::optional<juce::File> getPresetFile(const juce::File& folder, const juce::String& filename);

    // PresetCatalogue: every listed preset, in list order.
    std::vector<CatalogueEntry> getCatalogueEntries() const override;

    juce::File userDatabaseFile;
    juce::File factoryDatabaseFile;
    juce::File userPresetFolder;
    juce::File factoryPresetFolder;
    juce::Array<PresetData> presets;
    PresetData currentPreset;

private:
    void addPresetsFromFile(const juce::File& file, int type);
    void addPresetFromVar(const juce::var& entry, int type);
    // The record an entry gives; none for an entry the list leaves out.
    std::optional<PresetData> recordOf(const juce::var& entry, int type) const;
    const juce::File& folderOf(int type) const;
    // The listed preset the user chose: the one with the record's id, name and type, else the
    // first with its name and type; -1 for none.
    int findChosenPreset(const PresetData& record) const;
    // Writes the user database text and lists its user presets; false (shown) when not written.
    bool commitDatabase(const std::string& text, const juce::Array<PresetData>& known);
    // The factory presets, then the user presets of the document; those known keep their id.
    void listUserPresets(const juce::var& document, const juce::Array<PresetData>& known);
    bool writeDatabaseText(const std::string& text) const;
    int showDatabaseNotWritten() const;
};

// The first index of the same preset (equal name and type), or -1.
int findPresetIndex(const juce::Array<PresetData>& presets, const PresetData& record);
