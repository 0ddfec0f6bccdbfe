#pragma once

#include "EditorController.h"
#include "OverlayPages.h"
#include "TemperamentEditorComponent.h"
#include "VelocityCompandEditorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The rounded dialog area over the main panel that shows one page at a time, asked for by page
// id, under the page's title, with a close button. Hidden while no page is shown; it broadcasts
// a change whenever it is shown or hidden. A page must be hidden before another can be shown.
// The pages are built by their own components; until one exists its id shows the empty dialog.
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
    TemperamentEditorComponent& getTemperamentEditor() { return *temperamentEditor; }
    VelocityCompandEditorComponent& getVelocityEditor() { return *velocityEditor; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void buttonClicked(juce::Button* button) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    // The page component of an id; null where that page is not built yet.
    juce::Component* pageFor(int id) const;

    EditorController& controller;
    int currentPage = -1;
    bool pageShown = false;
    juce::String title;
    juce::Rectangle<int> pageArea;
    juce::ImageButton closeButton { "Close" };
    std::unique_ptr<TemperamentEditorComponent> temperamentEditor;
    std::unique_ptr<VelocityCompandEditorComponent> velocityEditor;
    // The pages by id, owned by the members that make them; empty until they are built.
    std::array<juce::Component*, OverlayPages::count> pages {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OverlayComponentHolder)
};
