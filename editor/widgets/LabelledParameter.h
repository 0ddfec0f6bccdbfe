#pragma once

#include "FilmStripSlider.h"
#include "ParameterHandles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A caption strip above a film-strip knob bound to one parameter. The caption is the
// component's name, set by the owner; the knob's accessible title is the parameter's name and
// its value the parameter's own text. Message thread; the attachment brings changes made on
// other threads to the knob here.
class LabelledParameter : public juce::Component
{
public:
    LabelledParameter(const AnyParameterHandle& parameter, juce::UndoManager* undo, bool compact);
    template <typename Parameter>
    LabelledParameter(const ParameterHandle<Parameter>& parameter, juce::UndoManager* undo, bool compact)
        : LabelledParameter(AnyParameterHandle { parameter.parameter, parameter.instance }, undo, compact)
    {}
    ~LabelledParameter() override;

    // Binds the knob to another parameter; an empty handle leaves it unattached at its value.
    void attachToParameter(const AnyParameterHandle& parameter);
    bool isAttached() const { return attachment != nullptr; }

    FilmStripSlider& getSlider() { return slider; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::UndoManager* undoManager = nullptr;
    juce::Rectangle<int> labelArea;
    FilmStripSlider slider;
    // Destroyed before the slider it listens to.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LabelledParameter)
};
