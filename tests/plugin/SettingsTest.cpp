/*
 * Exercises cSettings against a settings.xml in a temporary home folder: what load() accepts, what
 * the setters change, and what save() writes. Most tests write a file by hand, load it through the
 * loaded() helper in a chosen mode, and look at the channel, the update flag and the return code.
 * The mode matters throughout, because the standalone application uses the channel in the file
 * while a plug-in stays on any channel, 17. It therefore has to be set before load() or
 * setMidiChannel() is called.
 */
#include "PluginTestSupport.h"

#include "plugin/cSettings.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kStandalone = 0;
constexpr int kPlugin = 1;

class SettingsTest : public testing::Test
{
protected:
    // Built from the temporary home, not asked of cSettings, so that the first test can compare
    // the two paths.
    juce::File settingsFile() const { return home.getUserFolder().getChildFile("Setting/settings.xml"); }

    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    void writeSettings(const juce::String& text) const
    {
        ASSERT_TRUE(settingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(settingsFile().replaceWithText(text));
    }

    // Both values are text and go into the attributes unescaped, so a test can pass something that
    // is no number, such as "x".
    static juce::String settingsXml(const juce::String& channel, const juce::String& updateCheck)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1.0\">"
               "<channel value=\"" +
               channel + "\"/><updatecheck value=\"" + updateCheck + "\"/></settings>\n";
    }

    // Sets the mode first, since load() decides by it whether the file's channel is used. Pass
    // result to see the return code: 0 for a file that was read, -1 for one that is missing or
    // does not parse, -2 for a different root element.
    static cSettings loaded(int mode, int* result = nullptr)
    {
        cSettings settings;
        settings.setPluginMode(mode);
        const int r = settings.load();
        if (result != nullptr)
            *result = r;
        return settings;
    }

    // googletest builds a new fixture for each test, so no settings file is carried over from one
    // test to the next.
    q8m_test::TemporaryHome home;
};
} // namespace

TEST_F(SettingsTest, ConstructedWithTheDefaults)
{
    const cSettings settings;
    EXPECT_EQ(settings.getPluginMode(), kPlugin);
    EXPECT_EQ(settings.getMidiChannel(), cSettings::kAnyChannel);
    EXPECT_TRUE(settings.getUpdateCheck());
    EXPECT_FALSE(settings.hasChanged());
    EXPECT_EQ(cSettings::getSettingsFile(), settingsFile());
}

