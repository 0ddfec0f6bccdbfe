/*
 * Shows the current preset's details in a form and stores what the form holds as a user preset.
 * The controller's current preset is copied into presetData, which fills the fields; a click on
 * Save reads the fields back into it and looks the record up in the preset database. A free name
 * is stored at once, while a taken one leads to a question whose answer works on its own copy of
 * the record. The paths that save end in store, which also announces the change.
 */
#include "PresetSavePopup.h"

#include "EditorColours.h"
#include "ErrorMessage.h"
#include "GlobalMessages.h"
#include "PresetDatabase.h"
#include "UserQuestion.h"

namespace
{
constexpr const char* kEmptyName = "Preset name cannot be empty!";
constexpr const char* kExistsTitle = "Preset already exists";
constexpr const char* kExistsMessage = "A preset with the same name already exists. Overwrite?";
constexpr const char* kTagsHint = "All tags, comma separated";
constexpr const char* kNotInFileNames = "\n\t\r.*/\\";

// The answers to the overwrite question, as its three buttons number them.
enum OverwriteAnswer
{
    // The question lists its buttons as Yes, No, Increment Name: the last one answers 0, the first
    // two answer 1 and 2.
    kIncrementName = 0,
    kOverwrite = 1,
    kKeep = 2
};

constexpr int kMargin = 5;
// The form's grid: a caption column and a field column, the description row five times as high.
constexpr int kColumnShares[] = { 1, 2 };
constexpr int kRowShares[] = { 1, 1, 5, 1, 1 };
// Grid rows and columns count from 1, so this is the last of the five rows, in the field column.
constexpr int kSaveRow = 5;
constexpr int kSaveColumn = 2;

// The decimal text one greater than digits (which holds only digits); no limit on its size.
juce::String incrementedDecimal(const juce::String& digits)
{
    // Leading zeros go, so "09" gives "10". Zeros alone leave an empty text: the loop is skipped
    // and the initial carry gives "1".
    juce::String number = digits.trimCharactersAtStart("0");
    juce::String result;
    // The carry set here is the one that is added. "199" runs from the right: 10 writes 0, 10
    // writes 0, 2 writes 2, giving "200".
    bool carry = true;
    for (int i = number.length(); --i >= 0;)
    {
        const int digit = (number[i] - '0') + (carry ? 1 : 0);
        carry = digit > 9;
        result = juce::String::charToString(static_cast<juce::juce_wchar>('0' + digit % 10)) + result;
    }
    return carry ? "1" + result : result;
}
} // namespace

PresetSavePopup::PresetSavePopup(EditorController& editorController, bool isEditable)
    : controller(editorController), presetData(editorController.getPresetDatabase().currentPreset), editable(isEditable)
{
    descriptionLabel.setJustificationType(juce::Justification::top);
    tagsEditor.setTextToShowWhenEmpty(kTagsHint, findColour(EditorColours::placeholderTextId));
    // Screen readers name each field as its caption does.
    for (juce::TextEditor* field : { &nameEditor, &authorEditor, &descriptionEditor, &tagsEditor })
        field->setTitle(field->getName());
    for (juce::TextEditor* line : { &nameEditor, &authorEditor, &tagsEditor })
        line->setJustification(juce::Justification::centredLeft);
    descriptionEditor.setMultiLine(true, true);
    descriptionEditor.setReturnKeyStartsNewLine(true);
    for (juce::Component* child :
         std::initializer_list<juce::Component*> { &nameLabel, &authorLabel, &descriptionLabel, &tagsLabel, &nameEditor,
                                                   &authorEditor, &descriptionEditor, &tagsEditor })
        addAndMakeVisible(child);

    // The button exists only on an editable page, so the destructor and resized test it for null.
    if (editable)
    {
        saveButton = std::make_unique<juce::TextButton>("Save", "Save current preset");
        saveButton->addListener(this);
        addAndMakeVisible(*saveButton);
    }
    else
    {
        for (juce::TextEditor* field : { &nameEditor, &authorEditor, &descriptionEditor, &tagsEditor })
            field->setReadOnly(true);
    }
    fillFields();
}

PresetSavePopup::~PresetSavePopup()
{
    if (saveButton != nullptr)
        saveButton->removeListener(this);
}

juce::String PresetSavePopup::filenameFor(const juce::String& name)
{
    // Dots are removed before the extension is added, so "Dr. Pad" gives "Dr Pad" plus the
    // extension.
    return name.trim().removeCharacters(kNotInFileNames) + PresetDatabase::kPresetFileExtension;
}

juce::StringArray PresetSavePopup::tagsFrom(const juce::String& text)
{
    juce::StringArray tags;
    const juce::String trimmed = text.trim();
    if (trimmed.isEmpty())
        return tags;
    tags.addTokens(trimmed, ",", {});
    // "Piano, ,Soft" becomes "Piano", "" and "Soft".
    tags.trim();
    return tags;
}

