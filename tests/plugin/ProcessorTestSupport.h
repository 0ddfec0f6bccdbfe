#pragma once

#include "PluginTestSupport.h"
#include "TestDataFolder.h"

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

class cMidiEvent;

namespace q8m_test
{
// A processor that writes down, in order, every engine event it delivers ("cc 10 64",
// "noteOn 60 100", "sysex F0 21 ...", "volume 0.7079", ...) and every render segment
// ("render 0 100"), then does what the processor does.
class RecordingProcessor : public AudioPluginAudioProcessor
{
public:
    std::vector<std::string> journal;
    bool recordRenders = true;

    // The journal so far; the journal starts empty again.
    std::vector<std::string> take();

    AudioPluginAudioProcessor& base() { return *this; }

protected:
    void renderBlock(juce::AudioBuffer<float>& buffer, int startSample, int numFrames) override;
    void deliverEvent(const cMidiEvent& event) override;
    void deliverMasterVolume(float gain) override;
};

// What the journal says for an event.
std::string describe(const cMidiEvent& event);
std::string describeSystemSysex(int id, int value);
std::string describeChannelSysex(int id, int value);
std::string describeVolume(float gain);

// One host block of numFrames stereo frames with the given MIDI; the block's output.
juce::AudioBuffer<float> runBlock(juce::AudioProcessor& processor, int numFrames, juce::MidiBuffer midi = {});
juce::AudioBuffer<float> runBlock(juce::AudioProcessor& processor, int numFrames,
                                  const std::vector<std::pair<int, juce::MidiMessage>>& events);

// Sets a parameter by id to a plain (not normalised) value, notifying the host.
void setParameter(juce::AudioProcessor& processor, const juce::String& id, float value);
float getParameter(juce::AudioProcessor& processor, const juce::String& id);

// The processors run on the test's thread, which is the message thread; the data folder holds
// the standard installation and the log is silent.
class ProcessorTest : public MessageThreadTest
{
protected:
    ProcessorTest();

    TestDataFolder install;
};
} // namespace q8m_test
