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
    closeButton.setImages(true, true, true, cross, 1.0f, juce::Colours::white, cross, 1.0f, juce::Colours::white, cross,
                          1.0f, juce::Colours::white, 0.0f);
    closeButton.setTooltip("Close");
    closeButton.addListener(this);

    // The fixed pages, made once; Escape on a tuning page puts its values back and closes it.
    temperamentEditor = std::make_unique<TemperamentEditorComponent>(controller);
    temperamentEditor->onCancel = [this] { hideAllPages(); };
    velocityEditor = std::make_unique<VelocityCompandEditorComponent>(controller);
    velocityEditor->onCancel = [this] { hideAllPages(); };
    pages[OverlayPages::pageTemperament] = temperamentEditor.get();
    pages[OverlayPages::pageVelocityCurve] = velocityEditor.get();

    addAndMakeVisible(closeButton);
    addChildComponent(*temperamentEditor);
    addChildComponent(*velocityEditor);
    // Tab stays within the shown page and its close button.
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    setVisible(false);
}

OverlayComponentHolder::~OverlayComponentHolder()
{
    closeButton.removeListener(this);
}

juce::Component* OverlayComponentHolder::pageFor(int id) const
{
    return OverlayPages::isPage(id) ? pages[static_cast<size_t>(id)] : nullptr;
}

void OverlayComponentHolder::showPage(int id)
{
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
    // The effects editors are made afresh on every showing, for the slot's current type; like
    // the fixed pages they are built by their own components.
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
    pageShown = false;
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
    pageArea = getLocalBounds().withTrimmedTop(kPageTop).reduced(kPageSide, 0).withTrimmedBottom(kPageBottom);
    for (juce::Component* page : pages)
        if (page != nullptr)
            page->setBounds(pageArea);
}

void OverlayComponentHolder::visibilityChanged()
{
    sendChangeMessage();
}

void OverlayComponentHolder::buttonClicked(juce::Button* button)
{
    if (button == &closeButton)
        hideAllPages();
}

void OverlayComponentHolder::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The preset pages and the effects editors report here once they are built.
}
