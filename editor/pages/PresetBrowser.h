#pragma once

#include "EditorController.h"
#include "GlobalMessages.h"
#include "PresetData.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "Load Preset" page: a table of the presets of the database, filtered by a search in one
// chosen field. Selecting a row loads its preset, a double-click loads it and closes the page
// (a change message), and the Delete key deletes a user preset after asking. The row of the
// current preset is selected whenever the list is rebuilt and when the program changes; the
// list follows every change of the preset list. Message thread.
class PresetBrowser
    : public juce::Component
    , public juce::TableListBoxModel
    , public juce::ChangeBroadcaster
    , public juce::Button::Listener
    , public juce::TextEditor::Listener
    , public GlobalMessages::Listener
{
public:
    // The fields a search looks in, as numbered in the field box (item id) and in searchField.
    enum SearchField
    {
        noFilter = 0,
        searchName,
        searchAuthor,
        searchInstrument,
        searchDescription,
        searchTags
    };

    explicit PresetBrowser(EditorController& controller);
    ~PresetBrowser() override;

    juce::TableListBox& getTable() { return table; }
    juce::TextEditor& getSearchEditor() { return searchEditor; }
    juce::ComboBox& getSearchFieldBox() { return searchFieldBox; }
    juce::Button& getSearchButton() { return searchButton; }
    juce::Button& getClearButton() { return clearButton; }
    // The table's rows: the presets that pass the search, in database order.
    const juce::Array<PresetData>& getShownPresets() const { return shownPresets; }
    int getSearchField() const { return searchField; }

    // Whether a preset passes a search in a field (SearchField) for a text.
    static bool passes(const PresetData& preset, int field, const juce::String& text);

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::String getCellTooltip(int row, int columnId) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent& event) override;
    void deleteKeyPressed(int lastRowSelected) override;

    void buttonClicked(juce::Button* button) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void handleGlobalMessage(const GlobalMessages::Message& message) override;
    void visibilityChanged() override;
    void resized() override;

private:
    void search();
    void clearSearch();
    void rebuildList();
    void showCurrentRow();
    void selectCurrentRow();
    // The first row of the current preset (same file name and type), or -1.
    int findCurrentRow() const;
    bool selectionDiffersFromCurrent() const;
    void loadRow(int row);
    void deleteChosen(const PresetData& chosen);
    void shareWidthBetweenColumns();

    EditorController& controller;
    juce::TableListBox table { {}, this };
    juce::TextEditor searchEditor;
    juce::ComboBox searchFieldBox;
    juce::TextButton searchButton { "Search" };
    juce::TextButton clearButton { "Clear" };
    juce::Array<PresetData> shownPresets;
    int searchField = noFilter;
    juce::String searchText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowser)
};
