/*
 * Runs PresetDatabase against real files in a temporary installation with a factory and a user
 * preset folder. The fixture writes the database and preset files, a test then constructs a
 * PresetDatabase on them and loads, saves, overwrites or deletes, and the outcome is checked in
 * three places: the list in memory, the bytes on disk and the messages that would have been shown.
 * A second PresetDatabase built on the same folder often serves as the reader. Small scope objects
 * collect the messages and make file writes fail.
 */
#include "TestDataFolder.h"

#include "plugin/ErrorMessage.h"
#include "plugin/PresetDatabase.h"
#include "plugin/PresetDatabaseLock.h"
#include "cLog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <initializer_list>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace
{
// Collects what showErrorMessage is given while it lives.
class ErrorMessages
{
public:
    // Installs the new sink while m_previous is being initialised, since the call returns the sink
    // it replaces. The lambda holds this, so the object must stay where it was built for as long
    // as the sink is set.
    ErrorMessages()
        : m_previous(setErrorMessageSink([this](const juce::String& text) { m_texts.push_back(text.toStdString()); }))
    {}
    // Puts the old sink back before m_texts is destroyed, so no message can reach a list that is
    // gone.
    ~ErrorMessages() { setErrorMessageSink(std::move(m_previous)); }

    // The texts so far; the list starts empty again.
    std::vector<std::string> take() { return std::exchange(m_texts, {}); }

private:
    std::vector<std::string> m_texts;
    ErrorMessageSink m_previous;
};

// File writes beyond a few bytes fail for the scope, as on a full disk (root included).
class ScopedFullDisk
{
public:
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. The signal is
    // ignored before the limit is set, so such a write returns an error instead.
    ScopedFullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the old limits and lowers the soft one only. With the hard limit unchanged,
        // the destructor can raise the soft one again without special rights.
        rlimit limit = m_old;
        limit.rlim_cur = kBytesThatFit;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFullDisk()
    {
        // The limit is lifted before the signal gets its old handler back, so no write can meet
        // the limit with the default action in place.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isActive() const { return m_active; }

private:
    // Less than the smallest database text: an empty list takes 23 bytes, namely a brace, a line
    // end of two, 17 characters, another line end and a brace.
    static constexpr rlim_t kBytesThatFit = 16;
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// Puts a line end between the lines and none after the last, as in the database files: the lines
// "{" and "}" give four bytes.
std::string crlfLines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += (text.empty() ? "" : "\r\n") + std::string(line);
    return text;
}

// A file that cannot be read gives an empty string, so a comparison with expected contents fails
// without a separate check for existence.
std::string bytesOf(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    return data.toString().toStdString();
}

// Plain construction of a juce::String from char data expects ASCII; the pointer type says that
// the bytes are UTF-8.
juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

// The smallest state that can be told apart: one child with one number. Tests give each save its
// own number and read it back to see which save a file holds.
std::unique_ptr<juce::XmlElement> stateWith(int volume)
{
    auto state = std::make_unique<juce::XmlElement>("Q8M_Parameters");
    state->createNewChildElement("PARAM")->setAttribute("value", volume);
    return state;
}

// Gives -1 for no state, no child or no value. The tests write positive numbers, so -1 cannot be
// mistaken for a stored one.
int volumeIn(const juce::XmlElement* state)
{
    if (state == nullptr || state->getFirstChildElement() == nullptr)
        return -1;
    return state->getFirstChildElement()->getIntAttribute("value", -1);
}

int volumeIn(const juce::File& file)
{
    // A missing file or one that is no XML parses to null and so also gives -1. The parsed element
    // lives until the end of this statement, long enough for the inner call.
    return volumeIn(juce::parseXML(file).get());
}

// Sets no id, so the record keeps one that belongs to no listed preset. The database then has to
// find its target by name and kind, not by id.
PresetData record(const char* name, const char* filename, int type = PresetData::kUser)
{
    PresetData r;
    r.name = name;
    r.filename = filename;
    r.type = type;
    return r;
}

// Writes one string for each preset in list order, such as "Mine (user) mine.qvb", and leaves the
// mark out for factory presets. One comparison thus covers order, kind, name and file name.
std::vector<std::string> namesOf(const PresetDatabase& database)
{
    std::vector<std::string> names;
    for (const PresetData& r : database.presets)
        names.push_back(r.name.toStdString() + (r.type == PresetData::kUser ? " (user)" : "") + " " +
                        r.filename.toStdString());
    return names;
}

class PresetDatabaseTest : public testing::Test
{
protected:
    // Both members are already built here, so the temporary installation is in place when the two
    // folders are made. Neither folder holds a database file yet.
    PresetDatabaseTest()
    {
        factoryFolder().createDirectory();
        userFolder().createDirectory();
    }

    juce::File factoryFolder() const { return install.getDataFolder().getChildFile("Preset"); }
    juce::File userFolder() const { return install.getUserFolder().getChildFile("Preset"); }
    juce::File userDatabase() const { return userFolder().getChildFile("presets.qvdb"); }

    // ASSERT_ macros leave only the function they stand in: after a failure here the test is
    // marked as failed but continues behind the call.
    static void writeText(const juce::File& file, const std::string& text)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
        // Writes the bytes as they are, without converting line ends, which the byte comparisons
        // and the text with broken UTF-8 depend on.
        ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));
    }
    static void writeState(const juce::File& file, int volume) { ASSERT_TRUE(stateWith(volume)->writeTo(file)); }

    // Two factory presets (files present) and a user database naming the user presets given.
    void writeInstallation(const std::string& userEntries = "")
    {
        // The two entries differ on purpose: Grand has an img and no id, Piano an id and no img.
        // They take indexes 0 and 1, so user presets start at 2 in the tests that call this.
        writeText(factoryFolder().getChildFile("presets.qvdb"),
                  R"({"presets": [{"name": "Grand", "filename": "grand.qvb", "type": 1, "img": 3},)"
                  R"( {"name": "Piano", "filename": "piano.qvb", "id": "00112233445566778899aabbccddeeff"}]})");
        writeState(factoryFolder().getChildFile("grand.qvb"), 11);
        writeState(factoryFolder().getChildFile("piano.qvb"), 12);
        // Without entries no user database is written, and the first save has to create the file.
        if (!userEntries.empty())
            writeText(userDatabase(), "{\"presets\": [" + userEntries + "]}");
    }

    // Leftovers of a write that did not finish.
    int temporaryFilesIn(const juce::File& folder) const
    {
        int count = 0;
        // JUCE's TemporaryFile puts "_temp" into the names it makes beside a target, so this
        // pattern finds such files. Sub-folders are not searched.
        for (const juce::File& file : folder.findChildFiles(juce::File::findFiles, false, "*_temp*"))
            count += file.exists() ? 1 : 0;
        return count;
    }

    // Declared before errors, so the folders exist first and are removed last, after the message
    // sink has been put back.
    q8m_test::TestDataFolder install;
    ErrorMessages errors;
};
} // namespace

