/*
 * Checks cTemperament against tables written out here: the names, the 128 values getTuning fills
 * in for a type and a root, and the XML files of the user types. Types run from 0 to 25: 0 is all
 * zeros, 1 and 2 are tables over keys 21 to 108, 3 to 22 are twelve-note scales that turn with the
 * root, and 23 to 25 come from files. The plain tests work on short-lived objects, while the file
 * tests use a fixture that gives each test its own temporary home.
 */
#include "PluginTestSupport.h"

#include "plugin/cTemperament.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
using Tuning = cTemperament::Tuning;

constexpr int kC4 = 60;

// Indexed by type number, from 0 for Equal Flat to 25 for USER 3. The strings are compared
// exactly, so a name changed in getName must change here too.
constexpr const char* kExpectedNames[cTemperament::kTypeCount] = {
    "Equal Flat",
    "Equal Stretch",
    "Q8M Stretch",
    "Just Major",
    "Phytagorean",
    "Meantone b(-1/4)",
    "Meantone #(-1/4)",
    "Salinas",
    "Werckmeister I (III)",
    "Werckmeister II (IV)",
    "Werckmeister III (V)",
    "Werckmeister IV (VI)",
    "Young I",
    "Young II",
    "Kirnberger I",
    "Kirnberger II",
    "Kirnberger III",
    "Rameau",
    "Bach (Kellner)",
    "Silberman (-1/6)",
    "Silberman (1/6)",
    "Zarlino",
    "Vallotti",
    "USER 1",
    "USER 2",
    "USER 3",
};

// Keys 21 (A0) to 108 (C8).
constexpr std::array<int, 88> kEqualStretch = {
    -300, -245, -270, -240, -190, -180, -155, -140, -20,  -30,  0,    -70,  -80,  -30,  0,    -90,  -89,  -70,
    -70,  -70,  -120, -40,  -40,  -200, -145, -60,  -170, -182, -160, 120,  131,  61,   17,   70,   150,  -30,
    65,   131,  80,   40,   130,  120,  0,    63,   140,  230,  300,  50,   131,  80,   150,  90,   250,  300,
    310,  380,  480,  630,  650,  630,  660,  740,  400,  600,  600,  800,  800,  870,  770,  1000, 1060, 1100,
    1200, 1300, 1400, 1400, 1600, 1700, 1800, 1901, 2200, 2500, 2700, 3400, 3500, 3600, 4000, 4300,
};
// Same layout as the table above: entry i belongs to key i + 21, so key 60 is entry 39, which is
// -120 here and 40 in kEqualStretch.
constexpr std::array<int, 88> kQ8mStretch = {
    -600, -400, -1000, -1200, -1000, -900, -1070, -690, -460, -450, -430, -320, -380, -370, -120, -180, -20,  -240,
    -180, -190, -40,   -130,  -90,   -110, -120,  -140, -460, -440, -140, -30,  -110, -110, -120, 190,  60,   -140,
    80,   80,   -90,   -120,  20,    70,   310,   240,  190,  210,  490,  -60,  220,  260,  260,  510,  520,  460,
    340,  420,  560,   820,   930,   550,  560,   840,  930,  860,  1160, 1130, 1170, 1280, 1390, 1340, 1280, 1740,
    1730, 1330, 1440,  1680,  2070,  2010, 2020,  2400, 3700, 3700, 3600, 3500, 3700, 3700, 3800, 3100,
};

// Types 3 to 22, entries C .. B.
constexpr int kScales[cTemperament::kScaleCount][12] = {
    { 1564, -1369, 1955, 3128, 196, 1369, 586, 1760, 2933, 0, 3324, 3910 },
    { -587, 782, -196, -1173, 196, -782, 587, -391, -1369, 0, -978, 391 },
    { 1027, 2737, 342, 2053, -342, 1369, 3079, 684, 2396, 0, 1711, -684 },
    { 1027, -1369, 342, -2053, -342, 342, 684, -1711, 0, -2396, -684, 0 },
    { 1564, -2086, 521, 3128, -521, 2086, -1564, 1043, -2607, 0, 2607, -1043 },
    { 1173, 196, 391, 587, 196, 978, 0, 782, 391, 0, 782, 391 },
    { 978, -782, 587, 391, 196, 782, -196, 391, -587, 0, 1369, -391 },
    { 0, -391, 391, 0, -391, 391, 0, 196, -782, 0, 196, -196 },
    { 754, -224, -531, 503, 196, 558, 251, 609, -28, 0, 698, 391 },
    { 587, 0, 196, 391, -196, 587, -196, 391, 196, 0, 587, -196 },
    { 587, -391, 196, 0, -196, 391, -587, 391, -196, 0, 196, -391 },
    { 1564, 587, 1956, 978, 196, 1369, 587, 1760, 782, 0, 1173, 391 },
    { 489, -489, 880, -98, -880, 293, -489, 684, -293, 0, 98, -684 },
    { 1026, 49, 342, 440, -342, 831, 49, 684, 244, 0, 635, -147 },
    { 1173, -391, 391, 0, -391, 1564, -587, 782, -196, 0, 782, -782 },
    { 821, -156, 274, 235, -274, 626, -352, 547, 39, 0, 430, -78 },
    { 489, -652, 163, 978, -163, 652, -489, 326, -815, 0, 815, -326 },
    { 587, -782, 196, 1173, -196, 782, -587, 391, -978, 0, 978, -391 },
    { 1257, -1676, 419, 2514, -419, 1676, -1257, 838, -2095, 0, 2095, -838 },
    { 587, 0, 196, 391, -196, 782, -196, 391, 196, 0, 587, -391 },
};