// A name ending in a number in parentheses counts on from it, whatever its size (the text
// before the last "(digits)" stays as it is, blanks included); any other name gets "(1)".
juce::String PresetSavePopup::incrementedName(const juce::String& name)
{
    if (name.endsWithChar(')'))
    {
        const juce::String inner = name.dropLastCharacters(1);
        const juce::String digits = inner.fromLastOccurrenceOf("(", false, false);
        // Without a "(" the search returns the whole text, so "12)" would pass for a number if the
        // bracket were not tested. "Piano()" has no digits and becomes "Piano()(1)".
        const bool isNumber = inner.containsChar('(') && digits.isNotEmpty() && digits.containsOnly("0123456789");
        if (isNumber)
            return inner.dropLastCharacters(digits.length()) + incrementedDecimal(digits) + ")";
    }
    return name + "(1)";
}

void PresetSavePopup::visibilityChanged()
{
    // Read on hiding as well as on showing, so form text that was read but not stored does not
    // stay in the record.
    presetData = controller.getPresetDatabase().currentPreset;
    if (isVisible())
        fillFields();
}

void PresetSavePopup::fillFields()
{
    nameEditor.setText(presetData.name, false);
    // The form has no field for the instrument; it is kept here for readFields to put back.
    instrument = presetData.instrument;
    authorEditor.setText(presetData.author, true);
    descriptionEditor.setText(presetData.description, true);
    tagsEditor.setText(presetData.tags.joinIntoString(", "), true);
}

void PresetSavePopup::buttonClicked(juce::Button* button)
{
    if (button != saveButton.get())
        return;
    // A name of blanks alone would be saved as an empty name.
    if (nameEditor.getText().trim().isEmpty())
    {
        showErrorMessage(kEmptyName);
        return;
    }
    // The lookup below takes the record, so the fields must be read first.
    readFields();
    if (controller.getPresetDatabase().presetExists(presetData))
        askToOverwrite();
    else
        store(presetData, false);
}

void PresetSavePopup::readFields()
{
    presetData.name = nameEditor.getText().trim();
    presetData.author = authorEditor.getText().trim();
    presetData.description = descriptionEditor.getText().trim();
    // Derived from the trimmed name, so it has to follow that assignment.
    presetData.filename = filenameFor(presetData.name);
    presetData.instrument = instrument;
    presetData.type = PresetData::kUser;
    presetData.tags = tagsFrom(tagsEditor.getText());
}

void PresetSavePopup::askToOverwrite()
{
    // The answer saves the record as it was asked about, whatever happens to the page meanwhile.
    askUser(*this, kExistsTitle, kExistsMessage, { "Yes", "No", "Increment Name" },
            [this, record = presetData](int answer) { answerOverwrite(answer, record); });
}

// The record comes by value because numbering changes it; presetData keeps the name as typed.
void PresetSavePopup::answerOverwrite(int answer, PresetData record)
{
    switch (static_cast<OverwriteAnswer>(answer))
    {
    case kOverwrite:
        store(record, true);
        break;
    case kIncrementName:
        // Name and file name change together in each turn, so that the lookup sees a matching
        // pair. With "Piano" and "Piano(1)" taken, the loop ends at "Piano(2)".
        while (controller.getPresetDatabase().presetExists(record))
        {
            record.name = incrementedName(record.name);
            record.filename = filenameFor(record.name);
        }
        store(record, false);
        break;
    case kKeep:
        break;
    }
}

void PresetSavePopup::store(const PresetData& record, bool overwrite)
{
    // The save comes before both announcements, so that a listener reading the presets again does
    // not run ahead of it.
    controller.savePreset(record, overwrite);
    sendChangeMessage();
    controller.getGlobalMessages().postMessage({ GlobalMessages::presetListChanged, 0 });
}

void PresetSavePopup::resized()
{
    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;
    for (const int share : kColumnShares)
        grid.templateColumns.add(Track(juce::Grid::Fr(share)));
    // The last row is kept without a button too, so the fields have the same size on both kinds of
    // page. At a height of 450 one share is 50 and the description row gets 250.
    for (const int share : kRowShares)
        grid.templateRows.add(Track(juce::Grid::Fr(share)));

    // Captions and fields alternate because the grid fills its cells in list order, left to right
    // and then down.
    for (juce::Component* item :
         std::initializer_list<juce::Component*> { &nameLabel, &nameEditor, &authorLabel, &authorEditor,
                                                   &descriptionLabel, &descriptionEditor, &tagsLabel, &tagsEditor })
        grid.items.add(juce::GridItem(*item).withMargin(kMargin));
    if (saveButton != nullptr)
        grid.items.add(juce::GridItem(*saveButton).withArea(kSaveRow, kSaveColumn).withMargin(kMargin));
    grid.performLayout(getLocalBounds());
}

void PresetSavePopup::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}
