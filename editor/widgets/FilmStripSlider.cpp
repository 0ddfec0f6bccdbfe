#include "FilmStripSlider.h"

#include <algorithm>
#include <cmath>

namespace
{
// The non-compact knob leaves this many pixels of its smaller side for the value box.
constexpr int kValueBoxAllowance = 18;

// A knob square of side s loses an eighth of it on each side.
int knobSide(int s)
{
    return std::max(0, s - 2 * (s / 8));
}
} // namespace

FilmStripSlider::FilmStripSlider(const juce::Image& image, bool isCompact)
    : numFrames(image.getWidth() > 0 ? image.getHeight() / image.getWidth() : 0), frameSize(image.getWidth()),
      filmStrip(image), compact(isCompact)
{
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setNumDecimalPlacesToDisplay(0);
    // Tab reaches the knob; the arrow keys then step it.
    setWantsKeyboardFocus(true);
}

int FilmStripSlider::currentFrame() const
{
    const double span = getMaximum() - getMinimum();
    const double p = span > 0.0 ? (getValue() - getMinimum()) / span : 0.0;
    const int frame = static_cast<int>((numFrames - 1) * p + 0.5);
    return juce::jlimit(0, std::max(0, numFrames - 1), frame);
}

juce::Rectangle<int> FilmStripSlider::knobBounds() const
{
    return compact ? compactKnobBounds(getWidth(), getHeight()) : fullKnobBounds(getWidth(), getHeight());
}

// The knob sits in the top s pixels, centred horizontally.
juce::Rectangle<int> FilmStripSlider::compactKnobBounds(int w, int h) const
{
    const int s = std::min(w, h) - h / 5;
    const int side = knobSide(s);
    return { w / 2 - side / 2, s / 2 - side / 2, side, side };
}

// The knob is centred horizontally and in the band from h / 6 to 3h / 4.
juce::Rectangle<int> FilmStripSlider::fullKnobBounds(int w, int h) const
{
    const int s = std::min(w, h) - kValueBoxAllowance;
    const int side = knobSide(s);
    const int centreY = h / 6 + std::max(0, 3 * h / 4 - h / 6) / 2;
    return { w / 2 - s / 2 + s / 8, centreY - s / 2 + s / 8, side, side };
}

void FilmStripSlider::paint(juce::Graphics& g)
{
    const juce::Rectangle<int> knob = knobBounds();
    if (knob.isEmpty() || numFrames == 0)
        return;
    g.drawImage(filmStrip, knob.getX(), knob.getY(), knob.getWidth(), knob.getHeight(), 0, currentFrame() * frameSize,
                frameSize, frameSize);
}

void FilmStripSlider::resized()
{
    juce::Slider::resized();
    const int w = getWidth();
    const int h = getHeight();
    const int boxWidth = compact ? w / 2 : static_cast<int>(w * 0.75);
    const int boxHeight = compact ? static_cast<int>(h * 0.4) : static_cast<int>(h * 0.38);
    setTextBoxStyle(juce::Slider::TextBoxBelow, false, boxWidth, boxHeight);
}

void FilmStripSlider::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    keepValueBoxOutOfFocus();
}

void FilmStripSlider::enablementChanged()
{
    juce::Slider::enablementChanged();
    keepValueBoxOutOfFocus();
}

void FilmStripSlider::keepValueBoxOutOfFocus()
{
    for (juce::Component* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(child))
        {
            box->setWantsKeyboardFocus(false);
            box->setAccessible(false);
        }
}