// Uses a fresh cTemperament for each call, so no result depends on what an earlier object has
// loaded. For the user types the result depends on the files in the home folder in use at that
// moment.
Tuning tuningOf(int type, int root)
{
    Tuning out;
    // 1234 occurs in none of the expected tables, so a key that getTuning leaves alone shows up as
    // a mismatch.
    out.fill(1234); // every key must be written
    cTemperament().getTuning(type, out, root);
    return out;
}

// Stands for equal temperament, which is also what unknown types and failed loads are expected to
// give.
Tuning zeros()
{
    Tuning out;
    out.fill(0);
    return out;
}

class TemperamentFileTest : public testing::Test
{
protected:
    // Only works out the path; the folder is not created by asking for it here.
    juce::File folder() const { return home.getUserFolder().getChildFile("Temperament"); }

    // Makes the Temperament folder first, so a test can write a file before anything else has
    // created it, and returns the path in the form loadUserFile takes.
    std::string writeFile(const char* name, const std::string& text) const
    {
        const juce::File file = folder().getChildFile(name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text);
        return file.getFullPathName().toStdString();
    }

    // Wraps the given elements in a complete document. The type attribute can be changed to test a
    // file that parses well but is not of type normal.
    static std::string fileWithTunings(const std::string& tunings, const char* type = "normal")
    {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<temperament type=\"") + type + "\">" +
               tunings + "</temperament>\n";
    }

    // Declared before temperament, so the temporary home is set up before that object is built and
    // goes away after it.
    q8m_test::TemporaryHome home;
    const cTemperament temperament;
};
} // namespace

TEST(Temperament, NamesAndRootNotes)
{
    const cTemperament temperament;
    for (int type = 0; type < cTemperament::kTypeCount; ++type)
    {
        EXPECT_EQ(std::string(temperament.getName(type)), kExpectedNames[type]) << type;
        EXPECT_EQ(temperament.hasRootNote(type), type >= 3 && type <= 22) << type;
    }
    // 26 is the first number past the last type. Numbers beyond the range must give an empty name
    // and no root note.
    EXPECT_EQ(std::string(temperament.getName(26)), "");
    EXPECT_EQ(std::string(temperament.getName(1000)), "");
    EXPECT_FALSE(temperament.hasRootNote(26));
}

TEST(Temperament, EqualFlatIsAllZerosForEveryRoot)
{
    for (const int root : { 0, 5, 11 })
        EXPECT_EQ(tuningOf(0, root), zeros()) << root;
    // Unknown types fall back to equal temperament.
    EXPECT_EQ(tuningOf(26, 0), zeros());
    // Negative numbers take the same fallback as numbers past the end.
    EXPECT_EQ(tuningOf(-1, 0), zeros());
}

TEST(Temperament, StretchTablesCoverA0ToC8AndIgnoreTheRoot)
{
    struct Case
    {
        int type;
        // A reference is enough, because both tables are constants at namespace scope and outlive
        // the loop.
        const std::array<int, 88>& table;
    };
    for (const Case& c : { Case { 1, kEqualStretch }, Case { 2, kQ8mStretch } })
    {
        const Tuning tuning = tuningOf(c.type, 0);
        for (int key = 0; key < cTemperament::kKeyCount; ++key)
        {
            // Key 21 reads entry 0 and key 108 entry 87. The 21 keys below and the 19 above have
            // no entry and must be 0; the range check also keeps the index inside the table.
            const int expected = key >= 21 && key <= 108 ? c.table[static_cast<std::size_t>(key - 21)] : 0;
            EXPECT_EQ(tuning[static_cast<std::size_t>(key)], expected) << "type " << c.type << " key " << key;
        }
        // The root must make no difference to a stretch table, so root 5 has to give the same 128
        // values.
        EXPECT_EQ(tuningOf(c.type, 5), tuning);
    }
}

