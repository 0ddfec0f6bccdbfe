/*
 * Keeps a filtered copy of the database's presets in shownPresets and serves it to the table as
 * its model. A search, a clear, a deletion, a list message and a change of visibility all go
 * through rebuildList, which refills the copy and, on a visible page, selects the current preset's
 * row without notification. A selection by the user goes the other way: loadRow looks the row's
 * preset up in the database and hands its index to the controller. Since the rows are copies, they
 * are matched by content and not by row number.
 */
#include "PresetBrowser.h"

#include "FlexBoxes.h"
#include "PresetDatabase.h"
#include "UserQuestion.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr const char* kDeleteTitle = "Delete Preset?";
constexpr const char* kDeleteMessage = "Are you sure you want to delete this preset?";
constexpr const char* kFactoryTitle = "Warning";
constexpr const char* kFactoryMessage = "Factory preset cannot be deleted!";
constexpr int kDeleteYes = 1;

// A text field of the preset record under its title; no field for the tag list.
struct FieldRow
{
    const char* title;
    juce::String PresetData::*text;
};

// The table's columns, column id = position + 1.
constexpr FieldRow kColumns[] = {
    { "Name", &PresetData::name },
    { "Author", &PresetData::author },
    { "Instrument", &PresetData::instrument },
    { "Description", &PresetData::description },
    { "Last Modified", &PresetData::lastModified },
};

// The search fields in the field box, item id = position + 1 = PresetBrowser::SearchField.
constexpr FieldRow kSearchFields[] = {
    { "Name", &PresetData::name },
    { "Author", &PresetData::author },
    { "Instrument", &PresetData::instrument },
    { "Description", &PresetData::description },
    { "Tags", nullptr },
};

// Both the starting and the smallest width of a column; the header does not let
// shareWidthBetweenColumns go below it.
constexpr int kColumnWidth = 30;
// The sortable flag is left out, so a click on a header does not reorder the rows.
constexpr int kColumnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                             juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu;
constexpr float kCellFontHeight = 12.0f;
constexpr int kCellInset = 2;
// Odd rows mix 3 percent of the text colour into the background, which works for light and dark
// colour schemes alike.
constexpr float kOddRowTint = 0.03f;

constexpr int kSearchRowHeight = 24;
// The table and the search row are as wide as the page, rounded down to a multiple of this.
constexpr int kWidthStep = 5;
constexpr int kGap = 5;
constexpr float kSearchTextFlex = 1.0f;
constexpr float kSearchControlFlex = 0.25f;

// Ids count from 1: id 2 gives rows[1], while 0 or an id past the end gives null, which the caller
// must check.
template <typename Row, size_t count>
const Row* rowOf(const Row (&rows)[count], int id)
{
    return id >= 1 && id <= static_cast<int>(count) ? &rows[id - 1] : nullptr;
}

// Every comma-separated piece of the text is found in at least one tag, ignoring case.
bool tagsContain(const juce::StringArray& tags, const juce::String& text)
{
    juce::StringArray pieces;
    // Empty text leaves no pieces, so the loop below does not run and the preset passes.
    if (text.isNotEmpty())
        pieces.addTokens(text, ",", {});
    for (const juce::String& piece : pieces)
    {
        // For "warm, pad" the second piece is " pad" and would miss a tag "pad" without the trim.
        // One tag may satisfy both pieces.
        const juce::String wanted = piece.trim();
        const bool found = std::any_of(tags.begin(), tags.end(),
                                       [&wanted](const juce::String& tag) { return tag.containsIgnoreCase(wanted); });
        if (!found)
            return false;
    }
    return true;
}

// The listed preset a row shows: the one with its id, name and type, else the first of its name
// and type (two presets may share a name); -1 for none.
int indexInDatabase(const juce::Array<PresetData>& presets, const PresetData& shown)
{
    for (int i = 0; i < presets.size(); ++i)
    {
        const PresetData& listed = presets.getReference(i);
        if (listed.id == shown.id && listed.name == shown.name && listed.type == shown.type)
            return i;
    }
    return findPresetIndex(presets, shown);
}
} // namespace