TEST_F(PresetDatabaseTest, WithoutDatabaseFilesTheListIsEmptyAndTheCurrentRecordIsDefault)
{
    const PresetDatabase database;
    EXPECT_EQ(database.getPresetCount(), 0);
    EXPECT_EQ(database.currentPreset.name, "");
    EXPECT_EQ(database.currentPreset.filename, "");
    EXPECT_EQ(database.currentPreset.type, PresetData::kFactory);
    EXPECT_TRUE(database.currentPreset.tags.isEmpty());
    // A record that stands for no preset still gets an id of its own.
    EXPECT_FALSE(database.currentPreset.id.isNull());
    EXPECT_EQ(database.userPresetFolder, userFolder());
    EXPECT_EQ(database.factoryPresetFolder, factoryFolder());
    EXPECT_EQ(database.userDatabaseFile, userDatabase());
    EXPECT_EQ(database.factoryDatabaseFile, factoryFolder().getChildFile("presets.qvdb"));
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetDatabaseTest, BrokenOrForeignDatabaseFilesGiveNothingAndNoMessage)
{
    // In order: JSON that breaks off, an array at the top level, a "presets" that is no array, and
    // an empty file. Both databases get the same text, so neither can fill the list.
    for (const char* text : { "{\"presets\": [", "[1, 2]", "{\"presets\": 5}", "" })
    {
        writeText(factoryFolder().getChildFile("presets.qvdb"), text);
        writeText(userDatabase(), text);
        const PresetDatabase database;
        EXPECT_EQ(database.getPresetCount(), 0) << text;
    }
    EXPECT_TRUE(errors.take().empty());
}

// Numbers past any integer type and text that is no UTF-8 are read, or refused, without the
// parser overflowing or reading past the text.
TEST_F(PresetDatabaseTest, LongNumbersAndBrokenTextAreReadSafely)
{
    // The second number is the largest unsigned 64-bit value, which a signed 64-bit integer cannot
    // hold; the first has 26 digits and fits neither. The entry must be listed all the same.
    writeText(userDatabase(), "{\"presets\": [{\"name\": \"Big\", \"filename\": \"big.qvb\", "
                              "\"type\": 22222222222222222222222222, \"favorite\": 18446744073709551615}]}");
    EXPECT_EQ(PresetDatabase().getPreset(0).name, "Big");

    // The byte C1 cannot occur in valid UTF-8. One such string refuses the whole file, so the
    // count is 0 and not one damaged entry.
    const char broken[] = "{\"presets\": [{\"name\": \"\xC1\xF8\", \"filename\": \"b.qvb\"}]}";
    // The size leaves out the terminating zero that the array holds, so the file ends with the
    // closing brace.
    ASSERT_TRUE(userDatabase().replaceWithData(broken, sizeof(broken) - 1));
    EXPECT_EQ(PresetDatabase().getPresetCount(), 0);
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetDatabaseTest, FactoryEntriesComeFirstAndEveryFieldDefaults)
{
    // The tags have spaces on the wrong sides of the comma and must come out trimmed, as "warm"
    // and "vintage". The second entry has a name alone, which shows what the other fields default
    // to.
    writeInstallation(R"({"name": "Mine", "tags": " warm ,vintage", "favorite": true, "author": "Ann",)"
                      R"( "description": "soft", "creation": "c", "lastModified": "m", "instrument": "EP",)"
                      R"( "img": 4, "color": 2, "type": 0, "filename": "mine.qvb"},)"
                      R"( {"name": "Bare"})");
    const PresetDatabase database;
    // An entry without a "filename" key is listed with the file name "default". An empty file name
    // is treated differently: such an entry is left out of the list.
    ASSERT_EQ(namesOf(database), (std::vector<std::string> { "Grand grand.qvb", "Piano piano.qvb",
                                                             "Mine (user) mine.qvb", "Bare (user) default" }));

    // The kind comes from the file, whatever the entry says.
    EXPECT_EQ(database.presets[0].type, PresetData::kFactory);
    EXPECT_EQ(database.presets[0].img, 3);
    EXPECT_EQ(database.presets[1].id.toString(), "00112233445566778899aabbccddeeff");

    const PresetData& mine = database.presets.getReference(2);
    EXPECT_EQ(mine.type, PresetData::kUser);
    EXPECT_EQ(mine.tags, juce::StringArray({ "warm", "vintage" }));
    EXPECT_TRUE(mine.favorite);
    EXPECT_EQ(mine.author, "Ann");
    EXPECT_EQ(mine.description, "soft");
    EXPECT_EQ(mine.creation, "c");
    EXPECT_EQ(mine.lastModified, "m");
    EXPECT_EQ(mine.instrument, "EP");
    EXPECT_EQ(mine.img, 4);
    EXPECT_EQ(mine.color, 2);

    const PresetData& bare = database.presets.getReference(3);
    EXPECT_TRUE(bare.tags.isEmpty());
    EXPECT_FALSE(bare.favorite);
    EXPECT_EQ(bare.author, "");
    EXPECT_EQ(bare.img, 0);
    EXPECT_FALSE(bare.id.isNull());
    // The file gives neither entry an id, so each got a fresh one when it was read.
    EXPECT_NE(bare.id, mine.id);

    // The first preset is the current record.
    EXPECT_EQ(database.currentPreset.name, "Grand");
    EXPECT_EQ(database.currentPreset.id, database.presets[0].id);
}

