/*
 * Divides the main page among its panels and routes their requests to one shared overlay. layOut
 * computes the rectangles from width and height alone, and resized applies them. A panel that
 * wants a page broadcasts a change; changeListenerCallback recognises the sender and tells the
 * overlay holder what to show, and the holder's own broadcast switches the shade. The order in
 * which the constructor adds the children matters, because later ones lie in front: the shade
 * covers the panels and the overlay covers the shade.
 */
#include "MainPanelComponent.h"

#include "EditorColours.h"

namespace
{
constexpr int kWhiteKeys = 52;     // A0 .. C8
constexpr int kLowestKey = 21;     // A0
constexpr int kHighestKey = 108;   // C8
constexpr double kTopShare = 15.0; // the top bar is a fifteenth of the height
constexpr double kKeyboardShare = 0.125;
// The overlay holder leaves the top bar's line and the keyboard's top visible.
constexpr int kOverlayTop = 32;
constexpr int kOverlaySide = 48;
constexpr int kOverlayBottom = 66;

// The three middle panels share the strip equally, each in the whole pixels its share touches
// (what the grid gives a component).
void layOutMiddle(MainPanelComponent::Layout& layout, juce::Rectangle<int> strip)
{
    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;
    grid.templateColumns = { Track(juce::Grid::Fr(1)), Track(juce::Grid::Fr(1)), Track(juce::Grid::Fr(1)) };
    grid.templateRows = { Track(juce::Grid::Fr(1)) };
    // The items have no component attached, so the grid only computes their bounds and moves
    // nothing. They fill the columns from left to right.
    grid.items = { juce::GridItem(), juce::GridItem(), juce::GridItem() };
    grid.performLayout(strip);
    // Rounding outwards gives a pixel cut by a boundary to both neighbours, so no gap opens
    // between the panels.
    layout.leftPanel = grid.items[0].currentBounds.getSmallestIntegerContainer();
    layout.imageCarousel = grid.items[1].currentBounds.getSmallestIntegerContainer();
    layout.rightPanel = grid.items[2].currentBounds.getSmallestIntegerContainer();
}
} // namespace

MainPanelComponent::Layout MainPanelComponent::layOut(int w, int h)
{
    Layout layout;
    // Both heights are cut to whole pixels and the middle strip takes the remainder, so the three
    // always add up. A height of 610 gives 40 for the top bar, 76 for the keyboard and 494 between
    // them.
    const int topHeight = static_cast<int>(h / kTopShare);
    const int keyboardHeight = static_cast<int>(h * kKeyboardShare);
    layout.topBar = { 0, 0, w, topHeight };
    layout.keyboard = { 0, h - keyboardHeight, w, keyboardHeight };
    layOutMiddle(layout, { 0, topHeight, w, h - keyboardHeight - topHeight });
    // In a window of 900 by 600 this gives a holder at 48, 32 that is 804 wide and 502 high.
    layout.overlayHolder = juce::Rectangle<int>(0, 0, w, h)
                               .withTrimmedTop(kOverlayTop)
                               .reduced(kOverlaySide, 0)
                               .withTrimmedBottom(kOverlayBottom);
    const juce::Rectangle<int> carousel = layout.imageCarousel;
    // From half the window's height down to the carousel's lower edge: at a height of 600 that is
    // 300 to 525.
    layout.aiPanel = { carousel.getX(), h / 2, carousel.getWidth(), carousel.getBottom() - h / 2 };
    return layout;
}