PresetBrowser::PresetBrowser(EditorController& editorController) : controller(editorController)
{
    // Ids start at 1 because the header and the combo box both reserve 0 for "none"; rowOf takes
    // the 1 off again.
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        table.getHeader().addColumn(kColumns[i].title, i + 1, kColumnWidth, kColumnWidth, -1, kColumnFlags);
    table.getViewport()->setScrollBarsShown(true, false);
    for (int i = 0; i < static_cast<int>(std::size(kSearchFields)); ++i)
        searchFieldBox.addItem(kSearchFields[i].title, i + 1);
    // The box shows "Name" from the start, but searchField stays noFilter until the first search,
    // so the whole list is shown.
    searchFieldBox.setSelectedId(searchName, juce::dontSendNotification);
    table.setTitle("Presets");
    searchEditor.setTitle("Search text");
    searchFieldBox.setTitle("Search in");

    searchEditor.addListener(this);
    searchButton.addListener(this);
    clearButton.addListener(this);
    controller.getGlobalMessages().addListener(this);
    for (juce::Component* child : std::initializer_list<juce::Component*> { &table, &searchButton, &clearButton,
                                                                            &searchFieldBox, &searchEditor })
        addAndMakeVisible(child);
}

PresetBrowser::~PresetBrowser()
{
    searchEditor.removeListener(this);
    searchButton.removeListener(this);
    clearButton.removeListener(this);
    // The messages belong to the controller, which the page only refers to; without this they
    // would go on calling a destroyed page.
    controller.getGlobalMessages().removeListener(this);
}

bool PresetBrowser::passes(const PresetData& preset, int field, const juce::String& text)
{
    // Tags are handled first because their row in kSearchFields has a null member pointer, which
    // the next branch would dereference.
    if (field == searchTags)
        return tagsContain(preset.tags, text);
    if (const FieldRow* row = rowOf(kSearchFields, field))
        return (preset.*(row->text)).containsIgnoreCase(text);
    // noFilter and numbers outside the table let the preset through.
    return true;
}

int PresetBrowser::getNumRows()
{
    return shownPresets.size();
}

void PresetBrowser::paintRowBackground(juce::Graphics& g, int row, int, int, bool selected)
{
    const juce::LookAndFeel& look = getLookAndFeel();
    // Even rows that are not selected are left unpainted, so the table's own background shows.
    if (selected)
        g.fillAll(look.findColour(juce::TextEditor::highlightColourId));
    else if (row % 2 == 1)
        g.fillAll(look.findColour(juce::ListBox::backgroundColourId)
                      .interpolatedWith(look.findColour(juce::ListBox::textColourId), kOddRowTint));
}

void PresetBrowser::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    const FieldRow* column = rowOf(kColumns, columnId);
    // On a hidden page rebuildList changes shownPresets without telling the table, so a row number
    // may lie beyond the list.
    if (column == nullptr || row < 0 || row >= shownPresets.size())
        return;
    g.setColour(getLookAndFeel().findColour(juce::ListBox::textColourId));
    g.setFont(kCellFontHeight);
    g.drawText(shownPresets.getReference(row).*(column->text), kCellInset, 0, width - 2 * kCellInset, height,
               juce::Justification::centred, true);
}

juce::String PresetBrowser::getCellTooltip(int, int)
{
    return {};
}

void PresetBrowser::selectedRowsChanged(int lastRowSelected)
{
    // The row is -1 when the selection becomes empty; loadRow ignores it.
    loadRow(lastRowSelected);
}

void PresetBrowser::cellDoubleClicked(int row, int, const juce::MouseEvent&)
{
    // Double-clicking a row that is already selected causes no selection change, so the row is
    // loaded here too, before the listeners hear of the choice.
    loadRow(row);
    sendChangeMessage();
}