TEST_F(PresetDatabaseTest, SameNameInBothKindsIsTwoPresets)
{
    // The file name is the same as the factory preset's too, which is no conflict because each
    // kind has its own folder.
    writeInstallation(R"({"name": "Piano", "filename": "piano.qvb"})");
    const PresetDatabase database;
    ASSERT_EQ(database.getPresetCount(), 3);
    EXPECT_TRUE(database.presetExists(record("Piano", "", PresetData::kFactory)));
    EXPECT_TRUE(database.presetExists(record("Piano", "", PresetData::kUser)));
    EXPECT_TRUE(database.presetExists(record("Grand", "", PresetData::kFactory)));
    EXPECT_FALSE(database.presetExists(record("Grand", "", PresetData::kUser)));
    // Names are compared with regard to case: "piano" does not find "Piano".
    EXPECT_FALSE(database.presetExists(record("piano", "", PresetData::kFactory)));
    EXPECT_EQ(findPresetIndex(database.presets, record("Piano", "", PresetData::kUser)), 2);
    EXPECT_EQ(findPresetIndex(database.presets, record("Piano", "", PresetData::kFactory)), 1);
}

TEST_F(PresetDatabaseTest, GetPresetOutsideTheListGivesAnEmptyRecord)
{
    writeInstallation();
    const PresetDatabase database;
    // The list holds two presets, so 2 is the first index past its end.
    for (const int index : { -1, 2, 100 })
    {
        const PresetData r = database.getPreset(index);
        EXPECT_EQ(r.name, "") << index;
        EXPECT_EQ(r.filename, "");
        EXPECT_EQ(r.type, PresetData::kFactory);
        EXPECT_FALSE(r.favorite);
        EXPECT_EQ(r.img, 0);
        EXPECT_EQ(r.color, 0);
        EXPECT_FALSE(r.id.isNull());
    }
    EXPECT_EQ(database.getPreset(1).name, "Piano");
}

