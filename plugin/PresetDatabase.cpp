#include "PresetDatabase.h"

#include "cPluginPath.h"
#include "cLog.h"

#include <nlohmann/json.hpp>

#include <string>

namespace
{
constexpr const char* kMissingPresetFile = "Couldn't find preset file";
constexpr const char* kCannotOverwriteFactory = "Cannot overwrite factory presets";
constexpr const char* kPresetToOverwriteNotFound = "Error finding preset to overwrite, try restarting the plugin";
constexpr const char* kFileToOverwriteMissing = "Error, file to overwrite does not exist: ";
constexpr const char* kPresetFileNotWritten = "Error while writing preset file ";
constexpr const char* kDatabaseNotWritten = "Error while writing preset database ";

constexpr int kDatabaseIndent = 4;
constexpr int kSuccess = 0;
constexpr int kFailure = 1;

juce::String now()
{
    return juce::Time::getCurrentTime().toString(true, true, true, true);
}

// The path a refused file name asked for, as the user would read it.
juce::String requestedPath(const juce::File& folder, const juce::String& filename)
{
    return folder.getFullPathName() + juce::File::getSeparatorString() + filename;
}

// Writes a temporary file beside the target and renames it over the target, so a failed write
// (full disk, missing folder) leaves the old file as it was.
bool replaceFileContent(const juce::File& target, const void* data, size_t size)
{
    const juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        out.write(data, size);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // A short write leaves no error status behind; the size tells.
    if (temporary.getFile().getSize() != static_cast<juce::int64>(size))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

bool writeState(const juce::File& file, const juce::XmlElement& state)
{
    juce::MemoryOutputStream text;
    state.writeTo(text); // XML declaration, UTF-8
    return replaceFileContent(file, text.getData(), text.getDataSize());
}

nlohmann::json databaseEntryOf(const PresetData& record)
{
    // Objects keep their keys sorted, which gives the file's alphabetical order.
    nlohmann::json entry = nlohmann::json::object();
    entry["author"] = record.author.toStdString();
    entry["creation"] = record.creation.toStdString();
    entry["description"] = record.description.toStdString();
    entry["favorite"] = record.favorite;
    entry["filename"] = record.filename.toStdString();
    entry["img"] = record.img;
    entry["instrument"] = record.instrument.toStdString();
    entry["lastModified"] = record.lastModified.toStdString();
    entry["name"] = record.name.toStdString();
    entry["tags"] = record.tags.joinIntoString(", ").toStdString();
    return entry;
}

// {"presets": [...]} of the user presets, indented by four, UTF-8 unescaped, CR LF line ends.
std::string databaseTextOf(const juce::Array<PresetData>& list)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const PresetData& record : list)
        if (record.type == PresetData::kUser)
            entries.push_back(databaseEntryOf(record));
    nlohmann::json document = nlohmann::json::object();
    document["presets"] = std::move(entries);

    const std::string text = document.dump(kDatabaseIndent, ' ', false, nlohmann::json::error_handler_t::replace);
    // Line feeds inside strings are escaped, so every one left is a line end.
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (const char c : text)
    {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}
} // namespace

PresetDatabase::PresetDatabase()
{
    const cPluginPath paths;
    userPresetFolder = paths.getPath(cPluginPath::kUserPreset);
    factoryPresetFolder = paths.getPath(cPluginPath::kFactoryPreset);
    userDatabaseFile = userPresetFolder.getChildFile(kDatabaseFileName);
    factoryDatabaseFile = factoryPresetFolder.getChildFile(kDatabaseFileName);

    loadDatabase();
    if (!presets.isEmpty())
        currentPreset = presets.getReference(0);
}

void PresetDatabase::loadDatabase()
{
    addPresetsFromFile(factoryDatabaseFile, PresetData::kFactory);
    addPresetsFromFile(userDatabaseFile, PresetData::kUser);
}

void PresetDatabase::addPresetsFromFile(const juce::File& file, int type)
{
    if (!file.existsAsFile())
        return;
    const juce::var document = juce::JSON::parse(file);
    if (const juce::Array<juce::var>* entries = document["presets"].getArray())
        for (const juce::var& entry : *entries)
            addPresetFromVar(entry, type);
}

void PresetDatabase::addPresetFromVar(const juce::var& entry, int type)
{
    PresetData record;
    record.fromVar(entry);
    record.type = type;
    if (!getPresetFile(folderOf(type), record.filename))
    {
        cLog::getInstance()->print(cLog::kInfo, "Preset %s left out: file name %s is no plain file name",
                                   record.name.toRawUTF8(), record.filename.toRawUTF8());
        return;
    }
    presets.add(record);
}

PresetData PresetDatabase::getPreset(int index) const
{
    if (index < 0 || index >= presets.size())
        return {};
    return presets.getReference(index);
}

const juce::File& PresetDatabase::folderOf(int type) const
{
    return type != PresetData::kFactory ? userPresetFolder : factoryPresetFolder;
}

bool PresetDatabase::presetExists(const PresetData& record) const
{
    return findPresetIndex(presets, record) >= 0;
}

std::unique_ptr<juce::XmlElement> PresetDatabase::loadPresetState(const PresetData& record, bool reportToUser)
{
    const juce::File& folder = folderOf(record.type);
    const std::optional<juce::File> file = getPresetFile(folder, record.filename);
    if (!file || !file->existsAsFile())
    {
        if (reportToUser)
            showErrorMessage(kMissingPresetFile);
        else
            cLog::getInstance()->print(cLog::kError, "%s %s", kMissingPresetFile,
                                       requestedPath(folder, record.filename).toRawUTF8());
        return nullptr;
    }

    currentPreset = record;
    return juce::parseXML(*file);
}

