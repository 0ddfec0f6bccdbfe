// The "Save Preset" page on a real processor against the temporary user folder: the fields
// start from the current preset, a save stores name, author, description and tags as a user
// preset (checked in the database file after each step), a blank name is refused, a taken name
// asks whether to overwrite, keep or count on, and the holder closes the page after a save.
#include "PresetPageTestSupport.h"

#include "MainPanelComponent.h"
#include "PluginEditor.h"
#include "PresetSavePopup.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using q8m_test::AlertSeen;
using Texts = std::vector<std::string>;

// Plain strings let googletest compare whole lists and print them when they differ.
Texts textsOf(const juce::StringArray& strings)
{
    Texts texts;
    for (const juce::String& text : strings)
        texts.push_back(text.toStdString());
    return texts;
}

// Every test starts with two factory presets, programs 0 and 1, and no user database. The first
// user preset saved therefore becomes program 2. The reverb sends 10 and 20 differ from the values
// the tests set, so a stored state can be told apart by that number.
class PresetSavePopupTest : public q8m_test::EditorTest
{
protected:
    PresetSavePopupTest()
    {
        // The folder is filled before the processor is built, because the tests expect both
        // presets to be there from the start. EXPECT is used since a fatal ASSERT cannot return
        // from a constructor.
        EXPECT_TRUE(q8m_test::writePresetFolder(
            q8m_test::factoryPresetFolder(install),
            { { "Grand Piano", "grand.qvb", 10.0f, "Factory", "A concert grand", "Piano", "warm, concert" },
              { "Warm Tines", "tines.qvb", 20.0f, "Studio", "Soft bell tines", "Electric Piano", "soft" } }));
        processor = std::make_unique<AudioPluginAudioProcessor>();
        popup = std::make_unique<PresetSavePopup>(*processor, true);
        popup->setBounds(0, 0, 640, 376);
        popup->setVisible(true);
    }

    // The page was built on the processor, so it goes first; both are gone before the base class
    // gives up the install folder.
    ~PresetSavePopupTest() override
    {
        popup.reset();
        processor.reset();
    }

    // Sets all four fields, so an argument left out clears what the current preset had put there:
    // type("Song") also empties author, description and tags.
    void type(const juce::String& name, const juce::String& author = {}, const juce::String& description = {},
              const juce::String& tags = {})
    {
        popup->getNameEditor().setText(name);
        popup->getAuthorEditor().setText(author);
        popup->getDescriptionEditor().setText(description);
        popup->getTagsEditor().setText(tags);
    }

    // Calls the page's handler directly, so the save, or the question about a taken name, has
    // happened by the time this returns. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void clickSave()
    {
        ASSERT_NE(popup->getSaveButton(), nullptr);
        popup->buttonClicked(popup->getSaveButton());
    }

    // Saves a first preset of the name, with its reverb send, and delivers the page's messages.
    void saveNew(const juce::String& name, float reverbSend)
    {
        q8m_test::setReverbSend(*processor, reverbSend);
        type(name);
        clickSave();
        ASSERT_EQ(q8m_test::shownAlert(), nullptr) << name << " is a new name";
        // Delivering the change message now keeps it from being counted by a BroadcastCounter that
        // the test creates afterwards.
        popup->dispatchPendingMessages();
    }

    // Refers to the live record in the database, so it follows the current preset as programs
    // change or saves happen.
    const PresetData& current() const { return processor->getPresetDatabase().currentPreset; }
    juce::String currentProgramName() { return processor->getProgramName(processor->getCurrentProgram()); }

    // Declared first, so it exists before the processor is built and is destroyed after it.
    q8m_test::ErrorMessageLog errors;
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<PresetSavePopup> popup;
};

