/*
 * Shows one page at a time in a rounded dialog, looked up by page id in an array of plain pointers
 * to components that other members own. The fixed pages live as long as the holder, while an
 * effects editor is built in showPage just before it appears. The close button, a cancelled tuning
 * page, a finished save and a chosen preset lead to hideAllPages, which clears pageShown; until
 * then showPage puts up nothing new. An effects editor that broadcasts is swapped by hiding the
 * dialog, parking the old editor and showing the same page again.
 */
#include "OverlayComponentHolder.h"

#include "EditorColours.h"

#include <BinaryData.h>

namespace
{
constexpr float kCornerSize = 16.0f;
constexpr int kCloseSize = 28;
constexpr int kCloseInset = 4;
// Where the pages sit inside the dialog: below the title, clear of the rounded edge.
constexpr int kPageTop = 46;
constexpr int kPageSide = 32;
constexpr int kPageBottom = 30;
} // namespace

OverlayComponentHolder::OverlayComponentHolder(EditorController& editorController) : controller(editorController)
{
    const juce::Image cross = juce::ImageCache::getFromMemory(BinaryData::close_png, BinaryData::close_pngSize);
    // One image serves the normal, hover and pressed states, drawn in white through its alpha
    // channel. The last argument, an alpha threshold of 0, makes the transparent parts around the
    // cross clickable too.
    closeButton.setImages(true, true, true, cross, 1.0f, juce::Colours::white, cross, 1.0f, juce::Colours::white, cross,
                          1.0f, juce::Colours::white, 0.0f);
    closeButton.setTooltip("Close");
    closeButton.addListener(this);
    addAndMakeVisible(closeButton);

    // The fixed pages, made once, in the order of their members; the effects editors are made
    // when shown. Escape on a tuning page puts its values back and closes it; a finished save or
    // a double-clicked preset closes the holder.
    temperamentEditor = std::make_unique<TemperamentEditorComponent>(controller);
    temperamentEditor->onCancel = [this] { hideAllPages(); };
    velocityEditor = std::make_unique<VelocityCompandEditorComponent>(controller);
    velocityEditor->onCancel = [this] { hideAllPages(); };
    aboutPage = std::make_unique<AboutPageComponent>(controller);
    ambienceEditor = std::make_unique<AmbienceEditorComponent>(controller);
    presetSavePopup = std::make_unique<PresetSavePopup>(controller, true);
    presetSavePopup->addChangeListener(this);
    presetBrowser = std::make_unique<PresetBrowser>(controller);
    presetBrowser->addChangeListener(this);
    settingsPage = std::make_unique<SettingsPageComponent>(controller);
    addFixedPage(OverlayPages::pageTemperament, *temperamentEditor);
    addFixedPage(OverlayPages::pageVelocityCurve, *velocityEditor);
    addFixedPage(OverlayPages::pageAbout, *aboutPage);
    addFixedPage(OverlayPages::pageAmbience, *ambienceEditor);
    addFixedPage(OverlayPages::pageSavePreset, *presetSavePopup);
    addFixedPage(OverlayPages::pageLoadPreset, *presetBrowser);
    addFixedPage(OverlayPages::pageSettings, *settingsPage);

    // Tab stays within the shown page and its close button.
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    setVisible(false);
}

OverlayComponentHolder::~OverlayComponentHolder()
{
    presetBrowser->removeChangeListener(this);
    presetSavePopup->removeChangeListener(this);
    closeButton.removeListener(this);
}

// The table only borrows the page: its unique_ptr member keeps ownership. The page is added
// hidden, and showPage makes it visible.
void OverlayComponentHolder::addFixedPage(OverlayPages::Id id, juce::Component& page)
{
    pages[static_cast<size_t>(id)] = &page;
    addChildComponent(page);
}

juce::Component* OverlayComponentHolder::pageFor(int id) const
{
    return OverlayPages::isPage(id) ? pages[static_cast<size_t>(id)] : nullptr;
}

