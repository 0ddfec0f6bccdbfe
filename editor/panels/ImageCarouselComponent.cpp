/*
 * Draws the current preset's picture and colour bar behind a row of two arrows and a name, and
 * turns clicks and arrow keys into program steps. The embedded images are loaded in the
 * constructor; paint then picks among them by the preset's numbers. A step only asks the
 * controller to move: the name, the picture number and the enabled arrows are refreshed in
 * updateFromCurrentPreset, which runs at construction and when the message bus reports a new
 * program or preset list. The destructor undoes the constructor's listener registrations.
 */
#include "ImageCarouselComponent.h"

#include "EditorColours.h"
#include "FlexBoxes.h"
#include "PresetDatabase.h"

#include <BinaryData.h>

#include <algorithm>
#include <iterator>

namespace
{
// Address and byte count of an image embedded in the binary. It owns nothing, as the bytes live as
// long as the program.
struct Resource
{
    const char* data;
    int size;
};

// clang-format off
const Resource pictureResources[] = {
    {BinaryData::piano_image_0_png, BinaryData::piano_image_0_pngSize},
    {BinaryData::piano_image_1_png, BinaryData::piano_image_1_pngSize},
    {BinaryData::piano_image_2_png, BinaryData::piano_image_2_pngSize},
    {BinaryData::piano_image_3_png, BinaryData::piano_image_3_pngSize},
    {BinaryData::piano_image_4_png, BinaryData::piano_image_4_pngSize},
    {BinaryData::piano_image_5_png, BinaryData::piano_image_5_pngSize},
    {BinaryData::piano_image_6_png, BinaryData::piano_image_6_pngSize},
};

// By color number: white, red, brown, yellow, blue, grey.
const Resource colourBarResources[] = {
    {BinaryData::whiteBar_png, BinaryData::whiteBar_pngSize},
    {BinaryData::redBar_png, BinaryData::redBar_pngSize},
    {BinaryData::brownBar_png, BinaryData::brownBar_pngSize},
    {BinaryData::yellowBar_png, BinaryData::yellowBar_pngSize},
    {BinaryData::blueBar_png, BinaryData::blueBar_pngSize},
    {BinaryData::grayBar_png, BinaryData::grayBar_pngSize},
};
// clang-format on
static_assert(std::size(pictureResources) == ImageCarouselComponent::pictureCount, "one picture per row");
// The constructor indexes each table up to the size of the array it fills, so a table with too few
// rows would be read past its end.
static_assert(std::size(colourBarResources) == ImageCarouselComponent::colourBarCount, "one bar per row");

constexpr float kNameFontHeight = 24.0f;
constexpr float kDownOpacity = 0.75f;
// The buttons and the name, and the bar below them.
constexpr int kRowTop = 14;
constexpr int kRowHeight = 48;
// The bar starts where the row ends, 14 + 48 = 62, so a change to either row constant has to be
// carried over here.
constexpr float kBarTop = 62.0f;
constexpr float kBarInset = 32.0f;
constexpr float kBarHeight = 7.0f;
// With flex shares of 1, 6 and 1, a row 400 pixels wide gives the name 300 and each button 50.
constexpr float kButtonFlex = 1.0f;
constexpr float kNameFlex = 6.0f;

// The cache finds images by the address of their data, so a repeated request shares the decoded
// picture while it is cached. Data that cannot be decoded yields a null image.
juce::Image imageOf(const Resource& resource)
{
    return juce::ImageCache::getFromMemory(resource.data, resource.size);
}

void setArrow(juce::ImageButton& button, const juce::Image& arrow)
{
    // One image serves the normal, hover and pressed states, and only the pressed one is fainter.
    // The flags keep the button at the size the row gives it and scale the arrow inside with its
    // proportions kept. The zero at the end makes the arrow's transparent pixels clickable too.
    button.setImages(false, true, true, arrow, 1.0f, juce::Colours::transparentBlack, arrow, 1.0f,
                     juce::Colours::transparentBlack, arrow, kDownOpacity, juce::Colours::transparentBlack, 0.0f);
}
} // namespace

