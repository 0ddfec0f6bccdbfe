/*
 * Paints the editor's controls with colours from two constant tables, which the constructor copies
 * into the look-and-feel through setUpColours. The drawing methods look many colours up by id, but
 * outlines, press and hover layers and some text use the constants directly, so a change to a
 * table row does not reach those. The typeface and the look-and-feel live for different spans: the
 * typeface belongs to a singleton that goes at framework shutdown, the look-and-feel to whoever
 * holds the pointer from getShared. Toggles, combo boxes and menu items take their font height
 * from fittedFontHeight, and the pictures come from the embedded binary data through JUCE's image
 * cache.
 */
#include "Q8MLookAndFeel.h"

#include "EditorColours.h"
#include "SharedInstance.h"

#include <BinaryData.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>
#include <cmath>

namespace
{
using Scheme = juce::LookAndFeel_V4::ColourScheme;

// One slot of JUCE's colour scheme. A slot feeds the colours of many components at once when the
// scheme is set, whereas a ColourRow changes a single id.
struct SchemeColour
{
    Scheme::UIColour slot;
    juce::uint32 argb;
};

struct ColourRow
{
    // A plain int, because the rows mix the enums of several JUCE components with those of
    // EditorColours.
    int id;
    juce::uint32 argb;
};

// Colours are written 0xAARRGGBB, with the opacity in the top byte. The 0x7F of kShade is 127 of
// 255, about half, and the 0x33 of kDownOverlay is 51 of 255, a fifth.
constexpr juce::uint32 kCaptionBackground = 0xFF111111;
constexpr juce::uint32 kSectionHeader = 0xFF444444;
constexpr juce::uint32 kPlaceholderText = 0xFF808080;
constexpr juce::uint32 kMainPanelBackground = 0xFF1A1A1A;
constexpr juce::uint32 kTopBarBackground = 0xFF333333;
constexpr juce::uint32 kShade = 0x7F000000;
constexpr juce::uint32 kAboutDetailsBackground = 0xFF000000;
// The press and hover layers are translucent because they are laid over a finished control: what
// was painted before must still show through.
constexpr juce::uint32 kDownOverlay = 0x33000000;
constexpr juce::uint32 kOverOverlay = 0x11FFFFFF;
constexpr float kTitleBarFontHeight = 18.0f;
constexpr juce::uint32 kBlack = 0xFF000000;
constexpr juce::uint32 kFaintBlack = 0x33000000;
constexpr juce::uint32 kFaintAccent = 0x33C47F0D;
constexpr juce::uint32 kSelectedBar = 0xFFFFF2CC;
constexpr juce::uint32 kTuningScale = 0x33FFFFFF;
constexpr juce::uint32 kTuningScaleMinor = 0x22FFFFFF;
constexpr juce::uint32 kCurveGrid = 0xFF444444;
constexpr juce::uint32 kCurveColumnHover = 0x5F000000;
constexpr juce::uint32 kCurveScale = 0xFF666666;

// clang-format off
constexpr SchemeColour schemeColours[] = {
    {Scheme::windowBackground, Q8MLookAndFeel::dark},
    {Scheme::widgetBackground, Q8MLookAndFeel::widget},
    {Scheme::menuBackground, Q8MLookAndFeel::dark},
    {Scheme::outline, Q8MLookAndFeel::outlineGrey},
    {Scheme::defaultText, Q8MLookAndFeel::white},
    {Scheme::defaultFill, Q8MLookAndFeel::dark},
    {Scheme::highlightedText, Q8MLookAndFeel::white},
    {Scheme::highlightedFill, Q8MLookAndFeel::accent},
    {Scheme::menuText, Q8MLookAndFeel::white},
};

// A row here wins over the colour the scheme gives the same id, since these are set last. A new id
// in EditorColours needs a row too: JUCE's findColour asserts in a debug build and returns black
// for an id that nobody has set.
constexpr ColourRow colourRows[] = {
    {juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Q8MLookAndFeel::accent},
    {juce::MidiKeyboardComponent::keyDownOverlayColourId, Q8MLookAndFeel::accent},
    {juce::ComboBox::backgroundColourId, Q8MLookAndFeel::widget},
    {juce::ComboBox::arrowColourId, Q8MLookAndFeel::accent},
    {juce::PopupMenu::backgroundColourId, Q8MLookAndFeel::dark},
    {juce::PopupMenu::highlightedBackgroundColourId, Q8MLookAndFeel::accent},
    {juce::ResizableWindow::backgroundColourId, Q8MLookAndFeel::dark},
    {juce::ListBox::backgroundColourId, Q8MLookAndFeel::widget},
    {juce::TextEditor::backgroundColourId, Q8MLookAndFeel::dark},
    {juce::TextEditor::textColourId, Q8MLookAndFeel::white},
    {juce::TextEditor::highlightColourId, Q8MLookAndFeel::accent},
    {juce::TextEditor::focusedOutlineColourId, Q8MLookAndFeel::outlineGrey},
    {juce::TextEditor::highlightedTextColourId, Q8MLookAndFeel::white},
    {juce::TextPropertyComponent::backgroundColourId, Q8MLookAndFeel::dark},
    {juce::TextPropertyComponent::outlineColourId, Q8MLookAndFeel::widget},
    {juce::DrawableButton::backgroundColourId, Q8MLookAndFeel::widget},
    {juce::DrawableButton::backgroundOnColourId, Q8MLookAndFeel::accent},
    {juce::DrawableButton::textColourId, Q8MLookAndFeel::white},
    {juce::DrawableButton::textColourOnId, Q8MLookAndFeel::white},
    {juce::CaretComponent::caretColourId, Q8MLookAndFeel::white},
    {juce::Slider::textBoxOutlineColourId, Q8MLookAndFeel::transparent},
    {juce::Slider::textBoxHighlightColourId, Q8MLookAndFeel::accent},
    {juce::BubbleComponent::backgroundColourId, Q8MLookAndFeel::accent},
    {juce::ScrollBar::thumbColourId, Q8MLookAndFeel::accent},
    {juce::TableHeaderComponent::backgroundColourId, kSectionHeader},
    {juce::TableHeaderComponent::textColourId, Q8MLookAndFeel::white},
    {juce::TableHeaderComponent::outlineColourId, Q8MLookAndFeel::outlineGrey},
    {juce::TableHeaderComponent::highlightColourId, kOverOverlay},
    // The editor's own components.
    {EditorColours::mainPanelBackgroundId, kMainPanelBackground},
    {EditorColours::shadeId, kShade},
    {EditorColours::overlayBackgroundId, Q8MLookAndFeel::dark},
    {EditorColours::overlayTitleId, Q8MLookAndFeel::white},
    {EditorColours::captionBackgroundId, kCaptionBackground},
    {EditorColours::captionTextId, Q8MLookAndFeel::white},
    {EditorColours::sectionHeaderBackgroundId, kSectionHeader},
    {EditorColours::sectionHeaderTextId, Q8MLookAndFeel::white},
    {EditorColours::aboutTextId, Q8MLookAndFeel::white},
    {EditorColours::aboutDetailsBackgroundId, kAboutDetailsBackground},
    {EditorColours::placeholderTextId, kPlaceholderText},
    {EditorColours::topBarBackgroundId, kTopBarBackground},
    // The tuning pages.
    {EditorColours::tuningKeyWhiteId, Q8MLookAndFeel::white},
    {EditorColours::tuningKeyBlackId, kBlack},
    {EditorColours::tuningKeyHeldId, Q8MLookAndFeel::accent},
    {EditorColours::tuningKeyOutlineId, kFaintBlack},
    {EditorColours::tuningKeyLabelId, kBlack},
    {EditorColours::tuningBarId, Q8MLookAndFeel::accent},
    {EditorColours::tuningBarSelectedId, kSelectedBar},
    {EditorColours::tuningColumnOutlineId, kFaintBlack},
    {EditorColours::tuningColumnBlackKeyId, kFaintBlack},
    {EditorColours::tuningColumnHeldId, kFaintAccent},
    {EditorColours::tuningScaleId, kTuningScale},
    {EditorColours::tuningScaleMinorId, kTuningScaleMinor},
    {EditorColours::popUpBackgroundId, kBlack},
    {EditorColours::popUpTextId, Q8MLookAndFeel::white},
    {EditorColours::curveGridId, kCurveGrid},
    {EditorColours::curveColumnHoverId, kCurveColumnHover},
    {EditorColours::curveScaleId, kCurveScale},
    {EditorColours::curveOutlineId, Q8MLookAndFeel::white},
    {EditorColours::curveLineId, Q8MLookAndFeel::white},
    {EditorColours::curveHighlightId, kFaintAccent},
};
// clang-format on

struct WindowButtonRow
{
    // Compared for equality in createDocumentWindowButton, so it holds one button flag and not a
    // combination.
    int type;
    const char* name;
    const char* image;
    int imageSize;
};

const WindowButtonRow windowButtonRows[] = {
    { juce::DocumentWindow::minimiseButton, "Minimise", BinaryData::minimize_png, BinaryData::minimize_pngSize },
    { juce::DocumentWindow::maximiseButton, "Maximise", BinaryData::maximize_png, BinaryData::maximize_pngSize },
    { juce::DocumentWindow::closeButton, "Close", BinaryData::close_png, BinaryData::close_pngSize },
};

// The typeface made once and kept until the framework shuts down (with its own typeface
// cache), so that no glyph it has cached outlives the framework's leak checks.
class EmbeddedTypeface : public juce::DeletedAtShutdown
{
public:
    // Resets the singleton's pointer, so that a later getInstance does not hand out the deleted
    // object.
    ~EmbeddedTypeface() override { clearSingletonInstance(); }

