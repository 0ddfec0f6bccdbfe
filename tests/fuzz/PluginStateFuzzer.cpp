// Feeds state blobs, as a host hands them back, to a prepared processor: whatever the blob, the
// output stays finite, and once a good state is restored a note plays again.
#include "FuzzSupport.h"

#include "plugin/TestDataFolder.h"
#include "support/MessagePump.h"

#include "cRtMemory.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

struct Rig
{
    q8m_test::TestDataFolder install;
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    juce::MemoryBlock goodState;
    juce::AudioBuffer<float> buffer { 2, kBlock };
};

std::unique_ptr<Rig> g_rig;

// The largest magnitude of a few blocks, the first with the events; a non-finite sample fails.
float play(Rig& rig, const juce::MidiBuffer& events, int blocks)
{
    float loudest = 0.0f;
    for (int i = 0; i < blocks; ++i)
    {
        rig.buffer.clear();
        juce::MidiBuffer midi = i == 0 ? events : juce::MidiBuffer();
        rig.processor->processBlock(rig.buffer, midi);
        for (int channel = 0; channel < rig.buffer.getNumChannels(); ++channel)
            for (int frame = 0; frame < kBlock; ++frame)
            {
                const float sample = rig.buffer.getSample(channel, frame);
                fuzz::require(std::isfinite(sample));
                loudest = std::max(loudest, std::abs(sample));
            }
    }
    return loudest;
}

juce::MidiBuffer noteOn()
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<std::uint8_t>(100)), 0);
    return midi;
}

juce::MidiBuffer allNotesOff()
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
    midi.addEvent(juce::MidiMessage::allSoundOff(1), 0);
    return midi;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The framework is set up for the process and never shut down: libFuzzer ends it with exit(),
    // when the framework's statics may already be gone. The rig goes first.
    juce::initialiseJuce_GUI();
    // The engine's arena is memory the leak checker does not scan: from the heap, what it holds
    // is seen.
    cRtMemory::setHeapOnly(true);
    g_rig = std::make_unique<Rig>();
    std::atexit([] { g_rig.reset(); });
    Rig& rig = *g_rig;
    fuzz::require(rig.install.writeStandardInstallation());
    rig.processor = std::make_unique<AudioPluginAudioProcessor>();
    rig.processor->prepareToPlay(kRate, kBlock);
    rig.processor->getStateInformation(rig.goodState);
    fuzz::require(play(rig, noteOn(), 8) > 0.0f);
    play(rig, allNotesOff(), 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Rig& rig = *g_rig;
    rig.processor->setStateInformation(data, static_cast<int>(size));
    q8m_test::runMessagesFor(std::chrono::milliseconds(0));
    play(rig, noteOn(), 4);
    play(rig, allNotesOff(), 2);

    // A state saved now reads back, and the good state brings the sound back.
    juce::MemoryBlock saved;
    rig.processor->getStateInformation(saved);
    fuzz::require(AudioPluginAudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize())) !=
                  nullptr);
    rig.processor->setStateInformation(rig.goodState.getData(), static_cast<int>(rig.goodState.getSize()));
    q8m_test::runMessagesFor(std::chrono::milliseconds(0));
    fuzz::require(play(rig, noteOn(), 8) > 0.0f);
    play(rig, allNotesOff(), 2);
    return 0;
}
