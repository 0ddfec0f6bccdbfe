#pragma once

#include "EditorController.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The window a host or the standalone application shows for one processor: for now the
// framework's generic editor of every parameter. Message thread.
class AudioPluginAudioProcessorEditor : public juce::GenericAudioProcessorEditor
{
public:
    AudioPluginAudioProcessorEditor(juce::AudioProcessor& audioProcessor, EditorController& editorController);

private:
    EditorController& controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessorEditor)
};
