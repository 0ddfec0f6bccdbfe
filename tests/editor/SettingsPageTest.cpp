// The settings page on real processors in the temporary installation: opened by its id and
// closed, its rows in a plug-in and in the standalone application, the settings file read at
// opening and written on each change, the on-screen keyboard following the receive channel at
// once, the expression choice bound to its parameter both ways, and snapshots.
#include "InfoPagesTestSupport.h"

#include "AudioDeviceDialog.h"
#include "OverlayComponentHolder.h"
#include "SettingsPageComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
using q8m_test::EditorTest;
using q8m_test::findPage;

// Opens the settings page in an editor made for a chosen wrapper type, works its controls, and
// compares the settings object, the XML file on disk and the messages sent. open() builds the
// processor and the editor, attaches the counter and shows the page; close() takes this apart
// again. A settings file meant to be read must be written before open(), and a test that opens
// more than once calls close() in between. The counter tells a stored setting, which is announced,
// from a mere display or a parameter change, which is not.
class MessageCounter : public GlobalMessages::Listener
{
public:
    void handleGlobalMessage(const GlobalMessages::Message& message) override
    {
        if (message.type == GlobalMessages::settingsChanged)
            ++settingsChanged;
    }

    int settingsChanged = 0;
};

// The starting values are ones the page doesn't store: channels run from 1 to 17 and the check is
// 0 or 1. An element absent from the file therefore shows up as 0 or -1.
struct SavedSettings
{
    int channel = 0;
    int updateCheck = -1;
};

class SettingsPageTest : public EditorTest
{
protected:
    // messages is the last member and so is destroyed first. Closing here unregisters it while it
    // still exists; otherwise the processor would be left holding a listener that is gone.
    ~SettingsPageTest() override { close(); }

    // The editor and its processor go; the next open makes new ones.
    void close()
    {
        // The processor is null before the first open and after a close, so calling this again
        // does no harm.
        if (processor != nullptr)
            processor->getGlobalMessages().removeListener(&messages);
        // Each opening counts its own messages from zero.
        messages.settingsChanged = 0;
        // The editor works on the processor, so it has to go first. The page belongs to the
        // editor's holder and is gone with it, hence the cleared pointer.
        editor.reset();
        processor.reset();
        page = nullptr;
    }

    juce::File settingsFile() const { return install.getUserFolder().getChildFile("Setting/settings.xml"); }