int PresetDatabase::saveNewPreset(PresetData record, const juce::XmlElement& state)
{
    record.lastModified = now();
    record.creation = record.lastModified;
    record.type = PresetData::kUser;

    if (!record.filename.endsWith(kPresetFileExtension))
        record.filename += kPresetFileExtension;
    if (!getPresetFile(userPresetFolder, record.filename))
    {
        showErrorMessage(kPresetFileNotWritten + requestedPath(userPresetFolder, record.filename));
        return kFailure;
    }
    const juce::String base = record.filename.upToLastOccurrenceOf(kPresetFileExtension, false, false);
    // "./" keeps a name that starts with '~' inside the folder.
    const juce::String prefix = base.startsWithChar('~') ? "./" + base : base;
    const juce::File file = userPresetFolder.getNonexistentChildFile(prefix, kPresetFileExtension, false);
    record.filename = file.getFileName();
    record.id = juce::Uuid();

    if (!writeState(file, state))
    {
        showErrorMessage(kPresetFileNotWritten + file.getFullPathName());
        return kFailure;
    }

    juce::Array<PresetData> list = presets;
    list.add(record);
    if (!writeDatabase(list))
    {
        // An unlisted file would only take the name from the next save.
        file.deleteFile();
        return kFailure;
    }
    presets.swapWith(list);
    currentPreset = record;
    return kSuccess;
}

int PresetDatabase::overwritePreset(const PresetData& record, const juce::XmlElement& state)
{
    if (record.type == PresetData::kFactory)
    {
        showErrorMessage(kCannotOverwriteFactory);
        return kFailure;
    }
    const int index = findChosenPreset(record);
    if (index < 0)
    {
        showErrorMessage(kPresetToOverwriteNotFound);
        return kFailure;
    }

    // The chosen preset's own file, whatever file name the record brings along.
    PresetData saved = record;
    saved.filename = presets.getReference(index).filename;
    saved.id = presets.getReference(index).id;

    const std::optional<juce::File> file = getPresetFile(userPresetFolder, saved.filename);
    if (!file || !file->existsAsFile())
    {
        showErrorMessage(kFileToOverwriteMissing + requestedPath(userPresetFolder, saved.filename));
        return kFailure;
    }

    juce::MemoryBlock previousState;
    const bool hasPreviousState = file->loadFileAsData(previousState);
    if (!writeState(*file, state))
    {
        showErrorMessage(kPresetFileNotWritten + file->getFullPathName());
        return kFailure;
    }

    juce::Array<PresetData> list = presets;
    PresetData& entry = list.getReference(index);
    entry = saved;
    entry.lastModified = now();
    if (!writeDatabase(list))
    {
        // Back to what the database still lists.
        if (hasPreviousState)
            replaceFileContent(*file, previousState.getData(), previousState.getSize());
        return kFailure;
    }
    presets.swapWith(list);
    currentPreset = saved;
    return kSuccess;
}

int PresetDatabase::deletePreset(const PresetData& record)
{
    if (record.type == PresetData::kFactory)
        return kFailure;
    const int index = findChosenPreset(record);
    if (index < 0)
        return kFailure;

    // The database first: if it cannot be written, the preset is still whole.
    juce::Array<PresetData> list = presets;
    list.remove(index);
    if (!writeDatabase(list))
        return kFailure;

    if (const std::optional<juce::File> file = getPresetFile(userPresetFolder, presets.getReference(index).filename))
        if (file->existsAsFile())
            file->deleteFile();
    presets.swapWith(list);
    return kSuccess;
}

bool PresetDatabase::saveDatabase()
{
    return writeDatabase(presets);
}

bool PresetDatabase::writeDatabase(const juce::Array<PresetData>& list) const
{
    const std::string text = databaseTextOf(list);
    if (!userDatabaseFile.getParentDirectory().createDirectory().wasOk() ||
        !replaceFileContent(userDatabaseFile, text.data(), text.size()))
    {
        showErrorMessage(kDatabaseNotWritten + userDatabaseFile.getFullPathName());
        return false;
    }
    return true;
}

int PresetDatabase::findChosenPreset(const PresetData& record) const
{
    for (int i = 0; i < presets.size(); ++i)
    {
        const PresetData& listed = presets.getReference(i);
        if (listed.id == record.id && listed.name == record.name && listed.type == record.type)
            return i;
    }
    return findPresetIndex(presets, record);
}

std::optional<juce::File> PresetDatabase::getPresetFile(const juce::File& folder, const juce::String& filename)
{
    if (filename.isEmpty() || filename == "." || filename == ".." || filename.containsAnyOf("/\\") ||
        filename.equalsIgnoreCase(PresetDatabase::kDatabaseFileName))
        return std::nullopt;
#if JUCE_WINDOWS
    // "name:stream" would write an alternate data stream.
    if (filename.containsChar(':'))
        return std::nullopt;
#endif
    // "./" keeps a name that starts with '~' inside the folder.
    return folder.getChildFile("./" + filename);
}

int findPresetIndex(const juce::Array<PresetData>& presets, const PresetData& record)
{
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference(i).name == record.name && presets.getReference(i).type == record.type)
            return i;
    return -1;
}