TEST_F(PresetSavePopupTest, FieldsStartFromTheCurrentPresetEachTimeThePageIsShown)
{
    EXPECT_EQ(popup->getNameEditor().getText(), "Grand Piano");
    EXPECT_EQ(popup->getAuthorEditor().getText(), "Factory");
    EXPECT_EQ(popup->getDescriptionEditor().getText(), "A concert grand");
    EXPECT_EQ(popup->getTagsEditor().getText(), "warm, concert");

    popup->getNameEditor().setText("Typed but not saved");
    // Changes the current preset under an open page. The fields are reloaded only when the page
    // becomes visible, so the page has to be hidden first: showing a component that is already
    // visible changes nothing.
    processor->selectProgram(1);
    EXPECT_EQ(popup->getNameEditor().getText(), "Typed but not saved") << "a shown page keeps what is typed";
    popup->setVisible(false);
    popup->setVisible(true);
    EXPECT_EQ(popup->getNameEditor().getText(), "Warm Tines");
    EXPECT_EQ(popup->getAuthorEditor().getText(), "Studio");
    EXPECT_EQ(popup->getDescriptionEditor().getText(), "Soft bell tines");
    EXPECT_EQ(popup->getTagsEditor().getText(), "soft");
    // The instrument has no field on the page; it is carried over from the preset the page was
    // loaded with.
    EXPECT_EQ(popup->getPresetData().instrument, "Electric Piano");
    EXPECT_TRUE(popup->getDescriptionEditor().isMultiLine());
    EXPECT_TRUE(popup->getDescriptionEditor().getReturnKeyStartsNewLine());
    EXPECT_EQ(popup->getTagsEditor().getTextToShowWhenEmpty(), "All tags, comma separated");
}

TEST_F(PresetSavePopupTest, SaveStoresTheFieldsAsANewUserPresetThatBecomesCurrent)
{
    q8m_test::BroadcastCounter changes(*popup);
    q8m_test::PresetListWatcher lists(processor->getGlobalMessages());
    EXPECT_TRUE(q8m_test::readUserDatabase(install).empty()) << "no user presets before the save";

    q8m_test::setReverbSend(*processor, 55.0f);
    // Blanks around each field and each tag are dropped on saving, while the line break inside the
    // description stays. The uneven "soft, warm ,bright" is split at the commas and joined again
    // as "soft, warm, bright".
    type("  My Piano  ", " Ann ", " Line one\nLine two ", "soft, warm ,bright");
    clickSave();
    EXPECT_EQ(q8m_test::shownAlert(), nullptr);

    const std::vector<juce::var> entries = q8m_test::readUserDatabase(install);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["name"].toString(), "My Piano");
    EXPECT_EQ(entries[0]["filename"].toString(), "My Piano.qvb");
    EXPECT_EQ(entries[0]["author"].toString(), "Ann");
    EXPECT_EQ(entries[0]["description"].toString(), "Line one\nLine two");
    EXPECT_EQ(entries[0]["tags"].toString(), "soft, warm, bright");
    EXPECT_EQ(entries[0]["instrument"].toString(), "Piano") << "the instrument of the preset the page showed";
    EXPECT_FLOAT_EQ(q8m_test::reverbSendOfUserFile(install, "My Piano.qvb"), 55.0f);

    EXPECT_EQ(processor->getNumPrograms(), 3);
    // Programs count from 0 with the factory presets first, so the third preset is index 2.
    EXPECT_EQ(processor->getCurrentProgram(), 2);
    EXPECT_EQ(currentProgramName(), "My Piano");
    EXPECT_EQ(current().type, PresetData::kUser);
    EXPECT_EQ(textsOf(current().tags), (Texts { "soft", "warm", "bright" }));
    // Checked before any dispatch: the bus message goes out during the save itself, whereas the
    // page's change message waits for dispatchPendingMessages.
    EXPECT_EQ(lists.presetListMessages, 1);
    popup->dispatchPendingMessages();
    EXPECT_EQ(changes.changes, 1);
    EXPECT_EQ(popup->getNameEditor().getText(), "  My Piano  ") << "the fields stay as typed";
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetSavePopupTest, FileNamesAndTagsFollowTheTypedText)
{
    struct Row
    {
        const char* typedName;
        const char* name;
        const char* filename;
        const char* typedTags;
        Texts tags;
        const char* storedTags;
    };
    // The name keeps its characters after trimming, and only the file name loses some: "A.B/C" is
    // stored under that name in ABC.qvb. An empty tag between two commas is kept, so "a,,b" gives
    // three tags and is stored as "a, , b", but a field that is empty or blank gives no tags at
    // all. The names must differ from row to row, or a save would stop at the overwrite question.
    const Row rows[] = {
        { " Spaced Out ",
          "Spaced Out",
          "Spaced Out.qvb",
          "soft, warm ,bright",
          { "soft", "warm", "bright" },
          "soft, warm, bright" },
        { "A.B/C", "A.B/C", "ABC.qvb", "a,,b", { "a", "", "b" }, "a, , b" },
        { "x*y\\z\t", "x*y\\z", "xyz.qvb", "", {}, "" },
        { "Plain", "Plain", "Plain.qvb", "   ", {}, "" },
    };
    size_t saved = 0;
    for (const Row& row : rows)
    {
        type(row.typedName, {}, {}, row.typedTags);
        clickSave();
        EXPECT_EQ(popup->getPresetData().name, row.name);
        EXPECT_EQ(textsOf(popup->getPresetData().tags), row.tags) << row.typedTags;
        const std::vector<juce::var> entries = q8m_test::readUserDatabase(install);
        // Each row must add exactly one entry. This is fatal because back() below is undefined on
        // an empty list. New entries go at the end, so back() is the one just saved.
        ASSERT_EQ(entries.size(), ++saved) << row.typedName;
        EXPECT_EQ(entries.back()["name"].toString(), row.name);
        EXPECT_EQ(entries.back()["filename"].toString(), row.filename);
        EXPECT_EQ(entries.back()["tags"].toString(), row.storedTags);
        EXPECT_TRUE(q8m_test::userPresetFolder(install).getChildFile(row.filename).existsAsFile()) << row.filename;
        EXPECT_EQ(currentProgramName(), row.name);
    }
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetSavePopupTest, ANameOfBlanksAloneIsRefused)
{
    q8m_test::BroadcastCounter changes(*popup);
    q8m_test::PresetListWatcher lists(processor->getGlobalMessages());
    for (const char* blank : { "", "   ", " \t " })
    {
        type(blank, "Ann", "Something", "tag");
        clickSave();
        // Taking the log on each pass shows that every blank name raises exactly one error, with
        // none left over from the pass before.
        EXPECT_EQ(errors.take(), (Texts { "Preset name cannot be empty!" })) << '"' << blank << '"';
        EXPECT_EQ(q8m_test::shownAlert(), nullptr);
        EXPECT_FALSE(q8m_test::userPresetFolder(install).getChildFile("presets.qvdb").exists())
            << "nothing is saved for \"" << blank << '"';
        EXPECT_EQ(processor->getNumPrograms(), 2);
        EXPECT_EQ(processor->getCurrentProgram(), 0);
    }
    // Delivers anything pending first, so a count of 0 means that no change message was sent, not
    // that one is still waiting.
    popup->dispatchPendingMessages();
    EXPECT_EQ(changes.changes, 0);
    EXPECT_EQ(lists.presetListMessages, 0);

    // A refusal leaves the page usable: the next proper name is saved as usual.
    type(" Named ");
    clickSave();
    EXPECT_EQ(q8m_test::namesIn(q8m_test::readUserDatabase(install)), (Texts { "Named" }));
}

