#include "PluginEditor.h"

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor(juce::AudioProcessor& audioProcessor,
                                                                 EditorController& editorController)
    : juce::GenericAudioProcessorEditor(audioProcessor), controller(editorController)
{
    controller.countEditorOpening();
}

juce::AudioProcessorEditor* createProcessorEditor(juce::AudioProcessor& processor, EditorController& controller)
{
    return new AudioPluginAudioProcessorEditor(processor, controller);
}