    // Returns void because the ASSERT macros leave the function with a plain return.
    void writeSettings(int channel, int updateCheck) const
    {
        // createDirectory also succeeds for a folder that already exists, so a test can write the
        // file more than once.
        ASSERT_TRUE(settingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(settingsFile().replaceWithText("<settings version=\"1.0\"><channel value=\"" +
                                                   juce::String(channel) + "\"/><updatecheck value=\"" +
                                                   juce::String(updateCheck) + "\"/></settings>"));
    }

    // What the file on disk says now.
    std::optional<SavedSettings> readSettingsFile() const
    {
        // Parsed from disk on every call and never taken from the processor, so it shows what was
        // really saved. A file that is absent or unreadable, or has another root element, gives no
        // value.
        const std::unique_ptr<juce::XmlElement> root = juce::XmlDocument::parse(settingsFile());
        if (root == nullptr || !root->hasTagName("settings"))
            return std::nullopt;
        SavedSettings saved;
        if (const juce::XmlElement* channel = root->getChildByName("channel"))
            saved.channel = channel->getIntAttribute("value");
        if (const juce::XmlElement* check = root->getChildByName("updatecheck"))
            saved.updateCheck = check->getIntAttribute("value");
        return saved;
    }

    void open(juce::AudioProcessor::WrapperType type)
    {
        {
            // The override covers only the construction of the processor and ends with this block,
            // before the editor is made.
            const q8m_test::ScopedWrapperType next(type);
            processor = std::make_unique<AudioPluginAudioProcessor>();
        }
        // Attached before the page is shown, so a message sent by showing it would be counted.
        processor->getGlobalMessages().addListener(&messages);
        editor = q8m_test::openEditor(*processor);
        // The page is looked up while still hidden: it exists from the editor's creation, and
        // showPage only brings it up.
        page = findPage<SettingsPageComponent>(holder());
        ASSERT_NE(page, nullptr) << "the holder makes the page with the editor";
        holder().showPage(OverlayPages::pageSettings);
        ASSERT_TRUE(page->isVisible());
    }

    OverlayComponentHolder& holder() { return editor->getMainPanel().getOverlayHolder(); }
    juce::RangedAudioParameter& exprAssign() { return *processor->getParameterHandles().expression.assign; }

    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
    // Borrowed from the holder, and null while nothing is open.
    SettingsPageComponent* page = nullptr;
    MessageCounter messages;
};

TEST_F(SettingsPageTest, OpensByItsIdAndClosesWithTheHolder)
{
    open(juce::AudioProcessor::wrapperType_VST3);
    EXPECT_EQ(holder().getPageTitle(), "Settings");
    EXPECT_EQ(page->getBounds(), holder().getPageArea());
    // triggerClick posts the click, so the holder is still open until the queued messages have
    // run.
    holder().getCloseButton().triggerClick();
    runQueuedMessagesOnce();
    EXPECT_FALSE(holder().isVisible());
    EXPECT_FALSE(page->isVisible());
}

TEST_F(SettingsPageTest, PluginShowsTheExpressionAndUpdateCheckRowsOnly)
{
    open(juce::AudioProcessor::wrapperType_VST3);
    EXPECT_FALSE(page->showsStandaloneRows());
    // The controls exist in a plug-in too, but without a parent they are neither shown nor laid
    // out.
    EXPECT_EQ(page->getChannelChoice().getParentComponent(), nullptr);
    EXPECT_EQ(page->getAudioSettingsButton().getParentComponent(), nullptr);
    ASSERT_EQ(page->getExpressionChoice().getParentComponent(), page);
    ASSERT_EQ(page->getUpdateCheckToggle().getParentComponent(), page);
    // Two rows of 32 spread over 640 x 376 less 32 at the sides and 16 above and below; the
    // caption takes 1 / 1.4 of the width.
    const juce::Rectangle<int> expression = page->getExpressionChoice().getBounds();
    const juce::Rectangle<int> check = page->getUpdateCheckToggle().getBounds();
    EXPECT_EQ(expression.getHeight(), 32);
    EXPECT_EQ(check.getHeight(), 32);
    // The height is 376 - 32 = 344. Two rows take 64, and the remaining 280 is split into 70 above
    // and below each row, which makes 140 between them.
    EXPECT_EQ(expression.getY(), 16 + 70);
    EXPECT_EQ(check.getY(), 16 + 70 + 32 + 140);
    // 576 is 640 less the two side margins. 576 / 1.4 is about 411.4, so the control starts near
    // 443; the tolerance of one pixel allows for rounding.
    EXPECT_NEAR(expression.getX(), 32 + 576 / 1.4, 1.0);
    EXPECT_EQ(expression.getRight(), 608);
}

TEST_F(SettingsPageTest, StandaloneShowsFourRowsChannelFirst)
{
    open(juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_TRUE(page->showsStandaloneRows());
    struct Row
    {
        juce::Component* control;
        int y;
    };
    // Four rows of 32 in 344 pixels: 27 around each.
    const Row rows[] = {
        { &page->getChannelChoice(), 16 + 27 },
        { &page->getExpressionChoice(), 16 + 27 + 86 },
        { &page->getUpdateCheckToggle(), 16 + 27 + 2 * 86 },
        { &page->getAudioSettingsButton(), 16 + 27 + 3 * 86 },
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.control->getParentComponent(), page) << row.control->getName();
        EXPECT_TRUE(row.control->isVisible()) << row.control->getName();
        EXPECT_EQ(row.control->getY(), row.y) << row.control->getName();
        EXPECT_EQ(row.control->getHeight(), 32) << row.control->getName();
    }
    EXPECT_EQ(page->getChannelChoice().getName(), "RxMidiChannelCombo");
    ASSERT_EQ(page->getChannelChoice().getNumItems(), 17);
    EXPECT_EQ(page->getChannelChoice().getItemText(0), "1");
    // The id is the channel number itself, one more than the index; "Any" follows the sixteen
    // channels as 17.
    EXPECT_EQ(page->getChannelChoice().getItemId(15), 16);
    EXPECT_EQ(page->getChannelChoice().getItemText(16), "Any");
    EXPECT_EQ(page->getChannelChoice().getItemId(16), 17);
    EXPECT_EQ(page->getAudioSettingsButton().getButtonText(), "Settings...");
}

TEST_F(SettingsPageTest, ReadsTheSettingsFileAtOpening)
{
    // Both values differ from the defaults, so a page that ignored the file would fail.
    writeSettings(7, 0);
    open(juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ(page->getChannelChoice().getSelectedId(), 7);
    EXPECT_FALSE(page->getUpdateCheckToggle().getToggleState());

    // Changed elsewhere while the page was closed: the next opening shows it.
    holder().hideAllPages();
    // Set on the settings object directly, behind the page's back; only the next showPage can
    // bring the new values into the controls.
    processor->getSettings().setMidiChannel(3);
    processor->getSettings().setUpdateCheck(true);
    holder().showPage(OverlayPages::pageSettings);
    EXPECT_EQ(page->getChannelChoice().getSelectedId(), 3);
    EXPECT_TRUE(page->getUpdateCheckToggle().getToggleState());
    // The zero also covers the two setters above: the announcement goes with a choice made on the
    // page.
    EXPECT_EQ(messages.settingsChanged, 0) << "showing the settings changes none";
}

TEST_F(SettingsPageTest, ChoosingAChannelStoresWritesAndAnnouncesIt)
{
    open(juce::AudioProcessor::wrapperType_Standalone);
    struct Row
    {
        const char* item;
        int channel;
    };
    int expectedMessages = 0;
    // Each choice differs from the one before it, because a JUCE combo box sends no change when
    // its current item is selected again.
    for (const Row row : { Row { "10", 10 }, Row { "Any", 17 }, Row { "1", 1 } })
    {
        juce::ComboBox& choice = page->getChannelChoice();
        // Looks the item up by its text, as a user would, so the test ties the visible label to
        // the stored number, "Any" to 17 for example.
        for (int i = 0; i < choice.getNumItems(); ++i)
            if (choice.getItemText(i) == row.item)
                choice.setSelectedItemIndex(i, juce::sendNotificationSync);
        EXPECT_EQ(processor->getSettings().getMidiChannel(), row.channel) << row.item;
        // Exactly one message for each choice: 1, 2, then 3.
        EXPECT_EQ(messages.settingsChanged, ++expectedMessages) << row.item;
        const std::optional<SavedSettings> saved = readSettingsFile();
        ASSERT_TRUE(saved.has_value()) << row.item;
        EXPECT_EQ(saved->channel, row.channel) << row.item;
        // No file was written beforehand, so this is the check's default of on, saved along with
        // the channel.
        EXPECT_EQ(saved->updateCheck, 1) << row.item;
    }
}

TEST_F(SettingsPageTest, KeyboardFollowsTheChosenChannelAtOnce)
{
    open(juce::AudioProcessor::wrapperType_Standalone);
    juce::MidiKeyboardComponent& keyboard = editor->getMainPanel().getKeyboard();
    EXPECT_EQ(keyboard.getMidiChannel(), 1);
    EXPECT_EQ(keyboard.getMidiChannelsToDisplay(), 0xFFFF);
    page->getChannelChoice().setSelectedId(5, juce::sendNotificationSync);
    EXPECT_EQ(keyboard.getMidiChannel(), 5);
    // The mask has one bit for each channel, starting at bit 0, so channel 5 is 1 << 4 = 0x0010.
    EXPECT_EQ(keyboard.getMidiChannelsToDisplay(), 0x0010);
    page->getChannelChoice().setSelectedId(17, juce::sendNotificationSync);
    // "Any" is not a channel a note can be sent on, so the keyboard plays on 1 while it displays
    // all sixteen.
    EXPECT_EQ(keyboard.getMidiChannel(), 1);
    EXPECT_EQ(keyboard.getMidiChannelsToDisplay(), 0xFFFF);
}

TEST_F(SettingsPageTest, UpdateCheckToggleStoresWritesAndAnnouncesIt)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        // Written anew on each pass: the previous one left the check off in the file, and the
        // toggle must start on for switching it off to be a change.
        writeSettings(5, 1);
        open(type);
        juce::ToggleButton& toggle = page->getUpdateCheckToggle();
        ASSERT_TRUE(toggle.getToggleState());
        toggle.setToggleState(false, juce::sendNotificationSync);
        ASSERT_FALSE(toggle.getToggleState());
        EXPECT_FALSE(processor->getSettings().getUpdateCheck());
        EXPECT_EQ(messages.settingsChanged, 1);
        const std::optional<SavedSettings> saved = readSettingsFile();
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->updateCheck, 0);
        // A plug-in has no channel row, yet saving from it writes the whole file, so the channel
        // has to be carried through.
        EXPECT_EQ(saved->channel, 5) << "the standalone application's channel stays in the file";