    // The pointer is reference counted: a font that still holds a copy keeps the typeface itself
    // alive after this object has gone.
    const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(
        BinaryData::InterTightSemiBold_ttf, static_cast<size_t>(BinaryData::InterTightSemiBold_ttfSize));

    // The false allows a new object to be made after the old one was deleted. A host can close its
    // last plug-in instance, which shuts the framework down, and open another while the library
    // stays loaded.
    JUCE_DECLARE_SINGLETON(EmbeddedTypeface, false)
};

// The cache recognises an image by the address of its data, so repeated paints reuse the decoded
// picture. The data must therefore stay in place unchanged, as the embedded arrays do. An image
// left unused for a while may be dropped and is then decoded again.
juce::Image imageOf(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}
} // namespace

JUCE_IMPLEMENT_SINGLETON(EmbeddedTypeface)

Q8MLookAndFeel::Q8MLookAndFeel()
{
    // Fonts made from a height alone, as in the methods below, name no typeface and ask the
    // framework's default look-and-feel for one. They come out in the embedded face only while
    // this instance is that default.
    setDefaultSansSerifTypeface(getTypeface());
    setUpColours();
}

Q8MLookAndFeel::~Q8MLookAndFeel() = default;

// SharedInstance keeps only a weak pointer, so the returned pointer is what keeps the
// look-and-feel alive. A caller must store it for as long as its components draw with it. The
// function below runs only when no holder is left; otherwise the living instance is returned.
std::shared_ptr<Q8MLookAndFeel> Q8MLookAndFeel::getShared()
{
    return SharedInstance<Q8MLookAndFeel>::get([] {
        // The framework's default leaves this instance before it is destroyed, so nothing that
        // draws with the default ever reaches a deleted look-and-feel.
        auto* made = new Q8MLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel(made);
        return std::shared_ptr<Q8MLookAndFeel>(made, [](Q8MLookAndFeel* shared) {
            // Other code may have installed a different default in the meantime, and that one is
            // left in place. Passing nullptr makes JUCE fall back to a built-in look-and-feel of
            // its own.
            if (&juce::LookAndFeel::getDefaultLookAndFeel() == shared)
                juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
            delete shared;
        });
    });
}

