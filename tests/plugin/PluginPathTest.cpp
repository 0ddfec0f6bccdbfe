/*
 * Checks which folder cPluginPath gives for each kind of data, and what it creates or logs on the
 * way. Each test first sets up a temporary home, which also removes the data folder variable, and
 * then builds a cPluginPath in that environment. Data folders are expected to be looked up without
 * being created, while user folders appear on the first request. What reaches the ERROR log is
 * captured from stderr around single calls.
 */
#include "PluginTestSupport.h"

#include "plugin/cPluginPath.h"
#include "cLog.h"

#include <gtest/gtest.h>

namespace
{
const juce::File kDefaultDataFolder("/opt/Corvane/Q8M Electric Piano");

// Captures what the ERROR level writes while a call runs.
template <typename Call>
std::string errorLogOf(Call&& call)
{
    // The level is on just for the call and is off afterwards, whatever it was before. Capturing
    // starts before the call and the text is fetched before the level changes back.
    cLog::getInstance()->enableLevel(cLog::kError, true);
    testing::internal::CaptureStderr();
    call();
    const std::string log = testing::internal::GetCapturedStderr();
    cLog::getInstance()->enableLevel(cLog::kError, false);
    return log;
}
} // namespace

TEST(PluginPath, WithoutTheDataVariableTheCommonFolderIsUsedAndNeverCreated)
{
    // Comes first because it removes the data variable for the scope; a value set on the machine
    // running the test would otherwise decide the path.
    q8m_test::TemporaryHome home;
    // The folder may exist where the product is installed, so the test compares before and after
    // instead of expecting it to be absent.
    const bool existedBefore = kDefaultDataFolder.exists();
    const cPluginPath paths;
    EXPECT_EQ(paths.getDataPath(), kDefaultDataFolder);
    EXPECT_EQ(paths.getPath(cPluginPath::kSound), kDefaultDataFolder.getChildFile("Sound"));
    EXPECT_EQ(paths.getPath(cPluginPath::kFactoryPreset), kDefaultDataFolder.getChildFile("Preset"));
    // A number that is no known kind, above or below the range, gives the data folder itself
    // without a sub-folder.
    EXPECT_EQ(paths.getPath(9), kDefaultDataFolder);
    EXPECT_EQ(paths.getPath(-1), kDefaultDataFolder);
    EXPECT_EQ(kDefaultDataFolder.exists(), existedBefore);
}

TEST(PluginPath, DataVariableCountsOnlyWhenItNamesAnExistingAbsolutePath)
{
    q8m_test::TemporaryHome home;
    const juce::File data = home.getHome().getChildFile("data");
    ASSERT_TRUE(data.createDirectory().wasOk());

    struct Case
    {
        std::string value;
        juce::File expected;
    };
    // In order: an existing absolute folder, an absolute one that is missing, an empty value, and
    // a relative name. Only the first replaces the default.
    const Case cases[] = {
        { data.getFullPathName().toStdString(), data },
        { data.getChildFile("missing").getFullPathName().toStdString(), kDefaultDataFolder },
        { "", kDefaultDataFolder },
        { "data", kDefaultDataFolder },
    };
    for (const Case& c : cases)
    {
        // Lives for one round, so the variable is put back before the next case, and the
        // cPluginPath below is built while it holds this value.
        q8m_test::ScopedEnvironment variable(cPluginPath::kDataFolderVariable, c.value);
        const cPluginPath paths;
        EXPECT_EQ(paths.getDataPath(), c.expected) << "'" << c.value << "'";
        EXPECT_EQ(paths.getPath(cPluginPath::kSound), c.expected.getChildFile("Sound")) << c.value;
    }
    // The data folder's own sub-folders are not created.
    EXPECT_FALSE(data.getChildFile("Sound").exists());
}

TEST(PluginPath, UserFoldersAreCreatedOnceAndQuietly)
{
    q8m_test::TemporaryHome home;
    const cPluginPath paths;
    const juce::File user = home.getUserFolder();
    struct Case
    {
        int kind;
        const char* folder;
    };
    constexpr Case kCases[] = { { cPluginPath::kTemperament, "Temperament" },
                                { cPluginPath::kVelocityCurve, "Velocity Curve" },
                                { cPluginPath::kUserPreset, "Preset" },
                                { cPluginPath::kSetting, "Setting" } };
    for (const Case& c : kCases)
    {
        // Shows that constructing cPluginPath has not made the folder, so its presence further
        // down comes from getPath.
        EXPECT_FALSE(user.getChildFile(c.folder).exists());
        // Asks twice inside one capture: the first call creates the folder, the second finds it
        // there, and a message from either would show.
        const std::string log = errorLogOf([&] {
            EXPECT_EQ(paths.getPath(c.kind), user.getChildFile(c.folder));
            EXPECT_EQ(paths.getPath(c.kind), user.getChildFile(c.folder));
        });
        EXPECT_TRUE(user.getChildFile(c.folder).isDirectory()) << c.folder;
        EXPECT_EQ(log, "") << c.folder;
    }
}

TEST(PluginPath, FolderThatCannotBeCreatedIsLoggedAndReturnedAllTheSame)
{
    q8m_test::TemporaryHome home;
    // A plain file where the company folder should be blocks the chain.
    const juce::File company = home.getHome().getChildFile(".config/Corvane");
    // The parent is made for real, so the plain file written next is the one obstacle in the path.
    ASSERT_TRUE(company.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(company.replaceWithText("not a folder"));

    const cPluginPath paths;
    const juce::File setting = home.getUserFolder().getChildFile("Setting");
    juce::File returned;
    const std::string log = errorLogOf([&] { returned = paths.getPath(cPluginPath::kSetting); });
    EXPECT_EQ(returned, setting);
    EXPECT_NE(log.find("] Error cresating user path " + setting.getFullPathName().toStdString() + "\n"),
              std::string::npos)
        << log;
    // rfind with position 0 can match at the very start only, which makes this a prefix test.
    EXPECT_EQ(log.rfind("q8m_synth: [ERROR][", 0), 0u) << log;
}

TEST(PluginPath, ExistingFileOfTheFolderNameCountsAsExisting)
{
    q8m_test::TemporaryHome home;
    const juce::File setting = home.getUserFolder().getChildFile("Setting");
    // Creates the missing parent folders too, then an empty file with the name that getPath would
    // give its folder.
    ASSERT_TRUE(setting.create().wasOk());
    const cPluginPath paths;
    const std::string log = errorLogOf([&] { EXPECT_EQ(paths.getPath(cPluginPath::kSetting), setting); });
    EXPECT_EQ(log, "");
    EXPECT_TRUE(setting.existsAsFile());
}
