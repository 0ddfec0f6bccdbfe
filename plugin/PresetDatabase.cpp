#include "PresetDatabase.h"

#include "PresetDatabaseLock.h"
#include "cPluginPath.h"
#include "cXmlReader.h"
#include "cLog.h"

#include <algorithm>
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

using Json = nlohmann::ordered_json; // keeps the keys of every entry read in their order

// A JSON value as the framework's var. The text is parsed by nlohmann, which checks its UTF-8 and
// takes any number: the framework's own parser overflows on a long integer.
juce::var varOf(const Json& value)
{
    switch (value.type())
    {
    case Json::value_t::object:
    {
        auto object = std::make_unique<juce::DynamicObject>();
        for (const auto& [key, member] : value.items())
            object->setProperty(juce::Identifier(juce::String::fromUTF8(key.c_str())), varOf(member));
        return juce::var(object.release());
    }
    case Json::value_t::array:
    {
        juce::Array<juce::var> items;
        for (const Json& item : value)
            items.add(varOf(item));
        return items;
    }
    case Json::value_t::string:
        return juce::String::fromUTF8(value.get_ref<const std::string&>().c_str());
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return static_cast<juce::int64>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
        return {};
    }
    return {};
}

juce::var parseJson(const char* text, std::size_t size)
{
    const Json document = Json::parse(text, text + size, nullptr, false);
    return document.is_discarded() ? juce::var() : varOf(document);
}

constexpr const char* kPresetsKey = "presets";
constexpr const char* kFilenameKey = "filename";
constexpr const char* kDefaultFilename = "default";

// Sets the stored keys of a record on an entry, in alphabetical order for a new entry; keys of
// an entry read from the file that the record does not store are kept.
void storeRecord(Json& entry, const PresetData& record)
{
    entry["author"] = record.author.toStdString();
    entry["creation"] = record.creation.toStdString();
    entry["description"] = record.description.toStdString();
    entry["favorite"] = record.favorite;
    entry[kFilenameKey] = record.filename.toStdString();
    entry["img"] = record.img;
    entry["instrument"] = record.instrument.toStdString();
    entry["lastModified"] = record.lastModified.toStdString();
    entry["name"] = record.name.toStdString();
    entry["tags"] = record.tags.joinIntoString(", ").toStdString();
}

Json databaseEntryOf(const PresetData& record)
{
    Json entry = Json::object();
    storeRecord(entry, record);
    return entry;
}

// The file name an entry gives its preset, as the loader reads it; none when it is no text.
std::optional<juce::String> filenameOf(const Json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const auto found = entry.find(kFilenameKey);
    if (found == entry.end())
        return juce::String(kDefaultFilename);
    if (!found->is_string())
        return std::nullopt;
    return juce::String::fromUTF8(found->get_ref<const std::string&>().c_str());
}

// An entry the loader leaves out of the list: it stays in the file as it was read.
bool isUnlisted(const Json& entry, const juce::File& folder)
{
    const std::optional<juce::String> filename = filenameOf(entry);
    return !filename || !PresetDatabase::getPresetFile(folder, *filename);
}

// The first entry that lists the preset file of this name, or -1.
int findEntry(const Json& entries, const juce::String& filename)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (filenameOf(entries[i]) == filename)
            return static_cast<int>(i);
    return -1;
}

// The database document as it stands on disk: {"presets": []} when there is none, nothing when
// the file cannot be read or holds no preset list (it is not overwritten then).
std::optional<Json> readDatabase(const juce::File& file)
{
    Json document = Json::object();
    document[kPresetsKey] = Json::array();
    if (!file.exists())
        return document;
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return std::nullopt;
    const char* text = static_cast<const char*>(data.getData());
    // Checked byte by byte: the bytes may be anything, and only the parser below reads them as text.
    if (std::all_of(text, text + data.getSize(), [](char c) { return juce::CharacterFunctions::isWhitespace(c); }))
        return document;
    Json read = Json::parse(text, text + data.getSize(), nullptr, false);
    if (read.is_discarded() || !read.is_object())
        return std::nullopt;
    const auto entries = read.find(kPresetsKey);
    if (entries == read.end())
        read[kPresetsKey] = Json::array();
    else if (!entries->is_array())
        return std::nullopt;
    return read;
}

// The document indented by four, UTF-8 unescaped, CR LF line ends.
std::string databaseTextOf(const Json& document)
{
    const std::string text = document.dump(kDatabaseIndent, ' ', false, Json::error_handler_t::replace);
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

// One read, change and write of the user database, under its lock from the read to the write.
struct DatabaseChange
{
    explicit DatabaseChange(const juce::File& file)
        : lock(file), document(lock.isRefused() ? std::nullopt : readDatabase(file))
    {
        if (lock.isRefused())
            cLog::getInstance()->print(cLog::kError, "Preset database %s stayed locked",
                                       file.getFullPathName().toRawUTF8());
        else if (!document)
            cLog::getInstance()->print(cLog::kError, "Preset database %s cannot be read and is kept as it is",
                                       file.getFullPathName().toRawUTF8());
    }

    bool isReady() const { return document.has_value(); }
    Json& entries() { return (*document)[kPresetsKey]; }
    std::string text() const { return databaseTextOf(*document); }

    PresetDatabaseLock lock;
    std::optional<Json> document;
};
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
    juce::MemoryBlock text;
    if (!file.existsAsFile() || !file.loadFileAsData(text))
        return;
    const juce::var document = parseJson(static_cast<const char*>(text.getData()), text.getSize());
    if (const juce::Array<juce::var>* entries = document["presets"].getArray())
        for (const juce::var& entry : *entries)
            addPresetFromVar(entry, type);
}