juce::Typeface::Ptr Q8MLookAndFeel::getTypeface()
{
    return EmbeddedTypeface::getInstance()->typeface;
}

float Q8MLookAndFeel::fittedFontHeight(int height) const
{
    // The product is cut to a whole number before it is limited. A height of 15 gives 11.25 and so
    // 11, a height of 20 gives 15 and is held at 12, and a height of 6 gives 4 and is raised to 6.
    const int fitted = static_cast<int>(static_cast<float>(height) * 0.75f);
    return static_cast<float>(juce::jlimit(minFontSize, maxFontSize, fitted));
}

void Q8MLookAndFeel::setUpColours()
{
    // This is a copy, so the changed slots have no effect until the scheme is set again.
    ColourScheme scheme = getCurrentColourScheme();
    for (const SchemeColour& row : schemeColours)
        scheme.setUIColour(row.slot, juce::Colour(row.argb));
    // Must come before the single colours: setting the scheme makes JUCE assign its component
    // colours afresh, which would overwrite rows set earlier.
    setColourScheme(scheme);
    for (const ColourRow& row : colourRows)
        setColour(row.id, juce::Colour(row.argb));
}

// The colour JUCE passes in is ignored, so a background colour set on one button has no effect
// here. The lookup goes to this look-and-feel and not to the button.
void Q8MLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const juce::Rectangle<int> bounds = button.getLocalBounds();
    g.setColour(findColour(juce::DrawableButton::backgroundColourId));
    g.fillRect(bounds);
    g.setColour(juce::Colour(outlineGrey));
    g.drawRect(bounds, 1);
    if (shouldDrawButtonAsDown)
    {
        g.setColour(juce::Colour(kDownOverlay));
        g.fillRect(bounds);
    }
    // Tested apart from the press, so a button that is both pressed and hovered gets the dark
    // layer first and the faint white one on top.
    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour(juce::Colour(kOverOverlay));
        g.fillRect(bounds);
    }
}