// The keyboard is built from the controller member, so controller has to be declared before it in
// the class.
MainPanelComponent::MainPanelComponent(EditorController& editorController)
    : controller(editorController),
      keyboard(controller.getKeyboardState(), juce::MidiKeyboardComponent::horizontalKeyboard)
{
    // The panels in reading order, each listened to for its page requests; the keyboard, the
    // shade and the overlay holder come after them.
    topBar = std::make_unique<TopBarComponent>(controller);
    topBar->addChangeListener(this);
    addAndMakeVisible(*topBar);
    leftPanel = std::make_unique<LeftPanelComponent>(controller);
    leftPanel->addChangeListener(this);
    addAndMakeVisible(*leftPanel);
    imageCarousel = std::make_unique<ImageCarouselComponent>(controller);
    imageCarousel->addChangeListener(this);
    addAndMakeVisible(*imageCarousel);
    rightPanel = std::make_unique<RightPanelComponent>(controller);
    rightPanel->addChangeListener(this);
    addAndMakeVisible(*rightPanel);
    // Added after the carousel it overlaps, so that it lies in front. It requests no overlay page
    // and therefore gets no change listener.
    aiPanel = std::make_unique<AIAssistantComponent>(controller.getAssistant());
    addAndMakeVisible(*aiPanel);

    followKeyboardChannel();
    // The 88 keys of a piano, A0 to C8, fit the width: no scrolling, no scroll buttons.
    keyboard.setAvailableRange(kLowestKey, kHighestKey);
    keyboard.setScrollButtonsVisible(false);
    // Playing with the mouse leaves the focus where it was, so the carousel does not lose its
    // arrow keys.
    keyboard.setMouseClickGrabsKeyboardFocus(false);
    keyboard.setTitle("Keyboard");
    addAndMakeVisible(keyboard);

    shade = std::make_unique<SolidColor>(EditorColours::shadeId);
    // The shade itself lets clicks through to the panels beneath it; only children of the shade
    // could take them.
    shade->setInterceptsMouseClicks(false, true);
    // Unlike addAndMakeVisible, this leaves the component hidden; the shade appears once the
    // overlay holder reports that it is visible.
    addChildComponent(*shade);
    overlayHolder = std::make_unique<OverlayComponentHolder>(controller);
    overlayHolder->addChangeListener(this);
    addChildComponent(*overlayHolder);

    // Tab moves through the controls in reading order.
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    controller.getGlobalMessages().addListener(this);
}

MainPanelComponent::~MainPanelComponent()
{
    // The listeners are removed here in the body, while the panels still exist; members are
    // destroyed only afterwards.
    controller.getGlobalMessages().removeListener(this);
    overlayHolder->removeChangeListener(this);
    rightPanel->removeChangeListener(this);
    imageCarousel->removeChangeListener(this);
    leftPanel->removeChangeListener(this);
    topBar->removeChangeListener(this);
}

void MainPanelComponent::followKeyboardChannel()
{
    // Mouse notes are sent on this one channel, while the mask selects, with one bit per channel,
    // whose incoming notes light up the keys.
    keyboard.setMidiChannel(controller.getKeyboardMidiChannel());
    keyboard.setMidiChannelsToDisplay(controller.getKeyboardMidiChannelMask());
}

void MainPanelComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(EditorColours::mainPanelBackgroundId));
}

void MainPanelComponent::resized()
{
    const int w = getWidth();
    layout = layOut(w, getHeight());
    shade->setBounds(getLocalBounds());
    topBar->setBounds(layout.topBar);
    imageCarousel->setBounds(layout.imageCarousel);
    keyboard.setBounds(layout.keyboard);
    leftPanel->setBounds(layout.leftPanel);
    rightPanel->setBounds(layout.rightPanel);
    // The width stays fractional so that the 52 white keys fill the line exactly: 1040 pixels give
    // 20 per key, 1000 about 19.23.
    keyboard.setKeyWidth(static_cast<float>(w) / static_cast<float>(kWhiteKeys));
    // This changes the octave number in the key labels, not the notes played.
    keyboard.setOctaveForMiddleC(controller.getOctaveForMiddleC());
    keyboard.setLowestVisibleKey(kLowestKey);
    overlayHolder->setBounds(layout.overlayHolder);
    aiPanel->setBounds(layout.aiPanel);
}

void MainPanelComponent::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // A change message carries no data, so the sender is told by its address and the page is then
    // read from it. The carousel has only one request, hence the fixed page.
    if (source == topBar.get())
        overlayHolder->showPage(topBar->getRequestedPage());
    else if (source == leftPanel.get())
        overlayHolder->showPage(leftPanel->getRequestedPage());
    else if (source == imageCarousel.get())
        overlayHolder->showPage(OverlayPages::pageLoadPreset);
    else if (source == rightPanel.get())
        overlayHolder->showPage(rightPanel->getRequestedPage());
    else if (source == overlayHolder.get())
        shade->setVisible(overlayHolder->isVisible());
}

void MainPanelComponent::handleGlobalMessage(const GlobalMessages::Message& message)
{
    // The left panel and the carousel listen to the bus for program changes themselves; only the
    // keyboard's channels are handled here.
    if (message.type == GlobalMessages::settingsChanged)
        followKeyboardChannel();
}