ImageCarouselComponent::ImageCarouselComponent(EditorController& editorController) : controller(editorController)
{
    for (size_t i = 0; i < instrumentImages.size(); ++i)
        instrumentImages[i] = imageOf(pictureResources[i]);
    forwardImage = juce::ImageCache::getFromMemory(BinaryData::forward_png, BinaryData::forward_pngSize);
    backImage = juce::ImageCache::getFromMemory(BinaryData::back_png, BinaryData::back_pngSize);
    for (size_t i = 0; i < colourBarImages.size(); ++i)
        colourBarImages[i] = imageOf(colourBarResources[i]);

    forwardButton = std::make_unique<juce::ImageButton>("Fwd");
    backButton = std::make_unique<juce::ImageButton>("Back");
    presetNameLabel = std::make_unique<juce::Label>("Preset Name", juce::String());
    presetNameLabel->setJustificationType(juce::Justification::centred);
    presetNameLabel->setFont(juce::Font(kNameFontHeight));
    setArrow(*forwardButton, forwardImage);
    setArrow(*backButton, backImage);
    forwardButton->addListener(this);
    backButton->addListener(this);
    addAndMakeVisible(*forwardButton);
    addAndMakeVisible(*backButton);
    addAndMakeVisible(*presetNameLabel);

    controller.getGlobalMessages().addListener(this);
    // The component is its own key listener, so keys pressed while it has the focus arrive in the
    // two-argument keyPressed below.
    addKeyListener(this);
    setWantsKeyboardFocus(true);
    setTitle("Presets");
    // The label receives the clicks on itself, so without this mouseDown would not hear of them.
    presetNameLabel->addMouseListener(this, false);
    updateFromCurrentPreset();
}

ImageCarouselComponent::~ImageCarouselComponent()
{
    removeKeyListener(this);
    forwardButton->removeListener(this);
    backButton->removeListener(this);
    presetNameLabel->removeMouseListener(this);
    controller.getGlobalMessages().removeListener(this);
}

void ImageCarouselComponent::updateFromCurrentPreset()
{
    const PresetData record = controller.getPresetDatabase().currentPreset;
    presetNameLabel->setText(record.name, juce::dontSendNotification);
    imageIndex = record.img;
    const int program = controller.getCurrentProgram();
    // With a last index of 9, program 0 disables back and program 9 disables forward; a single
    // program disables both.
    backButton->setEnabled(program > 0);
    forwardButton->setEnabled(program < controller.getLastProgramIndex());
    repaint();
}

void ImageCarouselComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(EditorColours::mainPanelBackgroundId));
    // The number is wrapped into 0 to 6, so a preset with any small or negative img finds a
    // picture: 9 gives 2 and -1 gives 6.
    const juce::Image& picture = instrumentImages[static_cast<size_t>(pictureOf(imageIndex))];
    g.drawImage(picture, 0, 0, getWidth(), getHeight(), 0, 0, picture.getWidth(), picture.getHeight());
    // The colour is read anew at each paint, whereas the picture number is the copy taken by
    // updateFromCurrentPreset.
    const int color = controller.getPresetDatabase().currentPreset.color;
    g.drawImage(colourBarImages[static_cast<size_t>(colourBarOf(color))], colourBarArea,
                juce::RectanglePlacement::stretchToFit);
}

void ImageCarouselComponent::resized()
{
    const int w = getWidth();
    juce::FlexBox row = FlexBoxes::make(FlexBoxes::Direction::row, FlexBoxes::Justify::center);
    row.items.add(juce::FlexItem(*backButton).withFlex(kButtonFlex));
    row.items.add(juce::FlexItem(*presetNameLabel).withFlex(kNameFlex));
    row.items.add(juce::FlexItem(*forwardButton).withFlex(kButtonFlex));
    row.performLayout(juce::Rectangle<int>(0, kRowTop, w, kRowHeight));
    // A width of 400 gives a bar 336 wide starting at 32. Below 64 the subtraction would go
    // negative, so the width stops at zero.
    colourBarArea = { kBarInset, kBarTop, std::max(0.0f, static_cast<float>(w) - 2.0f * kBarInset), kBarHeight };
}

void ImageCarouselComponent::step(int direction)
{
    controller.stepProgram(direction);
    repaint();
}

void ImageCarouselComponent::buttonClicked(juce::Button* button)
{
    if (button != forwardButton.get() && button != backButton.get())
        return;
    step(button == forwardButton.get() ? +1 : -1);
    // A click can move the focus to the button. Taking it back keeps the arrow keys working, since
    // keyPressed accepts only keys that originate here.
    grabKeyboardFocus();
}

bool ImageCarouselComponent::keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // Keys that a focused child leaves unused also travel up to this listener; they are passed on
    // unhandled.
    if (originatingComponent != this)
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        step(+1);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        step(-1);
    else
        return false;
    return true;
}

void ImageCarouselComponent::mouseDown(const juce::MouseEvent& event)
{
    // Presses on the carousel itself arrive here as well, so the event's component decides whether
    // the name was hit.
    if (event.eventComponent == presetNameLabel.get())
        sendChangeMessage();
}

void ImageCarouselComponent::visibilityChanged()
{
    // The component also becomes visible while its parent is not yet on screen, when it cannot
    // take the focus; isShowing checks the whole chain of parents.
    if (isShowing())
        grabKeyboardFocus();
}

void ImageCarouselComponent::handleGlobalMessage(const GlobalMessages::Message& message)
{
    if (message.type == GlobalMessages::presetListChanged || message.type == GlobalMessages::programChanged)
        updateFromCurrentPreset();
}