TEST_F(PresetSavePopupTest, ATakenNameMayBeIncrementedPastEveryTakenNumber)
{
    // With both names taken, "Song" first counts on to "Song(1)", which is also in use, and then
    // to "Song(2)", which is free. The three reverb sends 30, 31 and 70 show that the new state
    // went into its own file and the older two were left as they were.
    saveNew("Song", 30.0f);
    saveNew("Song(1)", 31.0f);
    q8m_test::setReverbSend(*processor, 70.0f);
    type("Song");
    clickSave();
    juce::AlertWindow* alert = q8m_test::shownAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(q8m_test::answer(*alert, "Increment Name"));

    EXPECT_EQ(q8m_test::namesIn(q8m_test::readUserDatabase(install)), (Texts { "Song", "Song(1)", "Song(2)" }));
    EXPECT_FLOAT_EQ(q8m_test::reverbSendOfUserFile(install, "Song(2).qvb"), 70.0f);
    EXPECT_FLOAT_EQ(q8m_test::reverbSendOfUserFile(install, "Song.qvb"), 30.0f);
    EXPECT_FLOAT_EQ(q8m_test::reverbSendOfUserFile(install, "Song(1).qvb"), 31.0f);
    EXPECT_EQ(currentProgramName(), "Song(2)");
    EXPECT_EQ(popup->getNameEditor().getText(), "Song") << "the Name field is not changed";
}

// A taken name: the question, then each answer.
struct AnswerRow
{
    const char* answer;
    Texts names;       // in the user database afterwards
    float songSend;    // in Song.qvb afterwards
    const char* added; // the file of a new preset, or null
    // The program name expected after the answer; "No" leaves the preset selected before the save.
    const char* current;
    // Change messages the page sends for the answer; 0 stands for an answer that saves nothing.
    int changes;
};

// Adds the parameter to the same fixture in a class of its own, so the plain TEST_F cases above
// and below are not repeated for each answer.
class PresetSavePopupAnswerTest
    : public PresetSavePopupTest
    , public testing::WithParamInterface<AnswerRow>
{};

