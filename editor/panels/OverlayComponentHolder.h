#pragma once

#include "AboutPageComponent.h"
#include "AmbienceEditorComponent.h"
#include "EditorController.h"
#include "EffectsEditorComponent.h"
#include "OverlayPages.h"
#include "PresetBrowser.h"
#include "PresetSavePopup.h"
#include "SettingsPageComponent.h"
#include "TemperamentEditorComponent.h"
#include "VelocityCompandEditorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The rounded dialog area over the main panel that shows one page at a time, asked for by page
// id, under the page's title, with a close button. Hidden while no page is shown; it broadcasts
// a change whenever it is shown or hidden. A page must be hidden before another can be shown.
// The effects editors are made afresh on every showing, for the slot's current type.
// Message thread.
class OverlayComponentHolder
    : public juce::Component
    , public juce::Button::Listener
    , public juce::ChangeListener
    , public juce::ChangeBroadcaster
{
public:
    static constexpr int titleHeight = 32;

    explicit OverlayComponentHolder(EditorController& controller);
    ~OverlayComponentHolder() override;

    // Shows the page of the id (OverlayPages), unless a page is shown already; an id outside
    // the pages hides the holder.
    void showPage(int id);
    void hideAllPages();

    int getCurrentPage() const { return currentPage; }
    bool isPageShown() const { return pageShown; }
    const juce::String& getPageTitle() const { return title; }
    juce::Rectangle<int> getPageArea() const { return pageArea; }
    juce::Button& getCloseButton() { return closeButton; }
    // The page component of an id; null for an effects editor not made yet.
    juce::Component* getPage(int id) const { return pageFor(id); }
    PresetSavePopup& getPresetSavePopup() { return *presetSavePopup; }
    PresetBrowser& getPresetBrowser() { return *presetBrowser; }
    TemperamentEditorComponent& getTemperamentEditor() { return *temperamentEditor; }
    VelocityCompandEditorComponent& getVelocityEditor() { return *velocityEditor; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void buttonClicked(juce::Button* button) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    // The page component of an id; null for an effects editor not made yet.
    juce::Component* pageFor(int id) const;
    void addFixedPage(OverlayPages::Id id, juce::Component& page);

    // The effects editor of a slot, made afresh for the slot's current type on every showing.
    void makeEffectsEditor(int slot);
    // The slot's editor announced a type change: it is replaced by one for the new type.
    bool rebuildEffectsEditorOf(juce::ChangeBroadcaster* source);

    EditorController& controller;
    int currentPage = -1;
    bool pageShown = false;
    juce::String title;
    juce::Rectangle<int> pageArea;
    juce::ImageButton closeButton { "Close" };
    // The pages by id, owned by the members below.
    std::array<juce::Component*, OverlayPages::count> pages {};
    std::unique_ptr<TemperamentEditorComponent> temperamentEditor;
    std::unique_ptr<VelocityCompandEditorComponent> velocityEditor;
    std::unique_ptr<AboutPageComponent> aboutPage;
    std::unique_ptr<AmbienceEditorComponent> ambienceEditor;
    std::unique_ptr<PresetSavePopup> presetSavePopup;
    std::unique_ptr<PresetBrowser> presetBrowser;
    std::unique_ptr<SettingsPageComponent> settingsPage;
    std::array<std::unique_ptr<EffectsEditorComponent>, kEfxSlotCount> effectsEditors;
    // An editor replaced on its own type-change broadcast lives until the next hiding: it is
    // still inside that broadcast when the new one is made.
    std::unique_ptr<EffectsEditorComponent> replacedEffectsEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OverlayComponentHolder)
};
