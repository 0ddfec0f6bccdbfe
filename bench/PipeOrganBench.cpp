// Engine cost of one 64-frame block of the pipe organ with every stop drawn: the seven
// registers of its Upper, Lower and Pedal divisions on, the coupler on, ten keys held on the
// Upper manual, four on the Lower and two on the Pedal, on a bank of looped sines written by
// the test bank writer (one stop preset per register and manual).
//
// Counters: "voices" sounding while measured, "blocks_per_s", and "rt_load", the share of the
// real-time budget one block takes (1.0 = 64 frames at 48 kHz, 1.333 ms).

#include "support/TestBank.h"
#include "cAudioProcessorThread.h"
#include "cDspBase.h"
#include "cMidiEvent.h"
#include "cPluginInterface.h"
#include "cPluginType.h"
#include "cSynth.h"
#include "cSynthChannel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
constexpr float kEngineRate = 48000.0f;
constexpr double kBlocksPerSecond = kEngineRate / kDspBlockSize;
// Organ 1: programs 3, 4, 5 are its manuals, played on channels 0, 1, 2.
constexpr int kFirstProgram = 3;
constexpr int kManuals = 3;
constexpr int kRegisters = 7;
constexpr int kStopTag = 20;
constexpr int kFirstRegisterIds[kManuals] = { 0, 14, 23 };
constexpr int kCouplerId = 8;
constexpr int kFullStep = 8;
constexpr int kUpperKeys[] = { 48, 52, 55, 60, 64, 67, 72, 76, 79, 84 };
constexpr int kLowerKeys[] = { 41, 45, 50, 53 };
constexpr int kPedalKeys[] = { 29, 36 };
constexpr int kWarmUpBlocks = 16;

class PipeOrganEngine
{
public:
    PipeOrganEngine()
    {
        setEngineSampleRate(kEngineRate);
        cCurTime::setManual(true);
        for (int m = 0; m < kManuals; ++m)
        {
            for (int r = 0; r < kRegisters; ++r)
            {
                const std::string name = "M" + std::to_string(m) + "R" + std::to_string(r);
                const int sample = m_bank.addSine(name, 50 + 7 * r + m);
                TestBank::Preset& stop = m_bank.addPreset(name, kFirstProgram + m, r * 4);
                if (r == 0)
                    stop.pluginType(kPluginTypePipeOrgan);
                stop.addZone(sample).tag(kStopTag);
            }
        }
        m_font = m_bank.load();
        m_renderer.setMasterParticipates(true);
        m_renderer.startWorkers();
        m_synth.setAudioProcessor(&m_renderer);
        m_synth.addFont(m_font.get());
        for (int m = 0; m < kManuals; ++m)
            m_synth.onProgramChange(cMidiEventProgramChange(m, kFirstProgram + m));
    }

    ~PipeOrganEngine()
    {
        m_synth.detachChannels();
        m_synth.clearFontList();
        render();
        m_synth.clearAudioProcessor(&m_renderer);
        m_renderer.stop();
        cCurTime::setManual(false);
    }

    PipeOrganEngine(const PipeOrganEngine&) = delete;
    PipeOrganEngine& operator=(const PipeOrganEngine&) = delete;

    void drawAllStopsAndPlay()
    {
        cPluginInterface* upper = manual(0);
        for (int m = 0; m < kManuals; ++m)
        {
            for (int r = 0; r < kRegisters; ++r)
                upper->parameterChange(kFirstRegisterIds[m] + r, kFullStep);
        }
        upper->parameterChange(kCouplerId, kFullStep);
        play(0, kUpperKeys);
        play(1, kLowerKeys);
        play(2, kPedalKeys);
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
    cPluginInterface* manual(int channel) const
    {
        const cPluginPipe& pipe = m_synth.getChannel(channel)->getPipe();
        return pipe.getPlugin(pipe.getCount() - 1);
    }

    template <std::size_t N>
    void play(int channel, const int (&keys)[N])
    {
        for (int key : keys)
            m_synth.onNoteOn(cMidiEventNoteOn(channel, key, 100));
    }

    TestBank m_bank;
    std::unique_ptr<cXfont> m_font;
    cSynth m_synth;
    cAudioProcessorThread m_renderer;
    float m_left[kDspBlockSize] = {};
    float m_right[kDspBlockSize] = {};
};

void BM_PipeOrganAllStops(benchmark::State& state)
{
    PipeOrganEngine engine;
    engine.drawAllStopsAndPlay();
    engine.render(kWarmUpBlocks);
    for (auto _ : state)
        engine.render();
    const double blocks = static_cast<double>(state.iterations());
    state.counters["voices"] = engine.soundingVoices();
    state.counters["blocks_per_s"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate);
    state.counters["rt_load"] =
        benchmark::Counter(blocks / kBlocksPerSecond, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_PipeOrganAllStops)->Unit(benchmark::kMicrosecond);
