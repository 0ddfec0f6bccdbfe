// Engine cost of one 64-frame block while a 16-note chord is held with the damper down, for
// the piano (main tone, hammer noise and sympathetic resonance) and, beside it, the electric
// piano (main tone), both on a bank of looped sines written by the test bank writer.
//
// Counters: "voices" sounding while measured, "blocks_per_s", and "rt_load", the share of the
// real-time budget one block takes (1.0 = 64 frames at 48 kHz, 1.333 ms).

#include "support/TestBank.h"
#include "cAudioProcessorThread.h"
#include "cDspBase.h"
#include "cLog.h"
#include "cMidiEvent.h"
#include "cPluginType.h"
#include "cSynth.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr float kEngineRate = 48000.0f;
constexpr double kBlocksPerSecond = kEngineRate / kDspBlockSize;
constexpr int kProgram = 1;
constexpr int kChordKeys[] = { 36, 40, 43, 48, 52, 55, 60, 64, 67, 72, 76, 79, 84, 88, 91, 96 };
constexpr int kWarmUpBlocks = 16;

// A synth and its renderer on one preset of the given model type.
class ModelEngine
{
public:
    explicit ModelEngine(int pluginType)
    {
        setEngineSampleRate(kEngineRate);
        cCurTime::setManual(true);
        const int tone = m_bank.addSine("Tone");
        const int hammer = m_bank.addSine("Hammer", 80);
        const int resonance = m_bank.addSine("Reso", 60);
        TestBank::Preset& preset = m_bank.addPreset("Model", kProgram).pluginType(pluginType);
        preset.addZone(tone).tag(pluginType == kPluginTypePiano ? 1 : 0);
        preset.addZone(hammer).tag(6).oneShot();
        preset.addZone(resonance).tag(12);
        m_font = m_bank.load();
        m_renderer.setMasterParticipates(true);
        m_renderer.startWorkers();
        m_synth.setAudioProcessor(&m_renderer);
        m_synth.addFont(m_font.get());
        m_synth.onProgramChange(cMidiEventProgramChange(0, kProgram));
    }

    ~ModelEngine()
    {
        m_synth.detachChannels();
        m_synth.clearFontList();
        render();
        m_synth.clearAudioProcessor(&m_renderer);
        m_renderer.stop();
        cCurTime::setManual(false);
    }

    ModelEngine(const ModelEngine&) = delete;
    ModelEngine& operator=(const ModelEngine&) = delete;

    void playChordWithPedal()
    {
        m_synth.onControlChange(cMidiEventControlChange(0, 64, 127));
        for (int key : kChordKeys)
            m_synth.onNoteOn(cMidiEventNoteOn(0, key, 100));
    }

    void render(int blocks = 1)
    {
        float* outputs[] = { m_left, m_right };
        for (int b = 0; b < blocks; ++b)
            m_renderer.process(outputs, kDspBlockSize);
        benchmark::DoNotOptimize(m_left[0]);
    }

    int soundingVoices() const { return m_renderer.getPolyphonyJobCount(); }

private:
    TestBank m_bank;
    std::unique_ptr<cXfont> m_font;
    cSynth m_synth;
    cAudioProcessorThread m_renderer;
    float m_left[kDspBlockSize] = {};
    float m_right[kDspBlockSize] = {};
};

void renderHeldChord(benchmark::State& state, int pluginType)
{
    ModelEngine engine(pluginType);
    engine.playChordWithPedal();
    engine.render(kWarmUpBlocks);
    for (auto _ : state)
        engine.render();
    const double blocks = static_cast<double>(state.iterations());
    state.counters["voices"] = engine.soundingVoices();
    state.counters["blocks_per_s"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate);
    state.counters["rt_load"] =
        benchmark::Counter(blocks / kBlocksPerSecond, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PianoChordWithPedalAndResonance(benchmark::State& state)
{
    renderHeldChord(state, kPluginTypePiano);
}

void BM_ElettricPianoChordWithPedal(benchmark::State& state)
{
    renderHeldChord(state, kPluginTypeElettricPiano);
}
} // namespace

BENCHMARK(BM_PianoChordWithPedalAndResonance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ElettricPianoChordWithPedal)->Unit(benchmark::kMicrosecond);