void Q8MLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                                    bool shouldDrawButtonAsDown)
{
    // The base class asks getTextButtonFont for the font and draws the caption.
    juce::LookAndFeel_V2::drawButtonText(g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    // The standalone window's options button has no place in the product's title bar. It is
    // hidden after this paint, not during it.
    if (button.getButtonText() == "Options")
        juce::MessageManager::callAsync([safe = juce::Component::SafePointer<juce::Component>(&button)] {
            // The button may be deleted before the queued call runs. The safe pointer is then null
            // and nothing happens.
            if (safe != nullptr)
                safe->setVisible(false);
        });
}

void Q8MLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    juce::Rectangle<int> box = button.getLocalBounds();
    // A toggle with a text keeps three quarters of its width clear and draws its box in the rest:
    // of 100 pixels, 75 are cut from the left and 25 remain. Without a text the box fills the
    // whole button.
    if (button.getButtonText().isNotEmpty())
        box.removeFromLeft(std::min(box.getWidth(), static_cast<int>(box.getWidth() * 0.75)));
    const bool on = button.getToggleState();
    g.setColour(findColour(on ? juce::DrawableButton::backgroundOnColourId : juce::DrawableButton::backgroundColourId));
    g.fillRect(box);
    g.setColour(getCurrentColourScheme().getUIColour(ColourScheme::outline));
    g.drawRect(box, 1);
    // The height comes from the whole button and not from the box, so the state is written at the
    // same size with or without a text.
    g.setFont(juce::Font(fittedFontHeight(button.getHeight())));
    g.setColour(juce::Colour(white));
    g.drawText(on ? "On" : "Off", box, juce::Justification::centred, true);
}

// Text buttons keep the framework's own size rule and are not held to the range of
// fittedFontHeight.
juce::Font Q8MLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    return juce::LookAndFeel_V4::getTextButtonFont(button, buttonHeight);
}

void Q8MLookAndFeel::drawComboBox(juce::Graphics& g, int, int, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                                  int buttonH, juce::ComboBox& box)
{
    const juce::Rectangle<int> bounds = box.getLocalBounds();
    g.setColour(findColour(juce::ComboBox::backgroundColourId));
    g.fillRect(bounds);
    g.setColour(juce::Colour(outlineGrey));
    g.drawRect(bounds, 1);
    const juce::Image arrow = imageOf(BinaryData::dropdown_png, BinaryData::dropdown_pngSize);
    // The picture is stretched to the arrow area in both directions, so its proportions follow
    // those of the area.
    g.drawImage(arrow, juce::Rectangle<int>(buttonX, buttonY, buttonW, buttonH).toFloat(),
                juce::RectanglePlacement::stretchToFit);
    // Painted last, so a press darkens the arrow and the outline as well. The chosen text lies in
    // a child label, which JUCE paints afterwards, and stays at full strength.
    if (isButtonDown)
    {
        g.setColour(juce::Colour(kDownOverlay));
        g.fillRect(bounds);
    }
}

juce::Font Q8MLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return juce::Font(fittedFontHeight(box.getHeight()));
}

void Q8MLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Three quarters of the height stay free on the right for the arrow: a box of 100 by 20 gets a
    // label 85 wide. No font is set here, because getLabelFont recognises a label inside a combo
    // box and picks it at paint time.
    label.setBounds(0, 0, box.getWidth() - static_cast<int>(box.getHeight() * 0.75), box.getHeight());
}

void Q8MLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // The editor exists only while the label is being edited. It is fitted at each paint of the
    // label, to the text it holds at that moment.
    if (juce::TextEditor* editor = label.getCurrentTextEditor())
        fitLabelEditor(label, *editor);
    juce::LookAndFeel_V2::drawLabel(g, label);
}