TEST(Temperament, TwelveNoteTablesTurnWithTheRoot)
{
    // Row type - 3 holds the scale, so type 22 uses row 19. The sum of key and root wraps at
    // twelve: key 60 with root 11 is 71, and 71 % 12 = 11 picks the last entry.
    for (int type = 3; type <= 22; ++type)
        for (const int root : { 0, 1, 2, 11 })
        {
            const Tuning tuning = tuningOf(type, root);
            for (int key = 0; key < cTemperament::kKeyCount; ++key)
                ASSERT_EQ(tuning[static_cast<std::size_t>(key)], kScales[type - 3][(key + root) % 12])
                    << "type " << type << " root " << root << " key " << key;
        }
}

TEST(Temperament, RootIsAddedToTheKey)
{
    // Type 10 is row 7 of kScales. With root 0, key 61 takes entry 1, -391, and key 69 entry 9, 0.
    // With root 1, key 60 moves on to entry 1 and key 69 to entry 10, 196.
    constexpr int kWerckmeisterIII = 10;
    Tuning tuning = tuningOf(kWerckmeisterIII, 0);
    EXPECT_EQ(tuning[61], -391);
    EXPECT_EQ(tuning[69], 0);
    tuning = tuningOf(kWerckmeisterIII, 1);
    EXPECT_EQ(tuning[kC4], -391);
    EXPECT_EQ(tuning[69], 196);

    // With root 2, C takes entry 2 (D) and D takes entry 4 (E).
    constexpr int kJustMajor = 3;
    tuning = tuningOf(kJustMajor, 2);
    EXPECT_EQ(tuning[kC4], 1955);
    EXPECT_EQ(tuning[62], 196);
}

TEST(Temperament, FillScaleTuningOutsideTheScalesGivesZeros)
{
    const cTemperament temperament;
    Tuning out;
    // fillScaleTuning counts scales from 0, not types from 3, so 0 to 19 are valid and these two
    // lie just outside. The filler 7 shows that the zeros are written and not left over.
    for (const int scale : { -1, 20 })
    {
        out.fill(7);
        temperament.fillScaleTuning(scale, 0, out);
        EXPECT_EQ(out, zeros()) << scale;
    }
    // A root outside 0..11 turns by its note, never reads outside the table.
    Tuning wrapped;
    // Root 13 must act as 1 and root -1 as 11. In C++ -1 % 12 is -1, so a plain remainder would
    // give index -1 for key 0.
    temperament.fillScaleTuning(7, 13, wrapped);
    temperament.fillScaleTuning(7, 1, out);
    EXPECT_EQ(wrapped, out);
    temperament.fillScaleTuning(7, -1, wrapped);
    temperament.fillScaleTuning(7, 11, out);
    EXPECT_EQ(wrapped, out);
}

TEST_F(TemperamentFileTest, UserFilesLieInTheTemperamentFolder)
{
    EXPECT_EQ(temperament.getUserFile(23),
              folder().getChildFile("temperament_user_1.xml").getFullPathName().toStdString());
    EXPECT_EQ(temperament.getUserFile(24),
              folder().getChildFile("temperament_user_2.xml").getFullPathName().toStdString());
    EXPECT_EQ(temperament.getUserFile(25),
              folder().getChildFile("temperament_user_3.xml").getFullPathName().toStdString());
    // Types that are not user types still get a path, with the fixed name unknow.xml.
    for (const int type : { 0, 22, 26 })
        EXPECT_EQ(temperament.getUserFile(type), folder().getChildFile("unknow.xml").getFullPathName().toStdString());
    // The test itself never makes the folder, so this shows that it exists once the paths have
    // been asked for.
    EXPECT_TRUE(folder().isDirectory());
}

