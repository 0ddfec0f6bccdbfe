#include "LabelledParameter.h"

#include "EditorColours.h"

#include <BinaryData.h>

namespace
{
constexpr int kCaptionInset = 5;
constexpr float kCaptionMinimumScale = 0.5f;
// Longer than any parameter name of the rows.
constexpr int kNameLength = 256;

juce::Image knobStrip()
{
    return juce::ImageCache::getFromMemory(BinaryData::knob_png, BinaryData::knob_pngSize);
}
} // namespace

LabelledParameter::LabelledParameter(const AnyParameterHandle& parameter, juce::UndoManager* undo, bool compact)
    : undoManager(undo), slider(knobStrip(), compact)
{
    attachToParameter(parameter);
    addAndMakeVisible(slider);
}

LabelledParameter::~LabelledParameter()
{
    attachment.reset();
}

void LabelledParameter::attachToParameter(const AnyParameterHandle& parameter)
{
    // The old attachment goes first: while it lives it would write the new parameter's value,
    // which the new attachment puts on the knob, into the old parameter.
    attachment.reset();
    if (!parameter)
        return;
    attachment = std::make_unique<juce::SliderParameterAttachment>(*parameter, slider, undoManager);
    slider.setTitle(parameter->getName(kNameLength));
}

void LabelledParameter::paint(juce::Graphics& g)
{
    g.setColour(findColour(EditorColours::captionBackgroundId));
    g.fillRect(labelArea);
    g.setColour(findColour(EditorColours::captionTextId));
    g.setFont(juce::Font(static_cast<float>(labelArea.getHeight()) * 0.75f));
    g.drawFittedText(getName(), labelArea.reduced(kCaptionInset), juce::Justification::centred, 1,
                     kCaptionMinimumScale);
}

void LabelledParameter::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    labelArea = { 0, 0, w, h / 4 };
    slider.setBounds(0, h / 4, w, 3 * h / 4);
}