        // A processor made now starts with the check off.
        const q8m_test::ScopedWrapperType next(type);
        AudioPluginAudioProcessor later;
        EXPECT_FALSE(later.getSettings().getUpdateCheck());

        // The next pass opens another wrapper type, so this editor and processor have to go first.
        close();
    }
}

TEST_F(SettingsPageTest, ExpressionChoiceAndItsParameterFollowEachOther)
{
    open(juce::AudioProcessor::wrapperType_VST3);
    juce::ComboBox& choice = page->getExpressionChoice();
    EXPECT_EQ(choice.getName(), "expression assign list");
    ASSERT_EQ(choice.getNumItems(), 2);
    EXPECT_EQ(choice.getItemText(0), "Expression");
    EXPECT_EQ(choice.getItemId(0), 1);
    EXPECT_EQ(choice.getItemText(1), "FX Manual");
    EXPECT_EQ(choice.getItemId(1), 2);
    EXPECT_EQ(choice.getSelectedId(), 1);

    choice.setSelectedId(2, juce::sendNotificationSync);
    // Ids are the parameter's value plus one, so id 2 stores 1 and the value 0 below selects id 1.
    EXPECT_EQ(exprAssign().convertFrom0to1(exprAssign().getValue()), 1.0f);

    // The parameter takes a normalized value, so the plain 0 is converted first; the box must
    // follow without being touched.
    exprAssign().setValueNotifyingHost(exprAssign().convertTo0to1(0.0f));
    EXPECT_EQ(choice.getSelectedId(), 1) << "the host's change is shown";
    EXPECT_EQ(messages.settingsChanged, 0) << "a parameter, not a setting";
}