TEST_F(PresetDatabaseTest, LoadingAPresetReadsItsFileAndMakesItCurrent)
{
    // The list becomes Grand 0, Piano 1, Mine 2, Gone 3, Broken 4. Nothing writes gone.qvb, and
    // broken.qvb gets text that does not parse, so the last two fail in different ways.
    writeInstallation(R"({"name": "Mine", "filename": "mine.qvb"}, {"name": "Gone", "filename": "gone.qvb"},)"
                      R"( {"name": "Broken", "filename": "broken.qvb"})");
    writeState(userFolder().getChildFile("mine.qvb"), 21);
    writeText(userFolder().getChildFile("broken.qvb"), "no XML at all");
    PresetDatabase database;

    // Index 1 is a factory preset and index 2 a user preset, so the two loads read from different
    // folders.
    EXPECT_EQ(volumeIn(database.loadPresetState(database.getPreset(1)).get()), 12);
    EXPECT_EQ(database.currentPreset.name, "Piano");
    EXPECT_EQ(volumeIn(database.loadPresetState(database.getPreset(2)).get()), 21);
    EXPECT_EQ(database.currentPreset.name, "Mine");
    EXPECT_TRUE(errors.take().empty());

    // A missing file is shown and leaves the current record.
    EXPECT_EQ(database.loadPresetState(database.getPreset(3)), nullptr);
    EXPECT_EQ(errors.take(), std::vector<std::string> { "Couldn't find preset file" });
    EXPECT_EQ(database.currentPreset.name, "Mine");

    // A file that is no XML: none, but the record is already current.
    EXPECT_EQ(database.loadPresetState(database.getPreset(4)), nullptr);
    EXPECT_TRUE(errors.take().empty());
    EXPECT_EQ(database.currentPreset.name, "Broken");

    // Without a user to see it, the missing file is only logged.
    cLog::getInstance()->enableLevel(cLog::kError, true);
    testing::internal::CaptureStderr();
    // The false turns the message off. The log line carries the full path, while the text shown to
    // the user above does not.
    EXPECT_EQ(database.loadPresetState(database.getPreset(3), false), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    cLog::getInstance()->enableLevel(cLog::kError, false);
    EXPECT_TRUE(errors.take().empty());
    EXPECT_NE(
        log.find("Couldn't find preset file " + userFolder().getChildFile("gone.qvb").getFullPathName().toStdString()),
        std::string::npos)
        << log;
}

TEST_F(PresetDatabaseTest, DatabaseFileIsWrittenByteForByteAndReadBack)
{
    PresetDatabase database;
    // An empty list is still written as a complete file, so a later read finds valid JSON.
    ASSERT_TRUE(database.saveDatabase());
    EXPECT_EQ(bytesOf(userDatabase()), crlfLines({ "{", "    \"presets\": []", "}" }));

    // Put in to be left out: three records go into the list and the file receives the two user
    // ones.
    PresetData factory = record("Factory", "f.qvb", PresetData::kFactory);
    PresetData first = record("", "a.qvb");
    first.name = utf8("Fl\xc3\xbcgel \"Warm\"");
    first.author = "Ann";
    first.description = "back\\slash";
    first.creation = "9 Mar 2024 14:03:05";
    first.lastModified = "10 Mar 2024 08:00:00";
    first.favorite = true;
    first.img = 7;
    first.color = 5;
    first.instrument = "EP";
    first.tags = juce::StringArray({ "warm", "vintage" });
    PresetData second = record("Plain", "b.qvb");
    database.presets.addArray({ factory, first, second });
    ASSERT_TRUE(database.saveDatabase());

    // Keys are in alphabetical order, quotes and backslashes are escaped, and the umlaut stays as
    // its two UTF-8 bytes. Tags are joined into one string with a comma and a space. The indent is
    // four spaces a level, and no line end follows the last brace.
    EXPECT_EQ(bytesOf(userDatabase()), crlfLines({
                                           "{",
                                           "    \"presets\": [",
                                           "        {",
                                           "            \"author\": \"Ann\",",
                                           "            \"creation\": \"9 Mar 2024 14:03:05\",",
                                           "            \"description\": \"back\\\\slash\",",
                                           "            \"favorite\": true,",
                                           "            \"filename\": \"a.qvb\",",
                                           "            \"img\": 7,",
                                           "            \"instrument\": \"EP\",",
                                           "            \"lastModified\": \"10 Mar 2024 08:00:00\",",
                                           "            \"name\": \"Fl\xc3\xbcgel \\\"Warm\\\"\",",
                                           "            \"tags\": \"warm, vintage\"",
                                           "        },",
                                           "        {",
                                           "            \"author\": \"\",",
                                           "            \"creation\": \"\",",
                                           "            \"description\": \"\",",
                                           "            \"favorite\": false,",
                                           "            \"filename\": \"b.qvb\",",
                                           "            \"img\": 0,",
                                           "            \"instrument\": \"\",",
                                           "            \"lastModified\": \"\",",
                                           "            \"name\": \"Plain\",",
                                           "            \"tags\": \"\"",
                                           "        }",
                                           "    ]",
                                           "}",
                                       }));

    const PresetDatabase reread;
    // No factory database exists in this test, so the user presets start at index 0.
    ASSERT_EQ(reread.getPresetCount(), 2);
    const PresetData& back = reread.presets.getReference(0);
    EXPECT_EQ(back.name, first.name);
    EXPECT_EQ(back.author, first.author);
    EXPECT_EQ(back.description, first.description);
    EXPECT_EQ(back.creation, first.creation);
    EXPECT_EQ(back.lastModified, first.lastModified);
    EXPECT_EQ(back.filename, first.filename);
    EXPECT_EQ(back.instrument, first.instrument);
    EXPECT_EQ(back.img, 7);
    EXPECT_TRUE(back.favorite);
    EXPECT_EQ(back.tags, first.tags);
    EXPECT_EQ(back.type, PresetData::kUser);
    // Neither colour nor id is stored.
    EXPECT_EQ(back.color, 0);
    // Ids are made anew on reading, so an id identifies a preset within one PresetDatabase object
    // and cannot be compared with that of another one reading the same file.
    EXPECT_NE(back.id, first.id);
    EXPECT_TRUE(reread.presets.getReference(1).tags.isEmpty());
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetDatabaseTest, SavingANewPresetWritesItsFileListsItAndMakesItCurrent)
{
    writeInstallation();
    PresetDatabase database;

    // The record claims to be a factory preset and its file name has no extension. Saving must
    // turn it into a user preset stored as "Piano.qvb".
    PresetData piano = record("Piano", "Piano", PresetData::kFactory);
    piano.tags = juce::StringArray({ "soft" });
    // The time is taken on both sides of the save because its text changes with the second; the
    // stored one has to equal either.
    const juce::String before = juce::Time::getCurrentTime().toString(true, true, true, true);
    ASSERT_EQ(database.saveNewPreset(piano, *stateWith(31)), 0);
    const juce::String after = juce::Time::getCurrentTime().toString(true, true, true, true);
    // Name and file name are both taken by now. The name may repeat, but the file name gets a
    // number and becomes "Piano2.qvb", so the first preset's file keeps its 31.
    ASSERT_EQ(database.saveNewPreset(record("Piano", "Piano.qvb"), *stateWith(32)), 0);
    ASSERT_EQ(database.saveNewPreset(record("Other", "Other.qvb"), *stateWith(33)), 0);
    EXPECT_TRUE(errors.take().empty());

    EXPECT_EQ(namesOf(database),
              (std::vector<std::string> { "Grand grand.qvb", "Piano piano.qvb", "Piano (user) Piano.qvb",
                                          "Piano (user) Piano2.qvb", "Other (user) Other.qvb" }));
    const PresetData& saved = database.presets.getReference(2);
    EXPECT_TRUE(saved.creation == before || saved.creation == after) << saved.creation;
    EXPECT_EQ(saved.lastModified, saved.creation);
    EXPECT_EQ(saved.tags, juce::StringArray({ "soft" }));
    // The new entry does not take over the id of the record passed in, so saving one record twice
    // gives two presets that can be told apart.
    EXPECT_NE(saved.id, piano.id);
    EXPECT_NE(saved.id, database.presets[3].id);

    EXPECT_EQ(volumeIn(userFolder().getChildFile("Piano.qvb")), 31);
    EXPECT_EQ(volumeIn(userFolder().getChildFile("Piano2.qvb")), 32);
    // Position 0 makes rfind a prefix test: the file must begin with the XML declaration.
    EXPECT_TRUE(
        bytesOf(userFolder().getChildFile("Other.qvb")).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0) == 0);

    EXPECT_EQ(database.currentPreset.name, "Other");
    EXPECT_EQ(database.currentPreset.filename, "Other.qvb");
    EXPECT_EQ(database.currentPreset.id, database.presets[4].id);

    // The user database lists the user presets only.
    const PresetDatabase reread;
    EXPECT_EQ(namesOf(reread), namesOf(database));
    EXPECT_EQ(temporaryFilesIn(userFolder()), 0);
}