void OverlayComponentHolder::showPage(int id)
{
    // Keeps the last id asked for, and hiding leaves it as it is; pageShown is what tells whether
    // a page is up.
    currentPage = id;
    if (pageShown)
        return;
    if (!OverlayPages::isPage(id))
    {
        hideAllPages();
        return;
    }
    pageShown = true;
    title = OverlayPages::rows[id].title;
    setTitle(title);
    setVisible(true);
    // The editor has to be made before pageFor runs, because until then its table entry is null or
    // points to the editor of an earlier showing. Id 2 gives slot 2 - 0 = 2.
    if (OverlayPages::isEffectsPage(id))
        makeEffectsEditor(id - OverlayPages::pageEfx1);
    if (juce::Component* page = pageFor(id))
    {
        page->setBounds(pageArea);
        page->setVisible(true);
    }
    repaint();
}

void OverlayComponentHolder::hideAllPages()
{
    setVisible(false);
    title.clear();
    setTitle({});
    for (juce::Component* page : pages)
        if (page != nullptr)
            page->setVisible(false);
    // A closed editor stays alive until its slot is shown again. Without this it could still
    // broadcast to the holder, which would take that for a type change and open the page again.
    for (std::unique_ptr<EffectsEditorComponent>& editor : effectsEditors)
        if (editor != nullptr)
            editor->removeAllChangeListeners();
    replacedEffectsEditor.reset();
    pageShown = false;
}

void OverlayComponentHolder::makeEffectsEditor(int slot)
{
    std::unique_ptr<EffectsEditorComponent>& editor = effectsEditors[static_cast<size_t>(slot)];
    // The old editor leaves the child list before the assignment below deletes it, and its table
    // entry is then overwritten at once.
    if (editor != nullptr)
        removeChildComponent(editor.get());
    editor = std::make_unique<EffectsEditorComponent>(controller, slot);
    pages[static_cast<size_t>(OverlayPages::pageEfx1 + slot)] = editor.get();
    addChildComponent(*editor);
    editor->addChangeListener(this);
}

bool OverlayComponentHolder::rebuildEffectsEditorOf(juce::ChangeBroadcaster* source)
{
    for (size_t slot = 0; slot < effectsEditors.size(); ++slot)
        if (source != nullptr && source == effectsEditors[slot].get())
        {
            // Hiding comes first for two reasons: it clears pageShown, without which showPage
            // would return early, and it empties replacedEffectsEditor, which would destroy the
            // broadcasting editor if that were parked there already.
            hideAllPages();
            replacedEffectsEditor = std::move(effectsEditors[slot]);
            removeChildComponent(replacedEffectsEditor.get());
            pages[OverlayPages::pageEfx1 + slot] = nullptr;
            showPage(OverlayPages::pageEfx1 + static_cast<int>(slot));
            return true;
        }
    return false;
}

void OverlayComponentHolder::paint(juce::Graphics& g)
{
    g.setColour(findColour(EditorColours::overlayBackgroundId));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), kCornerSize);
    g.setColour(findColour(EditorColours::overlayTitleId));
    g.setFont(juce::Font(static_cast<float>(titleHeight / 2)));
    g.drawFittedText(title, 0, 0, getWidth(), titleHeight, juce::Justification::centred, 1);
}

void OverlayComponentHolder::resized()
{
    closeButton.setBounds(getWidth() - kCloseSize - kCloseInset, kCloseInset, kCloseSize, kCloseSize);
    // A holder of 500 x 400 gives a page area at (32, 46) of 436 x 324. The close button ends at y
    // = 4 + 28 = 32, so the pages never cover it.
    pageArea = getLocalBounds().withTrimmedTop(kPageTop).reduced(kPageSide, 0).withTrimmedBottom(kPageBottom);
    for (juce::Component* page : pages)
        if (page != nullptr)
            page->setBounds(pageArea);
}

void OverlayComponentHolder::visibilityChanged()
{
    // Change messages are delivered later on the message loop, so listeners find showPage
    // finished, and a hide followed at once by a show reaches them as one callback.
    sendChangeMessage();
}

void OverlayComponentHolder::buttonClicked(juce::Button* button)
{
    if (button == &closeButton)
        hideAllPages();
}

void OverlayComponentHolder::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (rebuildEffectsEditorOf(source))
        return;
    // A finished save or a double-clicked preset closes the holder.
    if (source == presetSavePopup.get() || source == presetBrowser.get())
        hideAllPages();
}