TEST_F(SettingsPageTest, AudioSettingsButtonOpensTheStandaloneDeviceDialog)
{
    // A static is reachable from the lambda without a capture. It is reset on the next line
    // because it would keep its count if the test ran again in the same process.
    static int opened = 0;
    opened = 0;
    // Installed before the page opens, as a page opened without an opener has its button disabled.
    AudioDeviceDialog::setOpener([] {
        ++opened;
        return true;
    });
    open(juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_TRUE(page->getAudioSettingsButton().isEnabled());
    page->getAudioSettingsButton().triggerClick();
    runQueuedMessagesOnce();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(messages.settingsChanged, 0);
    // The opener is shared by the whole program, so it is removed here and can't carry over into
    // later tests.
    AudioDeviceDialog::setOpener(nullptr);

    // Without the standalone program's dialog the button offers nothing.
    close();
    open(juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_FALSE(page->getAudioSettingsButton().isEnabled());
    EXPECT_FALSE(AudioDeviceDialog::open());
}

TEST_F(SettingsPageTest, SnapshotsOfThePluginAndStandalonePages)
{
    struct Row
    {
        juce::AudioProcessor::WrapperType type;
        const char* name;
    };
    for (const Row row : { Row { juce::AudioProcessor::wrapperType_VST3, "settings-page-plugin" },
                           Row { juce::AudioProcessor::wrapperType_Standalone, "settings-page-standalone" } })
    {
        open(row.type);
        // The whole editor is drawn, so the page's rectangles have to be converted to editor
        // coordinates before pixels are counted.
        const juce::Image image = q8m_test::drawn(*editor);
        EXPECT_TRUE(q8m_test::writeSnapshot(image, row.name).existsAsFile()) << row.name;
        // Each caption's white text shows in its row.
        const juce::Rectangle<int> control = editor->getLocalArea(page, page->getExpressionChoice().getBounds());
        // Runs from the page's left edge to the left edge of the control, at the control's own
        // height: the strip that holds the caption.
        const juce::Rectangle<int> caption =
            control.withLeft(editor->getLocalArea(page, page->getLocalBounds()).getX()).withRight(control.getX());
        EXPECT_GT(q8m_test::countPixelsOfColour(image, caption, juce::Colours::white, 40), 20) << row.name;
        close();
    }
}
} // namespace