TEST_F(PresetDatabaseTest, OverwritingRefusesFactoryAndUnknownPresetsAndMissingFiles)
{
    writeInstallation(R"({"name": "Mine", "filename": "mine.qvb"})");
    PresetDatabase database;
    const std::string databaseBefore = bytesOf(userDatabase());

    // Three reasons to refuse, each with its own message: a factory preset, a name that is not
    // listed, and a listed preset whose file is missing, since mine.qvb is named in the database
    // but not written. A refusal returns 1.
    EXPECT_EQ(database.overwritePreset(database.getPreset(0), *stateWith(1)), 1);
    EXPECT_EQ(database.overwritePreset(record("Nobody", "mine.qvb"), *stateWith(1)), 1);
    // getPreset gives a copy, so the new description can reach the list only through a successful
    // overwrite.
    PresetData mine = database.getPreset(2);
    mine.description = "changed";
    EXPECT_EQ(database.overwritePreset(mine, *stateWith(1)), 1);
    EXPECT_EQ(errors.take(), (std::vector<std::string> {
                                 "Cannot overwrite factory presets",
                                 "Error finding preset to overwrite, try restarting the plugin",
                                 "Error, file to overwrite does not exist: " +
                                     userFolder().getChildFile("mine.qvb").getFullPathName().toStdString(),
                             }));

    // Nothing changed, not even in memory.
    EXPECT_EQ(database.presets[2].description, "");
    EXPECT_FALSE(userFolder().getChildFile("mine.qvb").exists());
    EXPECT_EQ(bytesOf(userDatabase()), databaseBefore);
    EXPECT_EQ(database.currentPreset.name, "Grand");
}

TEST_F(PresetDatabaseTest, OverwritingReplacesTheEntryAndTheFile)
{
    writeInstallation();
    PresetDatabase database;
    ASSERT_EQ(database.saveNewPreset(record("Mine", "Mine"), *stateWith(41)), 0);

    // Copying the current record keeps the id of the saved preset, which lets the overwrite find
    // its entry.
    PresetData changed = database.currentPreset;
    changed.description = "brighter";
    changed.lastModified = "kept by the caller";
    ASSERT_EQ(database.overwritePreset(changed, *stateWith(42)), 0);
    EXPECT_TRUE(errors.take().empty());

    EXPECT_EQ(volumeIn(userFolder().getChildFile("Mine.qvb")), 42);
    ASSERT_EQ(database.getPresetCount(), 3);
    EXPECT_EQ(database.presets[2].description, "brighter");
    // The list entry gets a new time of change, while the current record keeps the text that the
    // caller passed. The two therefore differ in this field after an overwrite.
    EXPECT_NE(database.presets[2].lastModified, "kept by the caller");
    EXPECT_EQ(database.currentPreset.lastModified, "kept by the caller");
    EXPECT_EQ(database.currentPreset.description, "brighter");
    EXPECT_EQ(PresetDatabase().presets[2].description, "brighter");
}