TEST_P(PresetSavePopupAnswerTest, ATakenNameAsksWhetherToOverwrite)
{
    const AnswerRow& row = GetParam();
    saveNew("Song", 30.0f);
    // Leaves "Song" again, so that the current preset afterwards tells a save, which selects the
    // saved preset, from a "No", which stays on "Grand Piano".
    processor->selectProgram(0);
    const juce::String before = q8m_test::userPresetFolder(install).getChildFile("presets.qvdb").loadFileAsString();
    // Created after saveNew has delivered its own change message, so only the answer is counted.
    q8m_test::BroadcastCounter changes(*popup);

    // Set after the program change, since selecting a program loads that preset's own parameters.
    q8m_test::setReverbSend(*processor, 70.0f);
    // The blanks around the name show that the trimmed name is the one compared with those in use.
    type(" Song ", "Ann", "Second take", "live");
    clickSave();
    juce::AlertWindow* alert = q8m_test::shownAlert();
    ASSERT_NE(alert, nullptr) << "the name is taken";
    // The alert is read in full before it is answered, because answering deletes it.
    const AlertSeen seen = q8m_test::describe(*alert);
    EXPECT_EQ(seen.title, "Preset already exists");
    EXPECT_EQ(seen.message, "A preset with the same name already exists. Overwrite?");
    EXPECT_EQ(seen.buttons, (Texts { "Yes", "No", "Increment Name" }));
    EXPECT_EQ(seen.icon, juce::MessageBoxIconType::InfoIcon);
    // Escape does not cancel here: it chooses the answer that saves under the next free name.
    EXPECT_EQ(q8m_test::escapeButtonOf(*alert), "Increment Name");
    EXPECT_EQ(q8m_test::readUserDatabase(install).size(), 1u) << "nothing is saved before the answer";

    ASSERT_TRUE(q8m_test::answer(*alert, row.answer));
    popup->dispatchPendingMessages();

    // Read again after the answer, since the database may have been rewritten.
    const std::vector<juce::var> entries = q8m_test::readUserDatabase(install);
    EXPECT_EQ(q8m_test::namesIn(entries), row.names);
    EXPECT_FLOAT_EQ(q8m_test::reverbSendOfUserFile(install, "Song.qvb"), row.songSend);
    if (row.added != nullptr)
    {
        EXPECT_FLOAT_EQ(q8m_test::reverbSendOfUserFile(install, row.added), 70.0f);
    }
    EXPECT_EQ(currentProgramName(), row.current);
    EXPECT_EQ(changes.changes, row.changes);
    // Without a save the database text must be identical to before. With one, the last entry
    // carries the new author, whether it is the single overwritten "Song" or the appended
    // "Song(1)".
    if (row.changes == 0)
    {
        EXPECT_EQ(q8m_test::userPresetFolder(install).getChildFile("presets.qvdb").loadFileAsString(), before);
    }
    else
    {
        EXPECT_EQ(entries.back()["author"].toString(), "Ann");
    }
    EXPECT_TRUE(errors.take().empty());
}

// "Yes" puts 70 into Song.qvb, "No" leaves 30 there, and "Increment Name" leaves 30 there and puts
// 70 into Song(1).qvb.
INSTANTIATE_TEST_SUITE_P(
    Answers, PresetSavePopupAnswerTest,
    testing::Values(AnswerRow { "Yes", { "Song" }, 70.0f, nullptr, "Song", 1 },
                    AnswerRow { "No", { "Song" }, 30.0f, nullptr, "Grand Piano", 0 },
                    AnswerRow { "Increment Name", { "Song", "Song(1)" }, 30.0f, "Song(1).qvb", "Song(1)", 1 }),
    [](const testing::TestParamInfo<AnswerRow>& row) {
        // Test names may hold only letters, digits and underscores, so "Increment Name" becomes
        // "IncrementName".
        return juce::String(row.param.answer).removeCharacters(" ").toStdString();
    });

