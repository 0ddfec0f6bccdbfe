#include "TextBubble.h"

#include "AILookAndFeel.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
constexpr int kLabelInset = 2;
// The text is laid out this much narrower than the bubble, half of it on either side. Centred in
// height it starts below the cross's lower edge, whose corner its first line may reach.
constexpr int kTextMargin = 20;
constexpr int kTextBorder = kTextMargin / 2 - kLabelInset;
constexpr int kCloseButtonGap = 2;
constexpr float kOutlineThickness = 1.0f;

std::unique_ptr<juce::Drawable> closeImage()
{
    return juce::Drawable::createFromImageData(BinaryData::close_svg, BinaryData::close_svgSize);
}

// The text wrapped by words into the width, as it is measured and drawn.
juce::TextLayout wrappedLayout(const juce::String& text, const juce::Font& font, int width,
                               juce::Colour colour = juce::Colours::white)
{
    juce::AttributedString attributed;
    attributed.setText(text);
    attributed.setFont(font);
    attributed.setColour(colour);
    attributed.setJustification(juce::Justification::topLeft);
    attributed.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(attributed, static_cast<float>(std::max(1, width)));
    return layout;
}

// A label that draws its text wrapped exactly as the bubble measures it, centred in height.
class WrappedLabel : public juce::Label
{
public:
    void paint(juce::Graphics& g) override
    {
        const juce::Rectangle<int> area = getBorderSize().subtractedFrom(getLocalBounds());
        const juce::TextLayout layout =
            wrappedLayout(getText(), getFont(), area.getWidth(), findColour(juce::Label::textColourId));
        const float top =
            static_cast<float>(area.getY()) + (static_cast<float>(area.getHeight()) - layout.getHeight()) / 2.0f;
        layout.draw(g, area.toFloat().withY(top).withHeight(layout.getHeight()));
    }
};
} // namespace

TextBubble::TextBubble(int autoHideTimeMs)
    : autoHideMs(autoHideTimeMs),
      closeButton(std::make_unique<juce::DrawableButton>("close", juce::DrawableButton::ImageStretched)),
      label(std::make_unique<WrappedLabel>())
{
    label->setJustificationType(juce::Justification::centredLeft);
    label->setBorderSize({ 0, kTextBorder, 0, kTextBorder });
    // A click on the text reaches the bubble, which closes.
    label->setInterceptsMouseClicks(false, false);
    const std::unique_ptr<juce::Drawable> cross = closeImage();
    closeButton->setImages(cross.get());
    // The cross stands on the bubble itself, without a button face of its own.
    closeButton->setColour(juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    closeButton->setColour(juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    closeButton->setTitle("Close");
    closeButton->addListener(this);
    addAndMakeVisible(*label);
    addAndMakeVisible(*closeButton);
}

TextBubble::~TextBubble()
{
    stopTimer();
    closeButton->removeListener(this);
}

void TextBubble::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.add(listener);
}

void TextBubble::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

void TextBubble::setText(const juce::String& text)
{
    label->setText(text, juce::sendNotification);
}

void TextBubble::clearText()
{
    label->setText({}, juce::sendNotification);
}

void TextBubble::show()
{
    if (shown)
        return;
    shown = true;
    notify(&Listener::bubbleShown);
    if (autoHideMs >= 1)
        startTimer(autoHideMs);
}

void TextBubble::hide()
{
    if (!shown)
        return;
    shown = false;
    stopTimer();
    notify(&Listener::bubbleHidden);
}

// Each listener still listening when its turn comes is told, so one may leave while told.
void TextBubble::notify(void (Listener::*callback)())
{
    const auto snapshot = listeners.getListeners();
    for (Listener* listener : snapshot)
        if (listeners.contains(listener))
            (listener->*callback)();
}

int TextBubble::getNeededHeight() const
{
    const juce::TextLayout layout = wrappedLayout(label->getText(), label->getFont(), getWidth() - kTextMargin);
    return static_cast<int>(layout.getHeight()) + closeButtonSize + kTextMargin;
}

void TextBubble::mouseDown(const juce::MouseEvent&)
{
    hide();
}

void TextBubble::buttonClicked(juce::Button* button)
{
    if (button == closeButton.get())
        hide();
}

void TextBubble::timerCallback()
{
    stopTimer();
    hide();
}

void TextBubble::paint(juce::Graphics& g)
{
    const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
    const float radius = AILookAndFeel::getCornerRadius(bounds.getHeight());
    g.setColour(findColour(juce::TextEditor::backgroundColourId).withAlpha(AILookAndFeel::fillAlpha));
    g.fillRoundedRectangle(bounds, radius);
    g.setColour(findColour(juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle(bounds.reduced(kOutlineThickness / 2.0f), radius, kOutlineThickness);
}

void TextBubble::resized()
{
    const float halfRadius = AILookAndFeel::getCornerRadius(static_cast<float>(getHeight())) / 2.0f;
    label->setBounds(getLocalBounds().reduced(kLabelInset));
    const auto x = static_cast<int>(static_cast<float>(getWidth() - closeButtonSize - kCloseButtonGap) - halfRadius);
    const auto y = static_cast<int>(halfRadius + static_cast<float>(kCloseButtonGap));
    closeButton->setBounds(x, y, closeButtonSize, closeButtonSize);
}
