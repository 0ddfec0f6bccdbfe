#pragma once

#include "EditorController.h"
#include "PresetData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The "Save Preset" page: the current preset's name, author, description and tags in a form,
// and a Save button that stores the current sound as a user preset under the typed name. A name
// that is taken asks whether to overwrite that preset or to save under the next free numbered
// name. Each showing starts again from the current preset. Broadcasts a change after every
// save. Message thread.
class PresetSavePopup
    : public juce::Component
    , public juce::Button::Listener
    , public juce::ChangeBroadcaster
{
public:
    // Without editable the fields are read only and there is no Save button.
    PresetSavePopup(EditorController& controller, bool editable);
    ~PresetSavePopup() override;

    // The preset file name a preset name gives: trimmed, without line breaks, tabs, dots, '*',
    // '/' and '\', with the preset file extension.
    static juce::String filenameFor(const juce::String& name);
    // The tags of a comma-separated text, each trimmed; empty pieces are kept, an empty text
    // gives none.
    static juce::StringArray tagsFrom(const juce::String& text);
    // The next numbered name: "Piano" gives "Piano(1)", "Piano(1)" gives "Piano(2)" and
    // "Piano (4)" gives "Piano (5)".
    static juce::String incrementedName(const juce::String& name);

    juce::TextEditor& getNameEditor() { return nameEditor; }
    juce::TextEditor& getAuthorEditor() { return authorEditor; }
    juce::TextEditor& getDescriptionEditor() { return descriptionEditor; }
    juce::TextEditor& getTagsEditor() { return tagsEditor; }
    // Null when the page is not editable.
    juce::Button* getSaveButton() { return saveButton.get(); }
    // What a save stores, once the fields are read.
    const PresetData& getPresetData() const { return presetData; }

    void visibilityChanged() override;
    void buttonClicked(juce::Button* button) override;
    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    void fillFields();
    void readFields();
    void askToOverwrite();
    void answerOverwrite(int answer, PresetData record);
    void store(const PresetData& record, bool overwrite);

    juce::String instrument;
    EditorController& controller;
    PresetData presetData;
    const bool editable;
    juce::Label nameLabel { "Name", "Name" };
    juce::Label authorLabel { "Author", "Author" };
    juce::Label descriptionLabel { "Description", "Description" };
    juce::Label tagsLabel { "Tags", "Tags" };
    juce::TextEditor nameEditor { "Name" };
    juce::TextEditor authorEditor { "Author" };
    juce::TextEditor descriptionEditor { "Description" };
    juce::TextEditor tagsEditor { "Tags" };
    std::unique_ptr<juce::TextButton> saveButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetSavePopup)
};
