// processBlock at 48 kHz in 512-frame host blocks, idle and with a chord of a real General MIDI
// bank, as a fraction of the real time the blocks stand for.

#include "plugin/PluginProcessor.h"
#include "TestDataFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr double kBlockSeconds = kBlockSize / kSampleRate;
const juce::File kBank("/usr/share/sounds/sf2/TimGM6mb.sf2");
constexpr int kElectricPianoProgram = 4;
constexpr int kChordNotes = 16;
// The chord is struck again every two seconds, before its voices have died away.
constexpr int kRestrikeBlocks = static_cast<int>(2.0 / kBlockSeconds);

// A processor on an installation of the General MIDI bank, prepared and past its first block.
class Rig
{
public:
    Rig()
    {
        m_install.linkBank("TimGM6mb.sf2", kBank);
        m_install.writeSoundList({ { "Electric Piano 1", 1, kElectricPianoProgram, 0, 0 } });
        m_processor = std::make_unique<AudioPluginAudioProcessor>();
        m_processor->prepareToPlay(kSampleRate, kBlockSize);
        juce::MidiBuffer none;
        run(none);
    }

    void run(juce::MidiBuffer& midi)
    {
        m_processor->processBlock(m_buffer, midi);
        benchmark::DoNotOptimize(m_buffer.getReadPointer(0)[0]);
        benchmark::ClobberMemory();
    }

    AudioPluginAudioProcessor& processor() { return *m_processor; }

private:
    juce::ScopedJuceInitialiser_GUI m_juce;
    q8m_test::TestDataFolder m_install;
    std::unique_ptr<AudioPluginAudioProcessor> m_processor;
    juce::AudioBuffer<float> m_buffer { 2, kBlockSize };
};

// Sixteen keys from C2 up in thirds and fourths, struck at once.
juce::MidiBuffer chord()
{
    juce::MidiBuffer midi;
    int key = 36;
    for (int i = 0; i < kChordNotes; ++i)
    {
        midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)), 0);
        key += i % 2 == 0 ? 3 : 4;
    }
    return midi;
}

void reportRealTime(benchmark::State& state)
{
    // Elapsed time over the real time the blocks stand for.
    state.counters["realtime_fraction"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlockSeconds,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Parameter comparison, the engine's empty blocks and the master reverb.
void BM_ProcessBlockIdle(benchmark::State& state)
{
    if (!kBank.existsAsFile())
        return state.SkipWithError("TimGM6mb.sf2 is not installed");
    Rig rig;
    juce::MidiBuffer none;
    for (auto _ : state)
        rig.run(none);
    reportRealTime(state);
}
BENCHMARK(BM_ProcessBlockIdle);

void BM_ProcessBlockChord16(benchmark::State& state)
{
    if (!kBank.existsAsFile())
        return state.SkipWithError("TimGM6mb.sf2 is not installed");
    Rig rig;
    const juce::MidiBuffer strike = chord();
    juce::MidiBuffer midi;
    int block = 0;
    for (auto _ : state)
    {
        if (block++ % kRestrikeBlocks == 0)
            midi = strike;
        rig.run(midi);
    }
    reportRealTime(state);
    state.counters["voices"] = rig.processor().getNumVoicesInUse();
}
BENCHMARK(BM_ProcessBlockChord16);
} // namespace