TEST_F(PresetDatabaseTest, OverwriteAndDeleteActOnTheChosenOfTwoPresetsWithOneName)
{
    writeInstallation();
    PresetDatabase database;
    // Both saves ask for Piano.qvb; the second gets Piano2.qvb. The pair ends up at indexes 2 and
    // 3 with one name between them.
    ASSERT_EQ(database.saveNewPreset(record("Piano", "Piano.qvb"), *stateWith(51)), 0);
    ASSERT_EQ(database.saveNewPreset(record("Piano", "Piano.qvb"), *stateWith(52)), 0);
    const juce::File firstFile = userFolder().getChildFile("Piano.qvb");
    const juce::File secondFile = userFolder().getChildFile("Piano2.qvb");

    // The save pop-up derives the file name from the name; the id tells which preset it is.
    PresetData second = database.getPreset(3);
    second.filename = "Piano.qvb";
    second.description = "second";
    // The id leads to index 3, whose own file is Piano2.qvb. That file gets 53, and Piano.qvb
    // keeps 51 although the record names it.
    ASSERT_EQ(database.overwritePreset(second, *stateWith(53)), 0);
    EXPECT_EQ(volumeIn(firstFile), 51);
    EXPECT_EQ(volumeIn(secondFile), 53);
    EXPECT_EQ(database.presets[2].description, "");
    EXPECT_EQ(database.presets[3].description, "second");
    EXPECT_EQ(database.presets[3].filename, "Piano2.qvb");
    EXPECT_EQ(database.currentPreset.filename, "Piano2.qvb");
    EXPECT_EQ(database.currentPreset.id, database.presets[3].id);

    // A record of no listed id means the first of its name.
    ASSERT_EQ(database.overwritePreset(record("Piano", "Piano2.qvb"), *stateWith(54)), 0);
    EXPECT_EQ(volumeIn(firstFile), 54);
    EXPECT_EQ(volumeIn(secondFile), 53);

    // Ids are not stored in the database file, so the remaining preset must keep this one in
    // memory while the list changes around it.
    const juce::Uuid firstId = database.presets[2].id;
    ASSERT_EQ(database.deletePreset(database.getPreset(3)), 0);
    EXPECT_TRUE(firstFile.existsAsFile());
    EXPECT_FALSE(secondFile.exists());
    ASSERT_EQ(database.getPresetCount(), 3);
    EXPECT_EQ(database.presets[2].id, firstId);
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetDatabaseTest, DeletingRemovesFileAndEntryButKeepsTheCurrentRecord)
{
    writeInstallation(R"({"name": "A", "filename": "a.qvb"}, {"name": "B", "filename": "b.qvb"})");
    writeState(userFolder().getChildFile("a.qvb"), 61);
    writeState(userFolder().getChildFile("b.qvb"), 62);
    PresetDatabase database;
    // Makes A the current preset, so that the deletion below hits the current one.
    ASSERT_NE(database.loadPresetState(database.getPreset(2)), nullptr);

    // Deleting a factory preset or an unknown name returns 1 without any message, unlike
    // overwriting, which explains its refusal.
    EXPECT_EQ(database.deletePreset(database.getPreset(0)), 1);
    EXPECT_EQ(database.deletePreset(record("Nobody", "a.qvb")), 1);
    EXPECT_EQ(database.getPresetCount(), 4);
    EXPECT_TRUE(factoryFolder().getChildFile("grand.qvb").existsAsFile());
    EXPECT_TRUE(userFolder().getChildFile("a.qvb").existsAsFile());

    ASSERT_EQ(database.deletePreset(database.getPreset(2)), 0);
    EXPECT_FALSE(userFolder().getChildFile("a.qvb").exists());
    EXPECT_EQ(namesOf(database), (std::vector<std::string> { "Grand grand.qvb", "Piano piano.qvb", "B (user) b.qvb" }));
    // The current record stays as it was although its entry and its file are gone, so it can name
    // a preset that is no longer in the list.
    EXPECT_EQ(database.currentPreset.name, "A");
    EXPECT_EQ(namesOf(PresetDatabase()), namesOf(database));
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetDatabaseTest, EntriesLeftOutOfTheListStayInTheFileByteForByte)
{
    // As this program writes them: two entries the list leaves out around a listed one, each
    // with a key the records do not hold.
    const std::string emptyName = crlfLines({
        "        {",
        "            \"author\": \"Ann\",",
        "            \"filename\": \"\",",
        "            \"name\": \"Fl\xc3\xbcgel\",",
        "            \"rating\": 3",
        "        }",
    });
    const std::string escaping = crlfLines({
        "        {",
        "            \"filename\": \"../up.qvb\",",
        "            \"name\": \"Up\",",
        "            \"tags\": \"a, b\"",
        "        }",
    });
    const std::string listed = crlfLines({
        "        {",
        "            \"filename\": \"c.qvb\",",
        "            \"name\": \"C\",",
        "            \"rating\": 4",
        "        }",
    });
    writeInstallation();
    // Puts a left-out entry before and one after the listed entry, so keeping them must not depend
    // on their place in the array.
    writeText(userDatabase(), crlfLines({ "{", "    \"presets\": [" }) + "\r\n" + emptyName + ",\r\n" + listed +
                                  ",\r\n" + escaping + "\r\n" + crlfLines({ "    ]", "}" }));
    writeState(userFolder().getChildFile("c.qvb"), 31);
    PresetDatabase database;
    ASSERT_EQ(namesOf(database), (std::vector<std::string> { "Grand grand.qvb", "Piano piano.qvb", "C (user) c.qvb" }));

    // Searches for the left-out entries as whole blocks, indentation included. For the listed
    // entry it looks for the unknown key alone, because the overwrite rewrites its other fields.
    const auto expectKept = [&](const char* step) {
        const std::string text = bytesOf(userDatabase());
        EXPECT_NE(text.find(emptyName), std::string::npos) << step << "\n" << text;
        EXPECT_NE(text.find(escaping), std::string::npos) << step << "\n" << text;
        EXPECT_NE(text.find("\"rating\": 4"), std::string::npos) << step << "\n" << text;
    };
    ASSERT_EQ(database.saveNewPreset(record("New", "New"), *stateWith(32)), 0);
    expectKept("save");
    // C is at index 2, and the preset just saved stands behind it at 3, where the deletion below
    // takes it.
    PresetData c = database.getPreset(2);
    c.description = "changed";
    ASSERT_EQ(database.overwritePreset(c, *stateWith(33)), 0);
    expectKept("overwrite");
    ASSERT_EQ(database.deletePreset(database.getPreset(3)), 0);
    expectKept("delete");
    ASSERT_TRUE(database.saveDatabase());
    expectKept("rewrite");

    // The round ends with the list it began with: the left-out entries are in the file but have
    // not become visible.
    EXPECT_EQ(namesOf(database), (std::vector<std::string> { "Grand grand.qvb", "Piano piano.qvb", "C (user) c.qvb" }));
    EXPECT_EQ(namesOf(PresetDatabase()), namesOf(database));
    EXPECT_EQ(PresetDatabase().presets[2].description, "changed");
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetDatabaseTest, TwoDatabasesOnOneFolderKeepEachOthersPresets)
{
    writeInstallation();
    // Both are built before anything is saved, so neither knows of the other's presets from its
    // own start.
    PresetDatabase first;
    PresetDatabase second;
    ASSERT_EQ(first.saveNewPreset(record("One", "One"), *stateWith(1)), 0);
    ASSERT_EQ(second.saveNewPreset(record("Two", "Two"), *stateWith(2)), 0);
    // The list of second now holds One, which it did not save: a save takes in what the file has
    // gained, and the new preset follows it.
    EXPECT_EQ(namesOf(second), (std::vector<std::string> { "Grand grand.qvb", "Piano piano.qvb", "One (user) One.qvb",
                                                           "Two (user) Two.qvb" }));

    // The file name is chosen with the other's file in view.
    ASSERT_EQ(first.saveNewPreset(record("Three", "Two"), *stateWith(3)), 0);
    EXPECT_EQ(first.currentPreset.filename, "Two2.qvb");
    EXPECT_EQ(volumeIn(userFolder().getChildFile("Two.qvb")), 2);

    PresetData one = second.getPreset(2);
    one.description = "by the second";
    ASSERT_EQ(second.overwritePreset(one, *stateWith(4)), 0);
    // The save above brought Two into the list of first, between One and Three. The assert makes
    // sure that index 3 is the preset meant to be deleted.
    ASSERT_EQ(first.getPreset(3).name, "Two");
    ASSERT_EQ(first.deletePreset(first.getPreset(3)), 0);

    const PresetDatabase reread;
    EXPECT_EQ(namesOf(reread), (std::vector<std::string> { "Grand grand.qvb", "Piano piano.qvb", "One (user) One.qvb",
                                                           "Three (user) Two2.qvb" }));
    // The deletion by first wrote the database after second's overwrite and must not bring back
    // the older description that first had in memory.
    EXPECT_EQ(reread.presets[2].description, "by the second");
    EXPECT_EQ(namesOf(first), namesOf(reread));
    EXPECT_EQ(volumeIn(userFolder().getChildFile("One.qvb")), 4);
    EXPECT_FALSE(userFolder().getChildFile("Two.qvb").exists());
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetDatabaseTest, AWriteWaitsForTheDatabaseLockAndGivesUpWhenItIsKept)
{
    writeInstallation();
    PresetDatabase database;
    {
        // Held until the end of this block. The lock below is refused although it belongs to the
        // same process, so two databases in one program exclude each other too.
        const PresetDatabaseLock held(userDatabase(), 0);
        ASSERT_FALSE(held.isRefused());
        EXPECT_TRUE(PresetDatabaseLock(userDatabase(), 20).isRefused());

        // With the lock held elsewhere the save fails as a whole: the error names the database, no
        // preset file is left behind and no database file appears.
        EXPECT_EQ(database.saveNewPreset(record("Mine", "Mine"), *stateWith(5)), 1);
        EXPECT_EQ(errors.take(), std::vector<std::string> { "Error while writing preset database " +
                                                            userDatabase().getFullPathName().toStdString() });
        EXPECT_FALSE(userFolder().getChildFile("Mine.qvb").exists());
        EXPECT_FALSE(userDatabase().exists());
    }
    // This lock is a temporary and is released at the end of the statement; otherwise the next
    // save would be refused as well.
    EXPECT_FALSE(PresetDatabaseLock(userDatabase(), 0).isRefused());
    EXPECT_EQ(database.saveNewPreset(record("Mine", "Mine"), *stateWith(5)), 0);
    EXPECT_EQ(namesOf(PresetDatabase()), namesOf(database));
}

