// Engine cost of one 64-frame block with 32, 128 and 320 sounding voices of Debian's
// TimGM6mb bank, loaded by the synth itself, measured against the real-time budget.
//
// - Thru: the channel's voices started straight into a thru host (voices, mix, master reverb).
// - Midi: note-ons through the synth's channels and the standard model with its own effect
//   host, as the processor plays the engine.
//
// Counters: "voices" sounding while measured, "blocks_per_s", and "rt_load", the share of the
// real-time budget one block takes (1.0 = 64 frames at 48 kHz, 1.333 ms).

#include "cDspEffectEfx.h"
#include "cPluginBase.h"
#include "cXZoneIterator.h"
#include "cAudioProcessorThread.h"
#include "cDspBase.h"
#include "cMidiEvent.h"
#include "cSynth.h"
#include "cSynthChannel.h"
#include "cSynthVoice.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr const char* kBankPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr float kEngineRate = 48000.0f;
constexpr double kBlocksPerSecond = kEngineRate / kDspBlockSize; // the real-time budget
// Church Organ: looped samples that sustain while the keys are held.
constexpr int kProgram = 19;
constexpr int kVelocity = 100;
constexpr int kFirstKey = 24;
constexpr int kKeyCount = 72;
constexpr int kWarmUpBlocks = 16;
constexpr int kMainComponent = 0;

// A synth and its renderer, built and torn down in the processor's order, with the bank loaded
// by a text command and every channel on kProgram.
class BenchEngine
{
public:
    BenchEngine()
    {
        setEngineSampleRate(kEngineRate);
        m_renderer.setMasterParticipates(true);
        m_renderer.startWorkers();
        m_synth.setAudioProcessor(&m_renderer);
        m_synth.onUserVar0(cMidiEventUserVar0((std::string("LOAD ") + kBankPath).c_str()));
        for (int channel = 0; channel < cSynth::kChannelCount; ++channel)
            m_synth.onProgramChange(cMidiEventProgramChange(channel, kProgram));
    }

    ~BenchEngine()
    {
        m_synth.detachChannels();
        m_synth.clearAudioProcessor(&m_renderer);
        m_renderer.stop();
    }

    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;

    bool isLoaded() { return !m_synth.getFontList()->empty() && m_synth.getChannel(0)->getPreset() != nullptr; }

    void render(int blocks = 1)
    {
        float* outputs[] = { m_left, m_right };
        for (int b = 0; b < blocks; ++b)
            m_renderer.process(outputs, kDspBlockSize);
        benchmark::DoNotOptimize(m_left[0]);
    }

    // Voices of channel 0's preset, started key after key straight into a thru host.
    void startIntoThru(int voices)
    {
        cDspEffect* thru = createDspEffect(kDspEffectThru);
        if (m_renderer.addEffect(thru) != 0)
        {
            delete thru;
            return;
        }
        cSynthChannel& channel = *m_synth.getChannel(0);
        for (int started = 0, n = 0; started < voices; ++n)
        {
            const int key = kFirstKey + n % kKeyCount;
            cXZoneIterator zone(channel.getPreset(), key, kVelocity, kMainComponent);
            for (zone.begin(); !zone.isEnd() && started < voices; zone.next(), ++started)
            {
                cSynthVoice* voice = channel.allocateVoice();
                voice->setBusLine(thru->getSourceBus(0));
                voice->noteOn(key, kVelocity, zone);
            }
        }
        m_renderer.commit();
    }

    // Note-ons spread over the channels until at least that many voices sound.
    void playNotes(int voices)
    {
        for (int n = 0; m_renderer.getPolyphonyJobCount() < voices && n < cSynth::kChannelCount * kKeyCount; ++n)
        {
            m_synth.onNoteOn(cMidiEventNoteOn(n / kKeyCount, kFirstKey + n % kKeyCount, kVelocity));
            render();
        }
    }

    int soundingVoices() const { return m_renderer.getPolyphonyJobCount(); }

private:
    cSynth m_synth;
    cAudioProcessorThread m_renderer;
    float m_left[kDspBlockSize] = {};
    float m_right[kDspBlockSize] = {};
};

void reportBudget(benchmark::State& state, const BenchEngine& engine)
{
    const double blocks = static_cast<double>(state.iterations());
    state.counters["voices"] = engine.soundingVoices();
    state.counters["blocks_per_s"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate);
    state.counters["rt_load"] =
        benchmark::Counter(blocks / kBlocksPerSecond, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Start>
void renderWithVoices(benchmark::State& state, Start start)
{
    if (!std::filesystem::exists(kBankPath))
    {
        state.SkipWithError("TimGM6mb.sf2 is not installed");
        return;
    }
    auto engine = std::make_unique<BenchEngine>();
    if (!engine->isLoaded())
    {
        state.SkipWithError("the synth did not load TimGM6mb.sf2");
        return;
    }
    start(*engine, static_cast<int>(state.range(0)));
    engine->render(kWarmUpBlocks);

    for (auto _ : state)
        engine->render();
    reportBudget(state, *engine);
}

void BM_SynthVoicesThru(benchmark::State& state)
{
    renderWithVoices(state, [](BenchEngine& engine, int voices) { engine.startIntoThru(voices); });
}

void BM_SynthVoicesMidi(benchmark::State& state)
{
    renderWithVoices(state, [](BenchEngine& engine, int voices) { engine.playNotes(voices); });
}
} // namespace

BENCHMARK(BM_SynthVoicesThru)->Arg(32)->Arg(128)->Arg(320)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SynthVoicesMidi)->Arg(32)->Arg(128)->Arg(320)->Unit(benchmark::kMicrosecond);