TEST_F(TemperamentFileTest, UserTemperamentsRoundTrip)
{
    // Each key gets a value of its own, rising by 150 from key to key, so a swapped or shifted
    // entry is noticed.
    Tuning values;
    for (int key = 0; key < cTemperament::kKeyCount; ++key)
        values[static_cast<std::size_t>(key)] = static_cast<std::int16_t>((key - 64) * 150);
    // The two ends take -10000 and 10000, which must survive a load; the test of out-of-range
    // entries shows -10001 being skipped.
    values[0] = -10000;
    values[127] = 10000;

    EXPECT_EQ(temperament.saveUser(24, values), 0);
    const juce::File file = folder().getChildFile("temperament_user_2.xml");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_TRUE(file.loadFileAsString().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const std::unique_ptr<juce::XmlElement> root = juce::parseXML(file);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->hasTagName("temperament"));
    EXPECT_EQ(root->getStringAttribute("type"), "normal");
    // ASSERT, because the loop below uses each child without a null check, and getChildElement
    // gives null past the last one.
    ASSERT_EQ(root->getNumChildElements(), 128);
    for (int key = 0; key < cTemperament::kKeyCount; ++key)
    {
        const juce::XmlElement* tuning = root->getChildElement(key);
        EXPECT_TRUE(tuning->hasTagName("tuning"));
        // The default -1 is neither a key nor one of the saved values, so a missing attribute
        // fails the comparison.
        EXPECT_EQ(tuning->getIntAttribute("key", -1), key);
        EXPECT_EQ(tuning->getIntAttribute("value", -1), values[static_cast<std::size_t>(key)]);
    }

    Tuning back;
    EXPECT_EQ(temperament.loadUserFile(file.getFullPathName().toStdString(), back), 0);
    EXPECT_EQ(back, values);
    // A new object gets the values back from the file, and root 7 does not turn them: a user
    // tuning holds a value for each of the 128 keys, not for twelve notes.
    EXPECT_EQ(tuningOf(24, 7), values);
    // The other user slots have no file: equal temperament.
    EXPECT_EQ(tuningOf(23, 0), zeros());
    // Reading a slot that has no file must not create one.
    EXPECT_FALSE(folder().getChildFile("temperament_user_1.xml").exists());
}

TEST_F(TemperamentFileTest, SaveUserWritesOnlyUserTypes)
{
    const Tuning values = zeros();
    // Types below 23 are built in and 26 lies past the last slot. All are refused with -1, and the
    // empty folder shows that nothing was written.
    for (const int type : { 5, 0, 22, 26 })
        EXPECT_EQ(temperament.saveUser(type, values), -1) << type;
    EXPECT_EQ(folder().findChildFiles(juce::File::findFiles, false).size(), 0);
}

TEST_F(TemperamentFileTest, OutOfRangeEntriesAreSkippedAndLaterOnesWin)
{
    // Keys 200 and -1 lie outside 0 to 127, the values 20000 and -10001 outside -10000 to 10000,
    // and the other element is not a tuning; these are dropped. Key 70 is set twice and keeps the
    // second value, -20. The entry for key 72 has no value and leaves 0.
    const std::string path =
        writeFile("t.xml", fileWithTunings("<tuning key=\"200\" value=\"50\"/>"
                                           "<tuning key=\"61\" value=\"20000\"/>"
                                           "<tuning key=\"62\" value=\"-10001\"/>"
                                           "<tuning key=\"-1\" value=\"5\"/>"
                                           "<tuning key=\"60\" value=\"-300\"/>"
                                           "<tuning key=\"70\" value=\"10\"/><tuning key=\"70\" value=\"-20\"/>"
                                           "<other key=\"71\" value=\"9\"/>"
                                           "<tuning value=\"33\"/>"
                                           "<tuning key=\"72\"/>"));
    Tuning out;
    // The filler 99 has to vanish: keys the file does not mention become 0 and do not keep their
    // old value.
    out.fill(99);
    EXPECT_EQ(temperament.loadUserFile(path, out), 0);
    Tuning expected = zeros();
    expected[60] = -300;
    expected[70] = -20;
    expected[0] = 33; // a missing key reads as 0
    EXPECT_EQ(out, expected);
}

// The result is -1 for a file that is missing or does not parse, -2 for a wrong root element, and
// 0 for a type other than normal, whose entries are ignored. The tuning is all zeros in each case,
// so a caller gets equal temperament whatever the result.
TEST_F(TemperamentFileTest, FailuresGiveTheirResultAndEqualTemperament)
{
    struct Case
    {
        const char* what;
        std::string path;
        int result;
    };
    // writeFile runs while this array is built, so the files exist before the loop loads them.
    const Case cases[] = {
        { "missing", folder().getChildFile("missing.xml").getFullPathName().toStdString(), -1 },
        { "no XML", writeFile("broken.xml", "<temperament type=\"normal\"><tuning"), -1 },
        { "wrong root", writeFile("root.xml", "<tuning key=\"60\" value=\"-300\"/>"), -2 },
        { "not normal", writeFile("other.xml", fileWithTunings("<tuning key=\"60\" value=\"-300\"/>", "stretch")), 0 },
    };
    for (const Case& c : cases)
    {
        Tuning out;
        out.fill(99);
        EXPECT_EQ(temperament.loadUserFile(c.path, out), c.result) << c.what;
        EXPECT_EQ(out, zeros()) << c.what;
    }
}

TEST_F(TemperamentFileTest, UnwritableFileGivesMinusOne)
{
    // The parent is a regular file, which stops root as well.
    const juce::File blocker = home.getHome().getChildFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("a file"));
    EXPECT_EQ(temperament.saveUserFile(blocker.getChildFile("t.xml").getFullPathName().toStdString(), zeros()), -1);
}