// While a label is edited its editor is as wide as the text, at least twice its height, and
// never larger than the label.
void Q8MLookAndFeel::fitLabelEditor(juce::Label& label, juce::TextEditor& editor)
{
    const juce::Font font = getLabelFont(label);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, editor.getText(), 0.0f, 0.0f);
    // From glyph 0, with -1 for all of them. The true counts white space, so a trailing blank
    // widens the editor too, and rounding up keeps a part of a pixel from being cut off.
    const int textWidth = static_cast<int>(std::ceil(glyphs.getBoundingBox(0, -1, true).getWidth()));
    const float fontHeight = font.getHeight();
    // With a font height of 12 and a top border of 1 this is 12 + 2 + 2 = 16. The editor is then
    // at least 32 wide, and a text of 30 pixels makes it 40.
    const int height =
        static_cast<int>(fontHeight + fontHeight / 6.0f + 2.0f * static_cast<float>(editor.getBorder().getTop()));
    editor.setSize(std::max(textWidth + 10, 2 * height), height);
    // Centres the editor in the label. If it is too large it is scaled down with its proportions
    // kept; the true forbids enlarging it.
    editor.setBoundsToFit(label.getLocalBounds(), juce::Justification::centred, true);
    editor.setJustification(label.getJustificationType());
}

juce::Font Q8MLookAndFeel::getLabelFont(juce::Label& label)
{
    juce::Component* parent = label.getParentComponent();
    // A slider's text box uses half its height, in whole numbers and without limits: 25 pixels
    // give 12. A label without a parent fails both casts and keeps its own font.
    if (dynamic_cast<juce::Slider*>(parent) != nullptr)
        return juce::Font(static_cast<float>(label.getHeight() / 2));
    if (dynamic_cast<juce::ComboBox*>(parent) != nullptr)
        return juce::Font(fittedFontHeight(label.getHeight()));
    return juce::LookAndFeel_V4::getLabelFont(label);
}

juce::Label* Q8MLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    // The slider that asked for the label takes ownership of it.
    juce::Label* box = juce::LookAndFeel_V4::createSliderTextBox(slider);
    box->setJustificationType(juce::Justification::centred);
    return box;
}

void Q8MLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  bool isHighlighted, const juce::PopupMenu::Item& item,
                                                  const juce::PopupMenu::Options&)
{
    const juce::Colour background = findColour(juce::PopupMenu::backgroundColourId);
    g.setColour(background);
    g.fillRect(area);
    if (isHighlighted)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(area);
    }
    // A square at the left, as wide as the row is high, is kept for the tick whether or not there
    // is one, so the captions of equally high rows line up. In a row 20 high that ends at 120, the
    // text starts at 20 and has 100 pixels.
    const int side = area.getHeight();
    g.setFont(juce::Font(fittedFontHeight(side)));
    g.setColour(findColour(juce::TextEditor::textColourId));
    g.drawText(item.text, side, area.getY(), std::max(0, area.getRight() - side), side,
               juce::Justification::centredLeft, true);
    if (item.isTicked)
        g.drawImage(imageOf(BinaryData::tick_png, BinaryData::tick_pngSize),
                    juce::Rectangle<int>(area.getX(), area.getY(), side, side).toFloat());
    // A half-transparent coat of the background dims all that was painted before, so this step has
    // to stay last.
    if (!item.isEnabled)
    {
        g.setColour(background.withMultipliedAlpha(0.5f));
        g.fillRect(area);
    }
}

void Q8MLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics& g, int w, int h, int, int,
                                                const juce::Image*, bool)
{
    g.setColour(findColour(juce::ResizableWindow::backgroundColourId));
    g.fillRect(0, 0, w, h);
    g.setColour(juce::Colour(white));
    g.setFont(juce::Font(kTitleBarFontHeight));
    // Centred over the whole bar, not over the space between the buttons. The window's own name
    // and icon are not used.
    g.drawText("Q8M Electric Piano", 0, 0, w, h, juce::Justification::centred, false);
}

juce::Button* Q8MLookAndFeel::createDocumentWindowButton(int buttonType)
{
    for (const WindowButtonRow& row : windowButtonRows)
    {
        if (row.type != buttonType)
            continue;
        // The window that asks for the button takes ownership of it.
        auto* button = new juce::ImageButton(row.name);
        const juce::Image image = imageOf(row.image, row.imageSize);
        // The same picture serves the normal, hovered and pressed states, without a tint, so the
        // button looks alike in all three. The last 0 is the opacity a pixel needs to take a
        // click, so clear parts of the picture react too.
        button->setImages(true, true, true, image, 1.0f, {}, image, 1.0f, {}, image, 1.0f, {}, 0.0f);
        return button;
    }
    // A type without a row yields no button.
    return nullptr;
}