TEST_F(PresetDatabaseTest, FileNamesThatCouldLeaveThePresetFolderAreRefused)
{
    // Stands outside the preset folder with the number 71. It has to hold the same number at the
    // end, after the load, save, overwrite and delete attempts that name it.
    const juce::File outside = install.getHome().getChildFile("outside.qvb");
    writeState(outside, 71);
    const std::string absolute = outside.getFullPathName().toStdString();

    struct Case
    {
        std::string filename;
        bool plain;
    };
    // Dots inside a name are allowed, as in "a..b.qvb"; a separator or a bare dot name is not. A
    // backslash is refused although it is an ordinary character in file names here. "presets.qvdb"
    // has a plain form but is the name of the database itself, which a preset would overwrite.
    const Case cases[] = {
        { "ok.qvb", true },  { "~tilde.qvb", true }, { "a..b.qvb", true },      { "../outside.qvb", false },
        { absolute, false }, { "sub/x.qvb", false }, { "..\\x.qvb", false },    { "..", false },
        { ".", false },      { "", false },          { "presets.qvdb", false },
    };
    std::string entries;
    for (const Case& c : cases)
    {
        EXPECT_EQ(PresetDatabase::getPresetFile(userFolder(), c.filename).has_value(), c.plain) << c.filename;
        // Adds the quotes and escapes the backslash, so that each name arrives in the record as it
        // stands in the table. Using it as name and file name shows in the list which cases
        // passed.
        const std::string quoted = juce::JSON::toString(juce::String(c.filename)).toStdString();
        entries += (entries.empty() ? "" : ", ") + ("{\"name\": " + quoted + ", \"filename\": " + quoted + "}");
    }
    // The framework's getChildFile would take this one to the home folder.
    EXPECT_EQ(PresetDatabase::getPresetFile(userFolder(), "~tilde.qvb"),
              juce::File(userFolder().getFullPathName() + "/~tilde.qvb"));
    writeInstallation(entries);

    // Only the plain names are listed.
    PresetDatabase database;
    EXPECT_EQ(namesOf(database),
              (std::vector<std::string> { "Grand grand.qvb", "Piano piano.qvb", "ok.qvb (user) ok.qvb",
                                          "~tilde.qvb (user) ~tilde.qvb", "a..b.qvb (user) a..b.qvb" }));

    // Records from elsewhere (a restored state, the editor) cannot reach outside either.
    for (const std::string& filename : { std::string("../outside.qvb"), absolute })
    {
        EXPECT_EQ(database.loadPresetState(record("X", filename.c_str())), nullptr) << filename;
        EXPECT_EQ(errors.take(), std::vector<std::string> { "Couldn't find preset file" });
    }

    // The extension is added to "../escaped", as the message shows. The absolute path already ends
    // with it and gets no second one.
    EXPECT_EQ(database.saveNewPreset(record("New", "../escaped"), *stateWith(72)), 1);
    EXPECT_EQ(database.saveNewPreset(record("New", absolute.c_str()), *stateWith(72)), 1);
    EXPECT_EQ(errors.take(),
              (std::vector<std::string> {
                  "Error while writing preset file " + userFolder().getFullPathName().toStdString() + "/../escaped.qvb",
                  "Error while writing preset file " + userFolder().getFullPathName().toStdString() + "/" + absolute,
              }));
    EXPECT_FALSE(install.getUserFolder().getChildFile("escaped.qvb").exists());
    // Two factory presets and the three plain names: neither refused save has added an entry.
    EXPECT_EQ(database.getPresetCount(), 5);

    // Overwrite and delete use the listed preset's own file, not the one the record names.
    writeState(userFolder().getChildFile("ok.qvb"), 73);
    // The copy has the id of ok.qvb but a file name that points outside, so the overwrite and the
    // delete must follow the id to reach the right file.
    PresetData ok = database.getPreset(2);
    ok.filename = "../outside.qvb";
    ASSERT_EQ(database.overwritePreset(ok, *stateWith(74)), 0);
    EXPECT_EQ(volumeIn(userFolder().getChildFile("ok.qvb")), 74);
    ASSERT_EQ(database.deletePreset(ok), 0);
    EXPECT_FALSE(userFolder().getChildFile("ok.qvb").exists());
    EXPECT_EQ(volumeIn(outside), 71);
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetDatabaseTest, APresetFolderThatCannotBeWrittenChangesNothing)
{
    writeInstallation();
    // The user folder's parent is a regular file: nothing below it can be made, not even by root.
    install.getHome().getChildFile(".config").deleteRecursively();
    // Replaces the folder that the fixture has already made, which is why it had to be deleted
    // first.
    writeText(install.getHome().getChildFile(".config"), "a file");
    PresetDatabase database;
    const PresetData current = database.currentPreset;

    EXPECT_EQ(database.saveNewPreset(record("Mine", "Mine"), *stateWith(81)), 1);
    EXPECT_EQ(errors.take(),
              std::vector<std::string> { "Error while writing preset file " +
                                         userFolder().getChildFile("Mine.qvb").getFullPathName().toStdString() });
    EXPECT_EQ(database.getPresetCount(), 2);
    // Comparing ids shows that the current preset is still the same entry, and not another one
    // that has the same name.
    EXPECT_EQ(database.currentPreset.id, current.id);

    EXPECT_FALSE(database.saveDatabase());
    EXPECT_EQ(errors.take(), std::vector<std::string> { "Error while writing preset database " +
                                                        userDatabase().getFullPathName().toStdString() });
}

