#include "plugin/PluginProcessor.h"

// The one factory every format wrapper calls; the wrapper owns the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioPluginAudioProcessor();
}
