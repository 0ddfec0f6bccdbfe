// The "Load Preset" page on a real processor against the temporary user folder: the table lists
// the database, a search filters by the chosen field, a click loads, a double-click loads and
// closes, the current program's row follows the processor, and Delete removes the preset the
// user chose, also after a search, with the database file checked after each step.
#include "PresetPageTestSupport.h"

#include "MainPanelComponent.h"
#include "PluginEditor.h"
#include "PresetBrowser.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using q8m_test::AlertSeen;
using Texts = std::vector<std::string>;

// The factory presets come first and then the user's, each in the order written. A position in
// this list is also the program number, so the two Twins are programs 5 and 6.
const Texts kEveryPreset { "Grand Piano", "Warm Tines", "Bright PIANO", "my piano", "Organ Song", "Twin", "Twin" };

class PresetBrowserTest : public q8m_test::EditorTest
{
protected:
    // The preset folders are written before the processor is built, because it has its first
    // preset loaded by the end of construction. Every preset has its own reverb send, from 10 to
    // 70, so reading that one parameter tells which preset was loaded, even between the two Twins.
    PresetBrowserTest()
    {
        EXPECT_TRUE(q8m_test::writePresetFolder(
            q8m_test::factoryPresetFolder(install),
            { { "Grand Piano", "grand.qvb", 10.0f, "Factory", "A concert grand", "Piano", "concert, bright" },
              { "Warm Tines", "tines.qvb", 20.0f, "Factory", "Soft and WARM tines", "Electric Piano", "warm, soft" },
              { "Bright PIANO", "bright.qvb", 30.0f, "Factory", "Cutting", "Piano", "bright" } }));
        EXPECT_TRUE(q8m_test::writePresetFolder(
            q8m_test::userPresetFolder(install),
            { { "my piano", "mine.qvb", 40.0f, "Ann", "Quiet practice", "Piano", "warm soft, quiet" },
              { "Organ Song", "organ.qvb", 50.0f, "Bob", "Gospel", "Organ", "" },
              { "Twin", "twin1.qvb", 60.0f, "Ann", "First", "Piano", "" },
              { "Twin", "twin2.qvb", 70.0f, "Bob", "Second", "Piano", "" } }));
        processor = std::make_unique<AudioPluginAudioProcessor>();
        browser = std::make_unique<PresetBrowser>(*processor);
        browser->setBounds(0, 0, 640, 376);
        browser->setVisible(true);
    }

    ~PresetBrowserTest() override
    {
        // The browser was built on a reference to the processor, so it has to go first.
        browser.reset();
        processor.reset();
    }

    // The names in the order of the rows now shown, after any filter.
    Texts shown() const { return q8m_test::namesOf(browser->getShownPresets()); }

    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        const juce::SparseSet<int> selected = browser->getTable().getSelectedRows();
        for (int i = 0; i < selected.size(); ++i)
            rows.push_back(selected[i]);
        return rows;
    }

    void search(int field, const juce::String& text)
    {
        // Choosing the field and typing the text do not filter by themselves; the button press
        // applies both.
        browser->getSearchFieldBox().setSelectedId(field);
        browser->getSearchEditor().setText(text);
        browser->buttonClicked(&browser->getSearchButton());
    }

    // Presses Delete in the table on the row, as the user does after choosing it.
    juce::AlertWindow* deleteRow(int row)
    {
        // The row counts within the list as filtered now. Selecting it also loads its preset, so
        // the preset to be deleted is the current one by the time the key arrives.
        browser->getTable().selectRow(row);
        browser->getTable().keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
        return q8m_test::shownAlert();
    }

    bool userFileExists(const char* filename) const
    {
        return q8m_test::userPresetFolder(install).getChildFile(filename).existsAsFile();
    }

    juce::String userDatabaseText() const
    {
        return q8m_test::userPresetFolder(install).getChildFile("presets.qvdb").loadFileAsString();
    }

    // Declared ahead of the processor and the browser, so it already exists while they are built.
    q8m_test::ErrorMessageLog errors;
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<PresetBrowser> browser;
};