TEST_F(SettingsTest, MissingBrokenOrForeignFilesLeaveTheDefaults)
{
    // Starts at 0, the success code, so the -1 below must have come from load().
    int result = 0;
    cSettings settings = loaded(kStandalone, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(settings.getMidiChannel(), 17);
    EXPECT_TRUE(settings.getUpdateCheck());

    // Cut off inside an element, so it is not well-formed XML and gives the same code as a missing
    // file.
    writeSettings("<settings><channel value=\"5\"");
    settings = loaded(kStandalone, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(settings.getMidiChannel(), 17);

    // Well-formed and holding usable values, but under another root element: these are ignored,
    // and the code tells this case from a parse failure.
    writeSettings("<preferences><channel value=\"5\"/><updatecheck value=\"0\"/></preferences>");
    settings = loaded(kStandalone, &result);
    EXPECT_EQ(result, -2);
    EXPECT_EQ(settings.getMidiChannel(), 17);
    EXPECT_TRUE(settings.getUpdateCheck());
}

TEST_F(SettingsTest, LoadResetsTheValuesBeforeReading)
{
    cSettings settings;
    settings.setPluginMode(kStandalone);
    // Both values differ from the defaults, so finding 17 and true afterwards shows that load()
    // resets them even when there is no file to read.
    settings.setMidiChannel(3);
    settings.setUpdateCheck(false);
    EXPECT_EQ(settings.load(), -1);
    EXPECT_EQ(settings.getMidiChannel(), 17);
    EXPECT_TRUE(settings.getUpdateCheck());
}

TEST_F(SettingsTest, ChannelIsReadInTheStandaloneApplicationOnly)
{
    struct Case
    {
        const char* channel;
        int mode;
        int expected;
    };
    // Only 1 to 16 can name a single channel. "0", "18" and "x" fall back to 17, which is also a
    // valid value of its own, and "5" gives 5 or 17 depending on the mode alone.
    constexpr Case kCases[] = {
        { "5", kStandalone, 5 },   { "5", kPlugin, 17 },      { "0", kStandalone, 17 }, { "18", kStandalone, 17 },
        { "16", kStandalone, 16 }, { "17", kStandalone, 17 }, { "x", kStandalone, 17 },
    };
    for (const Case& c : kCases)
    {
        writeSettings(settingsXml(c.channel, "1"));
        // load() returns none of its known codes as -9, so a result that was never written would
        // show. A channel that is refused does not make the load fail: the code is 0 in all rows.
        int result = -9;
        EXPECT_EQ(loaded(c.mode, &result).getMidiChannel(), c.expected) << c.channel << " mode " << c.mode;
        EXPECT_EQ(result, 0);
    }
}

TEST_F(SettingsTest, UpdateCheckReadsAsABoolean)
{
    struct Case
    {
        const char* element;
        bool expected;
    };
    // "false" and "0" turn the check off. A missing value or a missing element leaves it on, as
    // the default does.
    constexpr Case kCases[] = {
        { "<updatecheck value=\"false\"/>", false },
        { "<updatecheck value=\"0\"/>", false },
        { "<updatecheck value=\"yes\"/>", true },
        { "<updatecheck value=\"True\"/>", true },
        { "<updatecheck/>", true },
        { "", true },
    };
    for (const Case& c : kCases)
    {
        writeSettings(juce::String("<settings version=\"1.0\">") + c.element + "</settings>");
        EXPECT_EQ(loaded(kStandalone).getUpdateCheck(), c.expected) << c.element;
    }
}

TEST_F(SettingsTest, SettersMarkChangesAndThePluginKeepsAnyChannel)
{
    cSettings plugin;
    // A new object is in plug-in mode, so this call is ignored and does not count as a change
    // either.
    plugin.setMidiChannel(3);
    EXPECT_EQ(plugin.getMidiChannel(), 17);
    EXPECT_FALSE(plugin.hasChanged());
    // The flag is true by default; setting the value it already has marks nothing.
    plugin.setUpdateCheck(true);
    EXPECT_FALSE(plugin.hasChanged());
    plugin.setUpdateCheck(false);
    EXPECT_TRUE(plugin.hasChanged());

    cSettings standalone;
    standalone.setPluginMode(kStandalone);
    // 17 is the current channel, so again nothing is marked, although this mode accepts channel
    // changes.
    standalone.setMidiChannel(17);
    EXPECT_FALSE(standalone.hasChanged());
    standalone.setMidiChannel(3);
    EXPECT_EQ(standalone.getMidiChannel(), 3);
    EXPECT_TRUE(standalone.hasChanged());
}

TEST_F(SettingsTest, SavedSettingsReadBack)
{
    cSettings settings;
    settings.setPluginMode(kStandalone);
    settings.setMidiChannel(3);
    settings.setUpdateCheck(false);
    EXPECT_EQ(settings.save(), 0);
    // save() leaves the change mark in place; a caller cannot use hasChanged() to tell whether the
    // settings were saved.
    EXPECT_TRUE(settings.hasChanged());

    const juce::String text = settingsFile().loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    // The text is parsed here without cSettings, so a mistake shared by save() and load() could
    // not cancel itself out.
    const auto root = juce::parseXML(text);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->hasTagName("settings"));
    EXPECT_EQ(root->getStringAttribute("version"), "1.0");
    ASSERT_EQ(root->getNumChildElements(), 2);
    EXPECT_TRUE(root->getChildElement(0)->hasTagName("channel"));
    EXPECT_EQ(root->getChildElement(0)->getStringAttribute("value"), "3");
    EXPECT_TRUE(root->getChildElement(1)->hasTagName("updatecheck"));
    EXPECT_EQ(root->getChildElement(1)->getStringAttribute("value"), "0");

    int result = -9;
    // A fresh object reads the file back. Values that come from load() do not count as changes,
    // though both differ from the defaults.
    const cSettings again = loaded(kStandalone, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(again.getMidiChannel(), 3);
    EXPECT_FALSE(again.getUpdateCheck());
    EXPECT_FALSE(again.hasChanged());
}

// A plug-in listens on any channel, but the file keeps the standalone application's channel.
TEST_F(SettingsTest, PluginSavesTheChannelItReadNotItsOwn)
{
    struct Row
    {
        const char* fileChannel;
        int savedChannel;
    };
    // savedChannel is what a standalone load returns after the plug-in has saved. With "5" the
    // plug-in itself reports 17 but the file still gives 5; "0" and "18" are out of range and give
    // 17.
    for (const Row row : { Row { "5", 5 }, Row { "17", 17 }, Row { "0", 17 }, Row { "18", 17 } })
    {
        writeSettings(settingsXml(row.fileChannel, "1"));
        // The load has to come before the save, as it is where the plug-in learns the channel it
        // must keep.
        cSettings plugin = loaded(kPlugin);
        EXPECT_EQ(plugin.getMidiChannel(), cSettings::kAnyChannel);
        plugin.setUpdateCheck(false);
        ASSERT_EQ(plugin.save(), 0);

        const cSettings standalone = loaded(kStandalone);
        EXPECT_EQ(standalone.getMidiChannel(), row.savedChannel) << row.fileChannel;
        EXPECT_FALSE(standalone.getUpdateCheck()) << "what the plug-in changed is saved";
    }
    // With no file to read, a plug-in saves "Any".
    ASSERT_TRUE(settingsFile().deleteFile());
    cSettings plugin = loaded(kPlugin);
    ASSERT_EQ(plugin.save(), 0);
    EXPECT_EQ(loaded(kStandalone).getMidiChannel(), cSettings::kAnyChannel);
}

TEST_F(SettingsTest, SaveReportsAFolderThatCannotBeWritten)
{
    // A plain file in place of the Setting folder.
    ASSERT_TRUE(settingsFile().getParentDirectory().create().wasOk());
    // With a file in the way the folder cannot be created, so save() has nowhere to write and
    // returns -1.
    ASSERT_TRUE(settingsFile().getParentDirectory().existsAsFile());
    const cSettings settings;
    EXPECT_EQ(settings.save(), -1);
}

TEST(SettingsNames, ChannelNames)
{
    EXPECT_EQ(cSettings::getChannelName(17), "Any");
    EXPECT_EQ(cSettings::getChannelName(4), "4");
}