TEST_F(PresetSavePopupTest, AnAnswerAfterThePageIsGoneSavesNothing)
{
    saveNew("Song", 30.0f);
    q8m_test::setReverbSend(*processor, 70.0f);
    type("Song");
    clickSave();
    juce::AlertWindow* alert = q8m_test::shownAlert();
    ASSERT_NE(alert, nullptr);
    // Taken while the question is open, so it holds the first save only.
    const juce::String before = q8m_test::userPresetFolder(install).getChildFile("presets.qvdb").loadFileAsString();
    popup.reset(); // the editor closed while the question was open

    // The alert outlives the page, so its answer arrives with the page already destroyed.
    // "Increment Name" is used because a save would show up both as a new entry and as a new file.
    ASSERT_TRUE(q8m_test::answer(*alert, "Increment Name"));
    EXPECT_EQ(q8m_test::userPresetFolder(install).getChildFile("presets.qvdb").loadFileAsString(), before);
    EXPECT_FLOAT_EQ(q8m_test::reverbSendOfUserFile(install, "Song.qvb"), 30.0f);
    EXPECT_FALSE(q8m_test::userPresetFolder(install).getChildFile("Song(1).qvb").exists());
}

TEST(PresetSavePopupNames, IncrementCountsOnFromANumberInParentheses)
{
    // Only digits in parentheses at the very end are counted on; otherwise "(1)" is appended, as
    // for "X()", "A(b)" and "Y(1)z". Of several groups only the last changes, so "Two(1)(2)" gives
    // "Two(1)(3)". Leading zeros go, as "Take(007)" gives "Take(8)". The last numeric rows pass
    // the limits of 32 and 64 bit integers, so the count must not wrap or saturate.
    const std::pair<const char*, const char*> rows[] = {
        { "Piano", "Piano(1)" },
        { "Piano(1)", "Piano(2)" },
        { "Piano (4)", "Piano (5)" },
        { "Song(9)", "Song(10)" },
        { "(3)", "(4)" },
        { "Take(007)", "Take(8)" },
        { "A(b)", "A(b)(1)" },
        { "X()", "X()(1)" },
        { "Y(1)z", "Y(1)z(1)" },
        { "Two(1)(2)", "Two(1)(3)" },
        { "Max(2147483647)", "Max(2147483648)" },
        { "Big(99999999999999999999)", "Big(100000000000000000000)" },
        { "", "(1)" },
    };
    for (const auto& [name, next] : rows)
        EXPECT_EQ(PresetSavePopup::incrementedName(name), next) << name;
}

TEST(PresetSavePopupNames, FileNamesDropWhatNoFileNameMayHold)
{
    // Outer blanks are trimmed while inner ones stay. Dots in the name are dropped too, leaving
    // the one before "qvb" as the only dot. Parentheses are kept, so "Song" and "Song(1)" get
    // different files.
    const std::pair<const char*, const char*> rows[] = {
        { "  My Piano  ", "My Piano.qvb" },
        { "A.B/C", "ABC.qvb" },
        { "a\\b*c", "abc.qvb" },
        { "Song(1)", "Song(1).qvb" },
        { "line\nbreak\ttab\r", "linebreaktab.qvb" },
    };
    for (const auto& [name, filename] : rows)
        EXPECT_EQ(PresetSavePopup::filenameFor(name), filename) << name;
}

TEST_F(PresetSavePopupTest, AReadOnlyPageHasNoSaveButton)
{
    // This page is not made visible, yet its name field is checked below, so the fields must
    // already be filled on construction.
    PresetSavePopup readOnly(*processor, false);
    EXPECT_EQ(readOnly.getSaveButton(), nullptr);
    for (juce::TextEditor* field : { &readOnly.getNameEditor(), &readOnly.getAuthorEditor(),
                                     &readOnly.getDescriptionEditor(), &readOnly.getTagsEditor() })
        EXPECT_TRUE(field->isReadOnly()) << field->getName();
    EXPECT_EQ(readOnly.getNameEditor().getText(), "Grand Piano");
    // The fixture's page, built with true, is the editable counterpart on the same processor.
    ASSERT_NE(popup->getSaveButton(), nullptr);
    EXPECT_FALSE(popup->getNameEditor().isReadOnly());
    EXPECT_EQ(popup->getSaveButton()->getButtonText(), "Save");
    EXPECT_EQ(popup->getSaveButton()->getTooltip(), "Save current preset");
}

