/*
 * Makes the bar's six buttons from one table, lays them out around the logo and carries out their
 * clicks. The constructor and buttonClicked walk buttonRows and buttons() in step, so the two must
 * keep the same order and length. A click either goes straight to the controller as undo or redo,
 * or stores the row's page and then broadcasts a change, after which listeners read the page from
 * getRequestedPage. The logo's area is worked out in resized and used by paint.
 */
#include "TopBarComponent.h"

#include "EditorColours.h"
#include "FlexBoxes.h"
#include "OverlayPages.h"

#include <BinaryData.h>

namespace
{
// What a button does: ask for its page, or undo or redo.
enum class Action
{
    showPage,
    undo,
    redo
};

struct ButtonRow
{
    const char* name;
    const char* icon;
    int iconSize;
    const char* tooltip;
    Action action;
    // Read for showPage rows alone; the undo and redo rows hold -1.
    int page;
};

// In the order of the members they make.
// clang-format off
const ButtonRow buttonRows[] = {
    {"About", BinaryData::info_svg, BinaryData::info_svgSize, "About", Action::showPage, OverlayPages::pageAbout},
    {"Settings", BinaryData::settings_svg, BinaryData::settings_svgSize, "Settings", Action::showPage,
     OverlayPages::pageSettings},
    {"Undo", BinaryData::undo_svg, BinaryData::undo_svgSize, "Undo", Action::undo, -1},
    {"Redo", BinaryData::redo_svg, BinaryData::redo_svgSize, "Redo", Action::redo, -1},
    {"Save", BinaryData::save_svg, BinaryData::save_svgSize, "Save Preset", Action::showPage,
     OverlayPages::pageSavePreset},
    {"Load", BinaryData::open_svg, BinaryData::open_svgSize, "Load Preset", Action::showPage,
     OverlayPages::pageLoadPreset},
};
// clang-format on

// A held-down icon is drawn at this opacity.
constexpr float kDownOpacity = 0.75f;
// Around every button, on every side.
constexpr float kButtonMargin = 2.0f;
// The buttons are this much less high than the bar.
constexpr int kButtonInset = 12;
// With a bar 52 high the buttons are 40 square, and Load is 40 * 1.2 = 48 wide.
constexpr float kLoadWidthFactor = 1.2f;

// Null when the data cannot be parsed as an image; for the logo, paint then draws just the
// background.
std::unique_ptr<juce::Drawable> drawableOf(const char* data, int size)
{
    return juce::Drawable::createFromImageData(data, static_cast<size_t>(size));
}

std::unique_ptr<juce::DrawableButton> makeButton(const ButtonRow& row)
{
    auto button = std::make_unique<juce::DrawableButton>(row.name, juce::DrawableButton::ImageFitted);
    // The icon is parsed twice because replaceColour alters a drawable in place: with one shared
    // drawable the normal state would be dimmed too.
    const std::unique_ptr<juce::Drawable> normal = drawableOf(row.icon, row.iconSize);
    const std::unique_ptr<juce::Drawable> down = drawableOf(row.icon, row.iconSize);
    if (down != nullptr)
        down->replaceColour(juce::Colours::white, juce::Colours::white.withAlpha(kDownOpacity));
    // The button keeps copies of the drawables.
    button->setImages(normal.get(), nullptr, down.get());
    button->setColour(juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    button->setTooltip(row.tooltip);
    return button;
}

juce::FlexItem itemOf(juce::Component& component, float width, float height)
{
    return juce::FlexItem(component).withWidth(width).withHeight(height).withMargin(kButtonMargin);
}

juce::FlexBox centredRow(juce::FlexBox::JustifyContent justification)
{
    return FlexBoxes::make(FlexBoxes::Direction::row, justification, FlexBoxes::Align::center);
}
} // namespace

TopBarComponent::TopBarComponent(EditorController& editorController)
    : controller(editorController), requestedPage(OverlayPages::pageAbout)
{
    logo = drawableOf(BinaryData::corvane_logo_svg, BinaryData::corvane_logo_svgSize);
    size_t index = 0;
    for (std::unique_ptr<juce::DrawableButton>* button : buttons())
    {
        *button = makeButton(buttonRows[index++]);
        (*button)->addListener(this);
        addAndMakeVisible(**button);
    }
}

TopBarComponent::~TopBarComponent()
{
    for (std::unique_ptr<juce::DrawableButton>* button : buttons())
        (*button)->removeListener(this);
}

// Points at the owning members themselves, so the constructor can fill them through the array.
std::array<std::unique_ptr<juce::DrawableButton>*, 6> TopBarComponent::buttons()
{
    return { &aboutButton, &settingsButton, &undoButton, &redoButton, &saveButton, &loadButton };
}

void TopBarComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(EditorColours::topBarBackgroundId));
    if (logo != nullptr)
        logo->drawWithin(g, logoArea, juce::RectanglePlacement::centred, 1.0f);
}

void TopBarComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const float logoWidth = static_cast<float>(h) * logoAspectRatio;
    // For a bar 800 by 50 the logo is about 198.7 wide and starts at 400 - 99.35, about 300.65.
    logoArea = { static_cast<float>(w / 2) - logoWidth / 2.0f, 0.0f, logoWidth, static_cast<float>(h) };

    const auto s = static_cast<float>(h - kButtonInset);
    // Items are packed against the right edge in the order added, so Load, added last, stands
    // outermost. Both boxes are laid out over the whole bar, and their justification alone puts
    // them at opposite ends.
    juce::FlexBox right = centredRow(juce::FlexBox::JustifyContent::flexEnd);
    for (juce::DrawableButton* button : { undoButton.get(), redoButton.get(), saveButton.get() })
        right.items.add(itemOf(*button, s, s));
    right.items.add(itemOf(*loadButton, s * kLoadWidthFactor, s));
    right.performLayout(getLocalBounds());

    juce::FlexBox left = centredRow(juce::FlexBox::JustifyContent::flexStart);
    left.items.add(itemOf(*aboutButton, s, s));
    left.items.add(itemOf(*settingsButton, s, s));
    left.items.add(juce::FlexItem(s, s).withMargin(kButtonMargin));
    left.performLayout(getLocalBounds());
}

void TopBarComponent::buttonClicked(juce::Button* clicked)
{
    size_t index = 0;
    for (std::unique_ptr<juce::DrawableButton>* button : buttons())
    {
        // The index moves on before the test, so a skipped button still uses up its row.
        const ButtonRow& row = buttonRows[index++];
        if (button->get() != clicked)
            continue;
        if (row.action == Action::undo)
            controller.undoGesture();
        else if (row.action == Action::redo)
            controller.redoGesture();
        else
        {
            // Stored before the broadcast, which is delivered later on the message thread: clicks
            // in quick succession may merge into one callback, which then sees the last page.
            requestedPage = row.page;
            sendChangeMessage();
        }
        return;
    }
}
