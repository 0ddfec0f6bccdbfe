/*
 * Implements the helpers the processor tests share: a processor that journals what it sends to the
 * engine, functions that build the same texts for expected values, and shortcuts for running a
 * block and for reaching parameters by id. Expected and recorded texts go through the same
 * formatting, so tests can compare plain strings. The recording overrides write their line first
 * and then call the base class, which keeps the engine working as usual.
 */
#include "ProcessorTestSupport.h"

#include "cMidiEvent.h"
#include "cMidiEventHandler.h"
#include "cSystemSysex.h"

#include <cstdio>

namespace q8m_test
{
namespace
{
std::string hexOf(const std::uint8_t* bytes, std::uint32_t count)
{
    std::string text = "sysex";
    char byte[4];
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // A space, two digits and the terminating zero fill the four characters exactly.
        std::snprintf(byte, sizeof(byte), " %02X", bytes[i]);
        text += byte;
    }
    return text;
}

// Turns an event into text by letting the event call back the handler for its own kind, so no type
// switch or cast is needed. The handlers only store the line; the caller reads it from text
// afterwards.
class EventDescriber : public cMidiEventHandler
{
public:
    std::string text;

    void onNoteOn(const cMidiEventNoteOn& e) override { text = line("noteOn", e.m_channel, e.m_data1, e.m_data2); }
    void onNoteOff(const cMidiEventNoteOff& e) override { text = line("noteOff", e.m_channel, e.m_data1, e.m_data2); }
    void onControlChange(const cMidiEventControlChange& e) override
    {
        text = line("cc", e.m_channel, e.m_data1, e.m_data2);
    }
    void onProgramChange(const cMidiEventProgramChange& e) override { text = line("pc", e.m_channel, e.m_data1); }
    void onPitchBender(const cMidiEventPitchBender& e) override { text = line("bend", e.m_channel, e.m_data1); }
    void onPolyphonicKeyPressure(const cMidiEventPolyphonicKeyPressure& e) override
    {
        text = line("polyPressure", e.m_channel, e.m_data1, e.m_data2);
    }
    void onChannelPressure(const cMidiEventChannelPressure& e) override
    {
        text = line("pressure", e.m_channel, e.m_data1);
    }
    void onSysex(const cMidiEventSysex& e) override { text = hexOf(e.m_bytes, e.m_count); }

private:
    // Channel 0 is the only engine channel the processor uses; others are called out.
    static std::string line(const char* kind, int channel, int a, std::optional<int> b = std::nullopt)
    {
        std::string text = kind;
        if (channel != 0)
            text += "@" + std::to_string(channel);
        text += " " + std::to_string(a);
        if (b)
            text += " " + std::to_string(*b);
        return text;
    }
};
} // namespace

std::string describe(const cMidiEvent& event)
{
    EventDescriber describer;
    event.sendTo(describer);
    return describer.text;
}

std::string describeSystemSysex(int id, int value)
{
    // Builds the real message, so a test can name an id and a value without spelling out the
    // bytes. A mistake in the builder itself would therefore not show, as it changes both sides
    // alike.
    cSysexData data;
    cSystemSysex().build(data, id, value);
    return hexOf(data.getBytes(), data.getCount());
}

std::string describeChannelSysex(int id, int value)
{
    cSysexData data;
    cEfxSysex().build(data, 0, id, value);
    return hexOf(data.getBytes(), data.getCount());
}

std::string describeVolume(float gain)
{
    char text[32];
    // Four decimals absorb small float differences: 0.70794576 becomes "volume 0.7079".
    std::snprintf(text, sizeof(text), "volume %.4f", static_cast<double>(gain));
    return text;
}

std::vector<std::string> RecordingProcessor::take()
{
    std::vector<std::string> taken;
    // Swapping with an empty list hands over the lines and clears the journal in one step.
    taken.swap(journal);
    return taken;
}

void RecordingProcessor::renderBlock(juce::AudioBuffer<float>& buffer, int startSample, int numFrames)
{
    if (recordRenders)
        journal.push_back("render " + std::to_string(startSample) + " " + std::to_string(numFrames));
    // The qualified name is needed here: an unqualified call would be virtual and end up in this
    // override again.
    AudioPluginAudioProcessor::renderBlock(buffer, startSample, numFrames);
}

void RecordingProcessor::deliverEvent(const cMidiEvent& event)
{
    journal.push_back(describe(event));
    AudioPluginAudioProcessor::deliverEvent(event);
}

void RecordingProcessor::deliverMasterVolume(float gain)
{
    journal.push_back(describeVolume(gain));
    AudioPluginAudioProcessor::deliverMasterVolume(gain);
}

// The MIDI buffer is a copy, so whatever processBlock does to it does not reach the caller. The
// audio buffer starts silent and is returned after processing.
juce::AudioBuffer<float> runBlock(juce::AudioProcessor& processor, int numFrames, juce::MidiBuffer midi)
{
    juce::AudioBuffer<float> buffer(2, numFrames);
    buffer.clear();
    processor.processBlock(buffer, midi);
    return buffer;
}

juce::AudioBuffer<float> runBlock(juce::AudioProcessor& processor, int numFrames,
                                  const std::vector<std::pair<int, juce::MidiMessage>>& events)
{
    juce::MidiBuffer midi;
    // The position is the sample offset within the block.
    for (const auto& [position, message] : events)
        midi.addEvent(message, position);
    return runBlock(processor, numFrames, midi);
}

void setParameter(juce::AudioProcessor& processor, const juce::String& id, float value)
{
    for (juce::AudioProcessorParameter* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            ranged != nullptr && ranged->paramID == id)
        {
            // JUCE parameters take normalised values, so the plain value goes through the
            // parameter's own range first.
            ranged->setValueNotifyingHost(ranged->convertTo0to1(value));
            return;
        }
    // An unknown id fails the test but does not stop it. getParameter then returns 0, so further
    // failures after this one may only be a consequence.
    ADD_FAILURE() << "no parameter " << id;
}

float getParameter(juce::AudioProcessor& processor, const juce::String& id)
{
    for (juce::AudioProcessorParameter* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            ranged != nullptr && ranged->paramID == id)
            return ranged->convertFrom0to1(ranged->getValue());
    ADD_FAILURE() << "no parameter " << id;
    return 0.0f;
}

// Runs before the constructors of derived fixtures, which add their presets to this installation.
ProcessorTest::ProcessorTest()
{
    EXPECT_TRUE(install.writeStandardInstallation());
}
} // namespace q8m_test