void PresetDatabase::addPresetFromVar(const juce::var& entry, int type)
{
    if (std::optional<PresetData> record = recordOf(entry, type))
        presets.add(*record);
}

std::optional<PresetData> PresetDatabase::recordOf(const juce::var& entry, int type) const
{
    PresetData record;
    record.fromVar(entry);
    record.type = type;
    if (!getPresetFile(folderOf(type), record.filename))
    {
        cLog::getInstance()->print(cLog::kInfo, "Preset %s left out: file name %s is no plain file name",
                                   record.name.toRawUTF8(), record.filename.toRawUTF8());
        return std::nullopt;
    }
    return record;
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
    return cXmlReader::parseFile(*file);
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
    // The file name is chosen under the lock, so another instance cannot take it meanwhile.
    DatabaseChange change(userDatabaseFile);
    if (!change.isReady())
        return showDatabaseNotWritten();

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

    change.entries().push_back(databaseEntryOf(record));
    juce::Array<PresetData> known = presets;
    known.add(record);
    if (!commitDatabase(change.text(), known))
    {
        // An unlisted file would only take the name from the next save.
        file.deleteFile();
        return kFailure;
    }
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
    DatabaseChange change(userDatabaseFile);
    if (!change.isReady())
        return showDatabaseNotWritten();

    juce::MemoryBlock previousState;
    const bool hasPreviousState = file->loadFileAsData(previousState);
    if (!writeState(*file, state))
    {
        showErrorMessage(kPresetFileNotWritten + file->getFullPathName());
        return kFailure;
    }

    PresetData listed = saved;
    listed.lastModified = now();
    // The entry as it stands now; listed again when another instance removed it meanwhile.
    Json& entries = change.entries();
    const int at = findEntry(entries, listed.filename);
    if (at >= 0)
        storeRecord(entries[static_cast<std::size_t>(at)], listed);
    else
        entries.push_back(databaseEntryOf(listed));

    juce::Array<PresetData> known = presets;
    known.getReference(index) = listed;
    if (!commitDatabase(change.text(), known))
    {
        // Back to what the database still lists.
        if (hasPreviousState)
            replaceFileContent(*file, previousState.getData(), previousState.getSize());
        return kFailure;
    }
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
    const PresetData listed = presets.getReference(index);

    // The database first: if it cannot be written, the preset is still whole.
    DatabaseChange change(userDatabaseFile);
    if (!change.isReady())
        return showDatabaseNotWritten();
    Json& entries = change.entries();
    const int at = findEntry(entries, listed.filename);
    if (at >= 0)
        entries.erase(entries.begin() + at);
    juce::Array<PresetData> known = presets;
    known.remove(index);
    if (!commitDatabase(change.text(), known))
        return kFailure;

    if (const std::optional<juce::File> file = getPresetFile(userPresetFolder, listed.filename))
        if (file->existsAsFile())
            file->deleteFile();
    return kSuccess;
}

bool PresetDatabase::saveDatabase()
{
    DatabaseChange change(userDatabaseFile);
    if (!change.isReady())
    {
        showDatabaseNotWritten();
        return false;
    }
    // The listed presets in list order, each over its entry as read, then the entries the list
    // leaves out, unchanged.
    const Json& read = change.entries();
    Json entries = Json::array();
    for (const PresetData& record : presets)
    {
        if (record.type != PresetData::kUser)
            continue;
        const int at = findEntry(read, record.filename);
        Json entry = at >= 0 ? read[static_cast<std::size_t>(at)] : Json::object();
        storeRecord(entry, record);
        entries.push_back(std::move(entry));
    }
    for (const Json& entry : read)
        if (isUnlisted(entry, userPresetFolder))
            entries.push_back(entry);
    change.entries() = std::move(entries);
    return writeDatabaseText(change.text());
}

bool PresetDatabase::commitDatabase(const std::string& text, const juce::Array<PresetData>& known)
{
    if (!writeDatabaseText(text))
        return false;
    listUserPresets(parseJson(text.data(), text.size()), known);
    return true;
}

void PresetDatabase::listUserPresets(const juce::var& document, const juce::Array<PresetData>& known)
{
    juce::Array<PresetData> list;
    for (const PresetData& record : presets)
        if (record.type == PresetData::kFactory)
            list.add(record);
    if (const juce::Array<juce::var>* entries = document[kPresetsKey].getArray())
    {
        for (const juce::var& entry : *entries)
        {
            std::optional<PresetData> record = recordOf(entry, PresetData::kUser);
            if (!record)
                continue;
            // A preset this instance knew keeps its id and colour, which the file does not hold.
            for (const PresetData& listed : known)
            {
                if (listed.type == PresetData::kUser && listed.filename == record->filename)
                {
                    record->id = listed.id;
                    record->color = listed.color;
                    break;
                }
            }
            list.add(*record);
        }
    }
    presets.swapWith(list);
}

bool PresetDatabase::writeDatabaseText(const std::string& text) const
{
    if (!userDatabaseFile.getParentDirectory().createDirectory().wasOk() ||
        !replaceFileContent(userDatabaseFile, text.data(), text.size()))
    {
        showDatabaseNotWritten();
        return false;
    }
    return true;
}

int PresetDatabase::showDatabaseNotWritten() const
{
    showErrorMessage(kDatabaseNotWritten + userDatabaseFile.getFullPathName());
    return kFailure;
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