TEST_F(PresetBrowserTest, ListsEveryPresetAndSelectsTheCurrentOne)
{
    EXPECT_EQ(shown(), kEveryPreset);
    EXPECT_EQ(browser->getNumRows(), 7);
    EXPECT_EQ(selectedRows(), (std::vector<int> { 0 })) << "the current preset, loaded at construction";

    juce::TableHeaderComponent& header = browser->getTable().getHeader();
    const Texts titles { "Name", "Author", "Instrument", "Description", "Last Modified" };
    ASSERT_EQ(header.getNumColumns(true), 5);
    for (int id = 1; id <= 5; ++id)
    {
        EXPECT_EQ(header.getColumnName(id).toStdString(), titles[static_cast<size_t>(id - 1)]);
        // Column ids start at 1, and five columns share the 640 pixels, 128 each.
        EXPECT_EQ(header.getColumnWidth(id), 128) << "the columns share the width";
    }
    const Texts fields { "Name", "Author", "Instrument", "Description", "Tags" };
    juce::ComboBox& box = browser->getSearchFieldBox();
    ASSERT_EQ(box.getNumItems(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(box.getItemText(i).toStdString(), fields[static_cast<size_t>(i)]);
        EXPECT_EQ(box.getItemId(i), i + 1);
    }
    EXPECT_EQ(box.getText(), "Name");
    // The box reads "Name" from the start, yet no filter is in force until a search is run.
    EXPECT_EQ(browser->getSearchField(), PresetBrowser::noFilter);
    EXPECT_TRUE(browser->getCellTooltip(0, 1).isEmpty());
}

TEST_F(PresetBrowserTest, TheSearchRowSitsAboveTheTable)
{
    // The search row is 24 high with a gap of 5, which puts the table at 29. Its bottom edge is at
    // 371, 5 above the page's 376.
    EXPECT_EQ(browser->getTable().getBounds(), juce::Rectangle<int>(0, 29, 640, 342));
    // 640 less the margins (30) shared 1 : 0.25 : 0.25 : 0.25.
    const double text = 610.0 / 1.75;
    // The text field comes to about 348.6 and each of the other three to about 87.1. With three
    // gaps of 10 the last one ends exactly at 640.
    const double control = text * 0.25;
    struct Row
    {
        const char* name;
        juce::Component* component;
        double x, width;
    };
    const Row rows[] = {
        { "search text", &browser->getSearchEditor(), 0.0, text },
        { "field box", &browser->getSearchFieldBox(), text + 10.0, control },
        { "search", &browser->getSearchButton(), text + control + 20.0, control },
        { "clear", &browser->getClearButton(), text + 2 * control + 30.0, control },
    };
    for (const Row& row : rows)
    {
        const juce::Rectangle<int> bounds = row.component->getBounds();
        // The shares are fractions while bounds are whole pixels, so one pixel either way is
        // allowed.
        EXPECT_NEAR(bounds.getX(), row.x, 1.0) << row.name;
        EXPECT_NEAR(bounds.getWidth(), row.width, 1.0) << row.name;
        EXPECT_EQ(bounds.getY(), 0) << row.name;
        EXPECT_EQ(bounds.getHeight(), 24) << row.name;
    }

    // Too small a page must not give a negative height: the search row shrinks to 20, the table
    // would start at 25, and its height stops at 0. The width of 643 drops to 640, which divides
    // evenly by the five columns.
    browser->setBounds(0, 0, 643, 20);
    EXPECT_EQ(browser->getTable().getBounds(), juce::Rectangle<int>(0, 25, 640, 0)) << "rounded down to fives";
    EXPECT_EQ(browser->getSearchEditor().getHeight(), 20);
}

TEST_F(PresetBrowserTest, SearchFiltersByTheChosenFieldIgnoringCase)
{
    struct Row
    {
        int field;
        const char* text;
        Texts names;
        bool byReturn;
    };
    // Spaces around the text are ignored. Tag searches are split at commas, and each term must be
    // found in any order: "quiet,warm" finds "warm soft, quiet" but not "warm, soft". A lone comma
    // keeps the four presets that have tags, while empty text keeps all seven.
    const Row rows[] = {
        { PresetBrowser::searchName, "piano", { "Grand Piano", "Bright PIANO", "my piano" }, false },
        { PresetBrowser::searchName, "  PIANO ", { "Grand Piano", "Bright PIANO", "my piano" }, true },
        { PresetBrowser::searchAuthor, "ann", { "my piano", "Twin" }, false },
        { PresetBrowser::searchInstrument, "ORGAN", { "Organ Song" }, true },
        { PresetBrowser::searchDescription, "warm", { "Warm Tines" }, false },
        { PresetBrowser::searchTags, "warm, soft", { "Warm Tines", "my piano" }, false },
        { PresetBrowser::searchTags, "Bright", { "Grand Piano", "Bright PIANO" }, true },
        { PresetBrowser::searchTags, "quiet,warm", { "my piano" }, false },
        { PresetBrowser::searchTags, ",", { "Grand Piano", "Warm Tines", "Bright PIANO", "my piano" }, false },
        { PresetBrowser::searchTags, "", kEveryPreset, false },
        { PresetBrowser::searchName, "", kEveryPreset, true },
        { PresetBrowser::searchName, "nothing like it", {}, false },
    };
    // The rows share one browser, so each search must start from the full list and not from the
    // last result. The author search for "ann" needs a Twin that the "piano" search before it had
    // dropped.
    for (const Row& row : rows)
    {
        browser->getSearchFieldBox().setSelectedId(row.field);
        browser->getSearchEditor().setText(row.text);
        if (row.byReturn)
            browser->textEditorReturnKeyPressed(browser->getSearchEditor());
        else
            browser->buttonClicked(&browser->getSearchButton());
        EXPECT_EQ(browser->getSearchField(), row.field) << row.text;
        EXPECT_EQ(shown(), row.names) << row.field << " \"" << row.text << '"';
        // The table keeps its own row count, which has to be refreshed along with the list.
        EXPECT_EQ(browser->getTable().getNumRows(), static_cast<int>(row.names.size())) << row.text;
    }
}

TEST_F(PresetBrowserTest, ChangingTheFieldAloneDoesNotFilterAgain)
{
    search(PresetBrowser::searchName, "piano");
    ASSERT_EQ(shown().size(), 3u);
    browser->getSearchFieldBox().setSelectedId(PresetBrowser::searchAuthor);
    browser->getSearchEditor().setText("bob");
    // `getSearchField` reports the field of the last search run, not the one now chosen in the
    // box.
    EXPECT_EQ(browser->getSearchField(), PresetBrowser::searchName);
    EXPECT_EQ(shown().size(), 3u);
    browser->buttonClicked(&browser->getSearchButton());
    // The press applies the new field and text together to the whole list; neither of these two
    // presets was among the three shown before.
    EXPECT_EQ(shown(), (Texts { "Organ Song", "Twin" }));
}

TEST_F(PresetBrowserTest, ClearAndEscapeRestoreTheFullList)
{
    search(PresetBrowser::searchName, "organ");
    ASSERT_EQ(shown(), (Texts { "Organ Song" }));
    // Clear has to reset three things: the rows, the text and the applied field. Escape in the
    // text field, further down, must do the same to the rows and the text.
    browser->buttonClicked(&browser->getClearButton());
    EXPECT_EQ(shown(), kEveryPreset);
    EXPECT_TRUE(browser->getSearchEditor().isEmpty());
    EXPECT_EQ(browser->getSearchField(), PresetBrowser::noFilter);

    search(PresetBrowser::searchTags, "concert");
    ASSERT_EQ(shown(), (Texts { "Grand Piano" }));
    browser->textEditorEscapeKeyPressed(browser->getSearchEditor());
    EXPECT_EQ(shown(), kEveryPreset);
    EXPECT_TRUE(browser->getSearchEditor().isEmpty());

    search(PresetBrowser::searchName, "organ");
    // Hiding the page must not count as clearing the search.
    browser->setVisible(false);
    browser->setVisible(true);
    EXPECT_EQ(shown(), (Texts { "Organ Song" })) << "the search outlives hiding the page";
}

TEST_F(PresetBrowserTest, ChoosingARowLoadsItsPresetAtOnce)
{
    q8m_test::ProcessorWatcher watcher(*processor);
    browser->getTable().selectRow(1);
    EXPECT_EQ(processor->getCurrentProgram(), 1);
    EXPECT_FLOAT_EQ(q8m_test::reverbSendOf(*processor), 20.0f);
    // The load makes the processor announce its new program, and the browser then marks that
    // program's row. Were that selection taken for a user's choice, the preset would load again
    // and the count would reach 2.
    EXPECT_EQ(watcher.programMessages, 1) << "loaded once";
    EXPECT_EQ(selectedRows(), (std::vector<int> { 1 }));

    // Of two presets of one name, the row chosen is the one loaded.
    search(PresetBrowser::searchName, "twin");
    // Row 1 of this filtered list is program 6, with a send of 70. A lookup by name would stop at
    // program 5 and its 60, and using the row as a program number would give program 1.
    ASSERT_EQ(shown(), (Texts { "Twin", "Twin" }));
    browser->getTable().selectRow(1);
    EXPECT_EQ(processor->getCurrentProgram(), 6);
    EXPECT_FLOAT_EQ(q8m_test::reverbSendOf(*processor), 70.0f);
    EXPECT_EQ(selectedRows(), (std::vector<int> { 1 }));
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetBrowserTest, ADoubleClickLoadsThePresetAndClosesThePage)
{
    // The page does not close itself: it sends a change message, which its owner can act on. The
    // counter stands in for that owner.
    q8m_test::BroadcastCounter changes(*browser);
    juce::TableListBox& table = browser->getTable();
    // Brings the table's row components up to date, so that row 4 has one to click on.
    table.updateContent();
    juce::Component* row = table.getComponentForRowNumber(4);
    ASSERT_NE(row, nullptr);
    const juce::MouseEvent doubleClick = q8m_test::doubleClickAt(*row, { 20.0f, 5.0f }); // in the Name column
    row->mouseDoubleClick(doubleClick);
    EXPECT_EQ(processor->getCurrentProgram(), 4);
    EXPECT_FLOAT_EQ(q8m_test::reverbSendOf(*processor), 50.0f);
    // Change messages are delivered later by default; this delivers the pending one now so that it
    // can be counted.
    browser->dispatchPendingMessages();
    EXPECT_EQ(changes.changes, 1);

    // The seven rows are 0 to 6, so 7 is the first number past the end.
    browser->cellDoubleClicked(7, 1, doubleClick);
    browser->dispatchPendingMessages();
    EXPECT_EQ(processor->getCurrentProgram(), 4) << "a row outside the list loads nothing";
}

TEST_F(PresetBrowserTest, AProgramChangedElsewhereSelectsItsRowWithoutLoadingItAgain)
{
    q8m_test::ProcessorWatcher watcher(*processor);
    processor->selectProgram(4);
    EXPECT_EQ(selectedRows(), (std::vector<int> { 4 }));
    EXPECT_EQ(watcher.programMessages, 1) << "the browser does not load the preset a second time";
    EXPECT_FLOAT_EQ(q8m_test::reverbSendOf(*processor), 50.0f);

    search(PresetBrowser::searchName, "piano");
    // A current program that the filter leaves out must give an empty selection, not the row with
    // the same number.
    EXPECT_TRUE(selectedRows().empty()) << "Organ Song is not shown";
    processor->selectProgram(3);
    // "my piano" is program 3 but sits in row 2, after "Grand Piano" and "Bright PIANO".
    EXPECT_EQ(selectedRows(), (std::vector<int> { 2 })) << "my piano is the third row shown";

    browser->setVisible(false);
    processor->selectProgram(0);
    // While hidden the page keeps its old selection; becoming visible is what makes it catch up.
    EXPECT_EQ(selectedRows(), (std::vector<int> { 2 })) << "a hidden page follows when it is shown again";
    browser->setVisible(true);
    EXPECT_EQ(selectedRows(), (std::vector<int> { 0 }));
    // One message for each of the three `selectProgram` calls, so neither the search nor showing
    // the page again loaded anything.
    EXPECT_EQ(watcher.programMessages, 3);
}

TEST_F(PresetBrowserTest, FollowsThePresetList)
{
    // A copy of the current preset's record, given a new name and file so that saving adds an
    // entry and replaces none.
    PresetData record = processor->getPresetDatabase().currentPreset;
    record.name = "Saved Elsewhere";
    record.filename = "elsewhere.qvb";
    processor->savePreset(record, false);
    // This message tells the browser to read the list again. The new entry comes last, at index 7,
    // behind the seven that were there.
    processor->getGlobalMessages().postMessage({ GlobalMessages::presetListChanged, 0 });
    Texts expected = kEveryPreset;
    expected.push_back("Saved Elsewhere");
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(selectedRows(), (std::vector<int> { 7 })) << "the saved preset is the current one";
}

TEST_F(PresetBrowserTest, DeleteAfterASearchDeletesTheChosenRow)
{
    // Set up before the deletion, so that it can show the list change was announced once.
    q8m_test::PresetListWatcher lists(processor->getGlobalMessages());
    search(PresetBrowser::searchName, "piano");
    ASSERT_EQ(shown(), (Texts { "Grand Piano", "Bright PIANO", "my piano" }));
    // Row 2 here is "my piano", while index 2 of the full list is "Bright PIANO", a factory
    // preset. Mixing up the two would bring the factory warning instead of this question.
    juce::AlertWindow* alert = deleteRow(2);
    ASSERT_NE(alert, nullptr);
    const AlertSeen seen = q8m_test::describe(*alert);
    EXPECT_EQ(seen.title, "Delete Preset?");
    EXPECT_EQ(seen.message, "Are you sure you want to delete this preset?");
    EXPECT_EQ(seen.buttons, (Texts { "Yes", "No" }));
    EXPECT_EQ(seen.icon, juce::MessageBoxIconType::InfoIcon);
    // Escape must pick the harmless answer.
    EXPECT_EQ(q8m_test::escapeButtonOf(*alert), "No");
    EXPECT_TRUE(userFileExists("mine.qvb")) << "nothing is deleted before the answer";

    ASSERT_TRUE(q8m_test::answer(*alert, "Yes"));
    // Read back from the database file, so the deletion is proved on disk and not only in the
    // browser's list.
    EXPECT_EQ(q8m_test::namesIn(q8m_test::readUserDatabase(install)), (Texts { "Organ Song", "Twin", "Twin" }));
    EXPECT_FALSE(userFileExists("mine.qvb"));
    for (const char* kept : { "organ.qvb", "twin1.qvb", "twin2.qvb" })
        EXPECT_TRUE(userFileExists(kept)) << kept;
    // The rows are rebuilt after the deletion with the applied search still in force.
    EXPECT_EQ(shown(), (Texts { "Grand Piano", "Bright PIANO" })) << "the search stays";
    EXPECT_EQ(lists.presetListMessages, 1);
    EXPECT_TRUE(errors.take().empty());
}

TEST_F(PresetBrowserTest, DeleteActsOnTheChosenPresetWhenTheRowsChangeBeforeTheAnswer)
{
    search(PresetBrowser::searchName, "twin");
    ASSERT_EQ(shown(), (Texts { "Twin", "Twin" }));
    // Row 1 is the second Twin, "twin2.qvb", when the question is asked. The deletion must
    // remember that preset rather than the row number, or the answer would act on whatever row 1
    // shows by then.
    juce::AlertWindow* alert = deleteRow(1);
    ASSERT_NE(alert, nullptr);
    // While the question is open the rows change: row 1 now shows Warm Tines.
    browser->buttonClicked(&browser->getClearButton());
    ASSERT_EQ(shown(), kEveryPreset);

    ASSERT_TRUE(q8m_test::answer(*alert, "Yes"));
    const std::vector<juce::var> entries = q8m_test::readUserDatabase(install);
    EXPECT_EQ(q8m_test::namesIn(entries), (Texts { "my piano", "Organ Song", "Twin" }));
    ASSERT_EQ(entries.size(), 3u);
    // The names alone cannot tell which Twin was removed; the file name can.
    EXPECT_EQ(entries[2]["filename"].toString(), "twin1.qvb") << "the first Twin stays";
    EXPECT_FALSE(userFileExists("twin2.qvb"));
    EXPECT_TRUE(userFileExists("twin1.qvb"));
    EXPECT_TRUE(q8m_test::factoryPresetFolder(install).getChildFile("tines.qvb").existsAsFile());
    EXPECT_EQ(shown(), (Texts { "Grand Piano", "Warm Tines", "Bright PIANO", "my piano", "Organ Song", "Twin" }));
}

TEST_F(PresetBrowserTest, AnsweringNoKeepsThePreset)
{
    juce::AlertWindow* alert = deleteRow(4);
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(q8m_test::answer(*alert, "No"));
    // The lock file would be left behind by a change to the database, so its absence shows that
    // "No" stopped before that point.
    EXPECT_FALSE(q8m_test::userPresetFolder(install).getChildFile(".presets.qvdb.lock").exists())
        << "the database is not even opened for a change";
    EXPECT_EQ(q8m_test::namesIn(q8m_test::readUserDatabase(install)),
              (Texts { "my piano", "Organ Song", "Twin", "Twin" }));
    EXPECT_TRUE(userFileExists("organ.qvb"));
    EXPECT_EQ(shown(), kEveryPreset);
}

TEST_F(PresetBrowserTest, AnAnswerAfterThePageIsGoneDeletesNothing)
{
    juce::AlertWindow* alert = deleteRow(3);
    ASSERT_NE(alert, nullptr);
    // The alert is still open after its page has gone, so answering it must not reach into the
    // destroyed browser. The processor is still alive, so a deletion could otherwise still go
    // through.
    browser.reset(); // the editor closed while the question was open
    ASSERT_TRUE(q8m_test::answer(*alert, "Yes"));
    EXPECT_EQ(q8m_test::namesIn(q8m_test::readUserDatabase(install)),
              (Texts { "my piano", "Organ Song", "Twin", "Twin" }));
    EXPECT_TRUE(userFileExists("mine.qvb"));
}

TEST_F(PresetBrowserTest, AFactoryPresetCannotBeDeleted)
{
    // The whole text is kept, so any rewrite that alters the user database shows up, not just a
    // missing entry.
    const juce::String before = userDatabaseText();
    juce::AlertWindow* alert = deleteRow(0);
    ASSERT_NE(alert, nullptr);
    const AlertSeen seen = q8m_test::describe(*alert);
    EXPECT_EQ(seen.title, "Warning");
    EXPECT_EQ(seen.message, "Factory preset cannot be deleted!");
    EXPECT_EQ(seen.buttons, (Texts { "OK" }));
    EXPECT_EQ(seen.icon, juce::MessageBoxIconType::InfoIcon);
    // Closes the warning, so the check for an alert at the end cannot find this one.
    ASSERT_TRUE(q8m_test::answer(*alert, "OK"));
    EXPECT_EQ(userDatabaseText(), before);
    EXPECT_TRUE(q8m_test::factoryPresetFolder(install).getChildFile("grand.qvb").existsAsFile());
    EXPECT_EQ(shown(), kEveryPreset);

    // Calls the handler directly with the numbers just outside the rows, 7 and -1, since the table
    // itself could not select them.
    browser->deleteKeyPressed(7);
    browser->deleteKeyPressed(-1);
    EXPECT_EQ(q8m_test::shownAlert(), nullptr) << "a row outside the list asks nothing";
}

TEST_F(PresetBrowserTest, SnapshotShowsTheRowsAndTheSelection)
{
    // Selecting an even row sets the accent apart from the odd rows' shade on either side of it.
    browser->getTable().selectRow(2);
    const juce::Image image = q8m_test::drawn(*browser);
    EXPECT_TRUE(q8m_test::writeSnapshot(image, "preset-browser").existsAsFile());

    // Selected rows in the accent, odd rows a shade lighter than the list, even rows the list.
    juce::TableListBox& table = browser->getTable();
    const juce::LookAndFeel& look = browser->getLookAndFeel();
    const juce::Colour list = look.findColour(juce::ListBox::backgroundColourId);
    // The odd rows' shade is the list's background moved 3% of the way towards its text colour.
    const juce::Colour odd = list.interpolatedWith(look.findColour(juce::ListBox::textColourId), 0.03f);
    const std::pair<int, juce::Colour> rows[] = {
        { 0, list }, { 1, odd }, { 2, look.findColour(juce::TextEditor::highlightColourId) }, { 3, odd }, { 4, list }
    };
    for (const auto& [row, colour] : rows)
    {
        // Row positions are relative to the table, while the image covers the whole browser, so
        // the table's own position is added.
        const juce::Rectangle<int> area = table.getRowPosition(row, true) + table.getPosition();
        EXPECT_EQ(image.getPixelAt(area.getX() + 3, area.getCentreY()).getARGB(), colour.getARGB()) << row;
    }
}

TEST_F(PresetBrowserTest, InTheEditorTheBrowserIsTheLoadPageAndADoubleClickClosesIt)
{
    // The editor has its own browser on the same processor. The fixture's is dropped so that only
    // the editor's page responds to program changes.
    browser.reset();
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor = q8m_test::openEditor(*processor);
    ASSERT_NE(editor, nullptr);
    OverlayComponentHolder& holder = editor->getMainPanel().getOverlayHolder();
    PresetBrowser& page = holder.getPresetBrowser();

    holder.showPage(OverlayPages::pageLoadPreset);
    holder.dispatchPendingMessages();
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(page.getBounds(), holder.getPageArea());
    EXPECT_EQ(holder.getPageTitle(), "Load Preset");
    // The page gets its real width from the holder's page area, and five columns of 128 need at
    // least 640 pixels of it.
    EXPECT_EQ(page.getTable().getHeader().getColumnWidth(1), 128);
    EXPECT_TRUE(q8m_test::writeSnapshot(q8m_test::drawn(*editor), "preset-browser-in-editor").existsAsFile());

    page.cellDoubleClicked(1, 1, q8m_test::doubleClickAt(page, {}));
    // Delivers the page's change message at once; the holder hides in answer to it.
    page.dispatchPendingMessages();
    EXPECT_FALSE(holder.isVisible());
    EXPECT_EQ(processor->getCurrentProgram(), 1);
    editor.reset();
}
TEST_F(PresetBrowserTest, OnTheScreenThePagesTakeFocusAndNameEveryControl)
{
    browser.reset();
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor = q8m_test::openEditor(*processor);
    ASSERT_NE(editor, nullptr);
    // Keyboard focus and accessibility handlers both need a real window, so the editor goes on the
    // desktop before any page is shown.
    editor->addToDesktop(0);
    editor->setVisible(true);
    OverlayComponentHolder& holder = editor->getMainPanel().getOverlayHolder();

    for (const int id : { OverlayPages::pageLoadPreset, OverlayPages::pageSavePreset })
    {
        holder.showPage(id);
        if (id == OverlayPages::pageLoadPreset)
        {
            // The `true` also accepts focus on a child of the table.
            EXPECT_TRUE(holder.getPresetBrowser().getTable().hasKeyboardFocus(true)) << "the table takes the focus";
        }
        std::unique_ptr<juce::ComponentTraverser> traverser = holder.createKeyboardFocusTraverser();
        const std::vector<juce::Component*> order = traverser->getAllComponents(&holder);
        // Guards the loop below, which would pass without checking anything if the traverser found
        // no controls.
        EXPECT_GE(order.size(), 4u) << id;
        for (juce::Component* control : order)
        {
            juce::AccessibilityHandler* handler = control->getAccessibilityHandler();
            ASSERT_NE(handler, nullptr) << id;
            // The handler's title is what a screen reader announces, so a control without one
            // would be nameless to its user.
            EXPECT_TRUE(handler->getTitle().isNotEmpty()) << id << " " << control->getName();
        }
        holder.hideAllPages();
    }
    // Takes the window down while the editor is still whole, ahead of its destruction at the end
    // of the scope.
    editor->removeFromDesktop();
}
} // namespace