void PresetBrowser::deleteKeyPressed(int lastRowSelected)
{
    if (lastRowSelected < 0 || lastRowSelected >= shownPresets.size())
        return;
    // The preset the user chose, kept for the answer: the rows may change meanwhile.
    const PresetData chosen = shownPresets.getReference(lastRowSelected);
    // Factory presets are refused before any question is asked, so deleteChosen is not reached for
    // them.
    if (chosen.type == PresetData::kFactory)
    {
        askUser(*this, kFactoryTitle, kFactoryMessage, { "OK" }, {});
        return;
    }
    askUser(*this, kDeleteTitle, kDeleteMessage, { "Yes", "No" }, [this, chosen](int answer) {
        if (answer == kDeleteYes)
            deleteChosen(chosen);
    });
}

void PresetBrowser::deleteChosen(const PresetData& chosen)
{
    controller.deletePreset(chosen);
    // Rebuilt at once so that this page does not show the deleted preset until the message
    // arrives. The page listens to that message as well and then rebuilds once more.
    rebuildList();
    controller.getGlobalMessages().postMessage({ GlobalMessages::presetListChanged, 0 });
}

void PresetBrowser::buttonClicked(juce::Button* button)
{
    if (button == &clearButton)
        clearSearch();
    else if (button == &searchButton)
        search();
}

void PresetBrowser::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &searchEditor)
        search();
}

void PresetBrowser::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &searchEditor)
        clearSearch();
}

void PresetBrowser::search()
{
    // The index counts from 0 and is -1 when nothing is selected: "Instrument" at index 2 gives
    // searchInstrument, 3, and no selection gives noFilter.
    searchField = searchFieldBox.getSelectedItemIndex() + 1;
    // The text is taken over only here, so typing alone does not filter the list.
    searchText = searchEditor.getText();
    rebuildList();
}

void PresetBrowser::clearSearch()
{
    searchField = noFilter;
    searchText.clear();
    // The editor announces this change, but the page handles only Return and Escape, so it starts
    // no search.
    searchEditor.setText({}, true);
    rebuildList();
}

void PresetBrowser::handleGlobalMessage(const GlobalMessages::Message& message)
{
    // A program change needs no refill, only a new selection, and not even that when the right row
    // is already selected, as after the user's own click. The table then neither reselects nor
    // scrolls.
    if (message.type == GlobalMessages::presetListChanged)
        rebuildList();
    else if (message.type == GlobalMessages::programChanged && isVisible() && selectionDiffersFromCurrent())
        showCurrentRow();
}

void PresetBrowser::rebuildList()
{
    shownPresets.clearQuick();
    // Outer spaces are dropped for every field, so " bass " finds the same presets as "bass".
    searchText = searchText.trim();
    const juce::Array<PresetData> listed = controller.getPresetDatabase().presets;
    for (const PresetData& preset : listed)
        if (passes(preset, searchField, searchText))
            shownPresets.add(preset);
    // A hidden page leaves its table as it is; visibilityChanged rebuilds again when the page is
    // shown, and the selection catches up then.
    if (isVisible())
        showCurrentRow();
}

void PresetBrowser::showCurrentRow()
{
    // Cleared before updateContent: if a selected row fell beyond a shorter list, the table would
    // drop it and call selectedRowsChanged, which could load another preset.
    table.setSelectedRows({}, juce::dontSendNotification);
    // The table must know the new number of rows before one is selected, since it discards
    // selected rows beyond the number it knows.
    table.updateContent();
    selectCurrentRow();
    table.repaint();
}

// Selected without notification, so the preset is not loaded again.
void PresetBrowser::selectCurrentRow()
{
    const int row = findCurrentRow();
    // The search may have filtered the current preset out; the table then stays without a
    // selection.
    if (row < 0)
        return;
    juce::SparseSet<int> rows;
    // The end of the range is exclusive, so row 4 is the range 4 to 5.
    rows.addRange({ row, row + 1 });
    table.setSelectedRows(rows, juce::dontSendNotification);
    table.scrollToEnsureRowIsOnscreen(row);
}