TEST_F(PresetDatabaseTest, ADatabaseThatCannotBeWrittenUndoesTheSaveOverwriteOrDelete)
{
    writeInstallation();
    PresetDatabase database;
    ASSERT_EQ(database.saveNewPreset(record("Mine", "Mine"), *stateWith(91)), 0);
    const juce::File mineFile = userFolder().getChildFile("Mine.qvb");
    const juce::File blocker = install.getHome().getChildFile("blocker");
    writeText(blocker, "a file");
    // A path below a regular file cannot be created. It is set after the first save, so Mine is
    // stored properly while every later database write fails, and preset files can still be
    // written.
    database.userDatabaseFile = blocker.getChildFile("presets.qvdb");
    const std::string databaseError =
        "Error while writing preset database " + database.userDatabaseFile.getFullPathName().toStdString();
    const PresetData current = database.currentPreset;

    // The preset file can be written but its entry cannot, so the new file has to be taken away
    // again. Otherwise it would remain in the folder without being listed.
    EXPECT_EQ(database.saveNewPreset(record("Second", "Second"), *stateWith(92)), 1);
    EXPECT_EQ(errors.take(), std::vector<std::string> { databaseError });
    EXPECT_FALSE(userFolder().getChildFile("Second.qvb").exists());

    PresetData changed = database.getPreset(2);
    changed.description = "changed";
    EXPECT_EQ(database.overwritePreset(changed, *stateWith(93)), 1);
    EXPECT_EQ(errors.take(), std::vector<std::string> { databaseError });
    // Back at 91, so the old state was put back after the new one, 93, could not be entered in the
    // database.
    EXPECT_EQ(volumeIn(mineFile), 91);

    EXPECT_EQ(database.deletePreset(database.getPreset(2)), 1);
    EXPECT_EQ(errors.take(), std::vector<std::string> { databaseError });
    EXPECT_TRUE(mineFile.existsAsFile());

    EXPECT_EQ(database.getPresetCount(), 3);
    EXPECT_EQ(database.presets[2].description, "");
    EXPECT_EQ(database.currentPreset.id, current.id);
    // A fresh object uses the regular database path, which the failed writes did not touch, so its
    // list must equal the one in memory.
    EXPECT_EQ(namesOf(PresetDatabase()), namesOf(database));
}

TEST_F(PresetDatabaseTest, AFullDiskLeavesTheOldFilesWhole)
{
    writeInstallation();
    PresetDatabase database;
    ASSERT_EQ(database.saveNewPreset(record("Mine", "Mine"), *stateWith(95)), 0);
    const std::string databaseBefore = bytesOf(userDatabase());
    const std::string presetBefore = bytesOf(userFolder().getChildFile("Mine.qvb"));

    // Start with the values that mean success, so a failure has to come from the calls. The checks
    // wait until the scope has ended because the limit holds for the whole process, including test
    // output that goes to a file.
    bool saved = true;
    int overwritten = 0;
    int added = 0;
    {
        const ScopedFullDisk full;
        ASSERT_TRUE(full.isActive());
        saved = database.saveDatabase();
        overwritten = database.overwritePreset(database.getPreset(2), *stateWith(96));
        added = database.saveNewPreset(record("Second", "Second"), *stateWith(97));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(overwritten, 1);
    EXPECT_EQ(added, 1);
    // The overwrite and the save name the preset file and not the database: the preset file is
    // written first, and its failure ends the operation.
    EXPECT_EQ(
        errors.take(),
        (std::vector<std::string> {
            "Error while writing preset database " + userDatabase().getFullPathName().toStdString(),
            "Error while writing preset file " + userFolder().getChildFile("Mine.qvb").getFullPathName().toStdString(),
            "Error while writing preset file " +
                userFolder().getChildFile("Second.qvb").getFullPathName().toStdString(),
        }));
    EXPECT_EQ(bytesOf(userDatabase()), databaseBefore);
    EXPECT_EQ(bytesOf(userFolder().getChildFile("Mine.qvb")), presetBefore);
    EXPECT_EQ(database.getPresetCount(), 3);
    // The attempts that failed must not leave half-written files beside the targets either.
    EXPECT_EQ(temporaryFilesIn(userFolder()), 0);
}

TEST(ErrorMessage, TextsReachTheSinkInPlaceAndTheOldSinkComesBack)
{
    std::vector<std::string> outer;
    const ErrorMessageSink before =
        setErrorMessageSink([&outer](const juce::String& text) { outer.push_back(text.toStdString()); });
    {
        // Replaces the outer sink for this block. Its destructor installs the outer one again,
        // which the message after the block then reaches.
        ErrorMessages inner;
        showErrorMessage("inner");
        EXPECT_EQ(inner.take(), std::vector<std::string> { "inner" });
    }
    showErrorMessage("outer");
    // The outer lambda refers to a local vector, so the original sink must be back before that
    // vector goes out of scope.
    setErrorMessageSink(before);
    EXPECT_EQ(outer, std::vector<std::string> { "outer" });
}