TEST_F(PresetSavePopupTest, TheFormIsAGridOfCaptionsAndFieldsWithSaveBelow)
{
    // Columns 1 : 2 of 640, rows 1 : 1 : 5 : 1 : 1 of 376, every item 5 inside its cell.
    const double column = 640.0 / 3.0;
    // The five rows share nine parts, so one part is about 41.8. The description is five parts,
    // about 208.9 high, and the save button starts eight parts down, at about 334.2.
    const double row = 376.0 / 9.0;
    struct Row
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<double> cell;
    };
    const juce::Component* captions[4] {};
    int found = 0;
    // The captions have no accessors, so they are found by type; the limit of 4 keeps the index
    // inside the array.
    for (juce::Component* child : popup->getChildren())
        if (dynamic_cast<juce::Label*>(child) != nullptr && found < 4)
            captions[found++] = child;
    ASSERT_EQ(found, 4);
    const Row rows[] = {
        { "name", &popup->getNameEditor(), { column, 0.0, 2 * column, row } },
        { "author", &popup->getAuthorEditor(), { column, row, 2 * column, row } },
        { "description", &popup->getDescriptionEditor(), { column, 2 * row, 2 * column, 5 * row } },
        { "tags", &popup->getTagsEditor(), { column, 7 * row, 2 * column, row } },
        { "save", popup->getSaveButton(), { column, 8 * row, 2 * column, row } },
    };
    for (const Row& expected : rows)
    {
        const juce::Rectangle<int> bounds = expected.component->getBounds();
        // Takes 5 off every side, so a field cell about 426.7 wide holds a field of about 416.7.
        // The tolerances below allow for rounding to whole pixels, with a little more for sizes
        // because both edges may be rounded.
        const juce::Rectangle<double> inner = expected.cell.reduced(5.0);
        EXPECT_NEAR(bounds.getX(), inner.getX(), 1.0) << expected.name;
        EXPECT_NEAR(bounds.getY(), inner.getY(), 1.0) << expected.name;
        EXPECT_NEAR(bounds.getWidth(), inner.getWidth(), 1.5) << expected.name;
        EXPECT_NEAR(bounds.getHeight(), inner.getHeight(), 1.5) << expected.name;
    }
    for (const juce::Component* caption : captions)
    {
        // The captions sit in the first column, about 213.3 wide, which leaves about 203.3 after
        // the 5 on either side.
        EXPECT_NEAR(caption->getX(), 5, 1) << caption->getName();
        EXPECT_NEAR(caption->getWidth(), column - 10.0, 1.0) << caption->getName();
    }
}

TEST_F(PresetSavePopupTest, SnapshotShowsTheFilledForm)
{
    // An empty tags field shows its placeholder text, so the snapshot includes that as well.
    popup->getTagsEditor().setText({});
    const juce::Image image = q8m_test::drawn(*popup);
    EXPECT_TRUE(q8m_test::writeSnapshot(image, "preset-save-popup").existsAsFile());
    // The page is painted in the window's background colour.
    EXPECT_EQ(image.getPixelAt(320, 372).getARGB(), 0xFF222222u);
}

TEST_F(PresetSavePopupTest, InTheEditorASaveClosesThePageAndTheBrowserListsThePreset)
{
    // The fixture's own page goes first, so the editor's page is the only one left on this
    // processor.
    popup.reset();
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor = q8m_test::openEditor(*processor);
    ASSERT_NE(editor, nullptr);
    // The holder, the page and the browser below are references into the editor and are valid only
    // until it is reset.
    OverlayComponentHolder& holder = editor->getMainPanel().getOverlayHolder();
    PresetSavePopup& page = holder.getPresetSavePopup();

    holder.showPage(OverlayPages::pageSavePreset);
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(page.getBounds(), holder.getPageArea());
    EXPECT_EQ(holder.getPageTitle(), "Save Preset");
    EXPECT_TRUE(q8m_test::writeSnapshot(q8m_test::drawn(*editor), "preset-save-popup-in-editor").existsAsFile());

    page.getNameEditor().setText("From The Editor");
    page.buttonClicked(page.getSaveButton());
    // The holder learns of the save through the page's change message, so the page stays open
    // until that is delivered.
    page.dispatchPendingMessages();
    EXPECT_FALSE(holder.isVisible()) << "a finished save closes the page";
    EXPECT_EQ(q8m_test::namesIn(q8m_test::readUserDatabase(install)), (Texts { "From The Editor" }));

    holder.showPage(OverlayPages::pageLoadPreset);
    const PresetBrowser& browser = holder.getPresetBrowser();
    EXPECT_TRUE(browser.isVisible());
    // The browser lists the factory presets first and the newly saved user preset after them.
    EXPECT_EQ(q8m_test::namesOf(browser.getShownPresets()), (Texts { "Grand Piano", "Warm Tines", "From The Editor" }));
    // The editor has to be gone before the fixture's destructor destroys the processor it belongs
    // to.
    editor.reset();
}
} // namespace