int PresetBrowser::findCurrentRow() const
{
    const PresetData& current = controller.getPresetDatabase().currentPreset;
    for (int row = 0; row < shownPresets.size(); ++row)
    {
        const PresetData& shown = shownPresets.getReference(row);
        if (shown.filename == current.filename && shown.type == current.type)
            return row;
    }
    return -1;
}

bool PresetBrowser::selectionDiffersFromCurrent() const
{
    const juce::SparseSet<int> selected = table.getSelectedRows();
    const int current = findCurrentRow();
    // With the current preset not listed, the matching selection is an empty one.
    if (current < 0)
        return !selected.isEmpty();
    return !(selected.size() == 1 && selected[0] == current);
}

void PresetBrowser::loadRow(int row)
{
    if (row < 0 || row >= shownPresets.size())
        return;
    // The controller expects a position in the database, not in the table: under a filter, row 2
    // may be preset 7. A preset that has gone from the database gives -1 and nothing is loaded.
    const int index = indexInDatabase(controller.getPresetDatabase().presets, shownPresets.getReference(row));
    if (index >= 0)
        controller.selectProgram(index);
}

void PresetBrowser::visibilityChanged()
{
    // Focus in the table: arrows choose presets and Delete deletes the chosen one at once. Only
    // a page on the screen can take the focus.
    if (isShowing())
        table.grabKeyboardFocus();
    // This also runs when the page is being hidden; the list is then refilled but the table left
    // alone.
    rebuildList();
    shareWidthBetweenColumns();
}

void PresetBrowser::shareWidthBetweenColumns()
{
    juce::TableHeaderComponent& header = table.getHeader();
    // The user can hide columns from the header's menu, so only visible ones share the width: a
    // page 800 wide gives five columns 160 each, or four 200 each.
    const int visibleColumns = header.getNumColumns(true);
    if (visibleColumns <= 0)
        return;
    const int width = getWidth() / visibleColumns;
    // Columns can be dragged to other places, so the id is looked up by visible position and not
    // computed from it.
    for (int i = 0; i < visibleColumns; ++i)
        header.setColumnWidth(header.getColumnIdOfIndex(i, true), width);
}

void PresetBrowser::resized()
{
    const juce::Rectangle<int> bounds = getLocalBounds();
    const int rowHeight = std::min(bounds.getHeight(), kSearchRowHeight);
    const int width = bounds.getWidth() / kWidthStep * kWidthStep;
    // A page 803 by 400 gives a table 800 wide at y = 29 and 366 high, which leaves a gap of 5
    // above and below it. The lower limit of 0 keeps a very small page from giving negative sizes.
    table.setBounds(bounds.getX(), bounds.getY() + rowHeight + kGap, std::max(width, 0),
                    std::max(bounds.getHeight() - rowHeight - 2 * kGap, 0));

    juce::FlexBox row =
        FlexBoxes::make(FlexBoxes::Direction::row, FlexBoxes::Justify::center, FlexBoxes::Align::flexStart);
    const auto item = [rowHeight](juce::Component& component, float flex, juce::FlexItem::Margin margin) {
        return juce::FlexItem(component).withFlex(flex).withHeight(static_cast<float>(rowHeight)).withMargin(margin);
    };
    const float gap = static_cast<float>(kGap);
    // Neighbours add their margins, so 10 pixels lie between them. At a width of 800 the margins
    // take 30, and the remaining 770 is shared 1 to 0.25 three times: 440 for the text and 110 for
    // each other control.
    row.items.add(item(searchEditor, kSearchTextFlex, { 0.0f, gap, 0.0f, 0.0f }));
    row.items.add(item(searchFieldBox, kSearchControlFlex, { 0.0f, gap, 0.0f, gap }));
    row.items.add(item(searchButton, kSearchControlFlex, { 0.0f, gap, 0.0f, gap }));
    row.items.add(item(clearButton, kSearchControlFlex, { 0.0f, 0.0f, 0.0f, gap }));
    row.performLayout(juce::Rectangle<int>(bounds.getX(), bounds.getY(), width, rowHeight));
}
