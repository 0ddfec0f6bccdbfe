// Render cost of one sample voice per 64-frame block, for each reader, reported as the
// number of such voices one core renders in real time at 48 kHz ("voices_per_core"). The
// context printed before the figures names the CPU ("cpu"), each figure's label the registers
// the voice's reader uses.

#include "BenchMachine.h"
#include "cDspVoice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr float kEngineRate = 48000.0f;
constexpr std::uint32_t kInfinite = cDspVoiceEnvBase::kInfinite;
constexpr int kSamplePoints = 48000;

const std::vector<std::int16_t>& benchSample()
{
    static const std::vector<std::int16_t> words = [] {
        std::vector<std::int16_t> w(kSamplePoints);
        for (int i = 0; i < kSamplePoints; ++i)
            w[static_cast<std::size_t>(i)] =
                static_cast<std::int16_t>(12000.0 * std::sin(2.0 * kPi * 440.0 * i / kEngineRate) +
                                          4000.0 * std::sin(2.0 * kPi * 1370.0 * i / kEngineRate));
        return w;
    }();
    return words;
}

// A looping note held at its sustain, low-pass filtered, read at a non-integer pitch.
// With modulation, LFOs move pitch and cutoff, so the filter is redesigned every block.
void setUpVoice(cDspVoice& voice, cDspMixerBuffer& mixer, bool thirdLine, bool modulated)
{
    cDspBusLine bus;
    bus.setLine(0, 0);
    bus.setLine(1, 1);
    if (thirdLine)
        bus.setLine(2, 2);
    voice.setBusLine(bus);
    voice.setMixerBuffer(&mixer);

    cDspVoiceWg& wg = voice.getGenerator();
    const std::vector<std::int16_t>& words = benchSample();
    wg.getSample().setData(words.data(), nullptr, static_cast<std::uint32_t>(words.size()), 0);
    wg.getSample().setPoints(0, kSamplePoints, 1000, kSamplePoints - 1000);
    wg.getSample().setLoop(true, false);
    wg.setGain(0.5f);
    wg.setNoteOnGain(0.5f);
    wg.setPitchRatio(1.2345);
    wg.setFilter(cDspVoiceBiquad::kLowPass, 9000.0f, 2.0f, 0.0f);

    cDspVoiceEnvADSR& amp = wg.getAmpEnvelope();
    amp.getAttackStage().setLength(10);
    amp.getDecayStage().setSteps(0);
    amp.getDecayStage().setTarget(0.7f);
    amp.getSustainStage().setLength(kInfinite);
    cDspVoiceModEnvADSR& mod = wg.getModEnvelope();
    mod.getSustainStage().setLength(kInfinite);
    wg.getPortEnvelope().getRestStage().setLength(kInfinite);

    if (modulated)
    {
        wg.getModLfo().setShape(cDspVoiceLfo::kSine);
        wg.getModLfo().setFrequency(5.0f);
        wg.getVibLfo().setShape(cDspVoiceLfo::kTriangle);
        wg.getVibLfo().setFrequency(6.0f);
        wg.setModLfoToFilterCutoff(1200.0f);
        wg.setVibLfoToPitch(30.0f);
    }

    voice.reset();
    voice.start(0);
}

void renderVoice(benchmark::State& state, bool thirdLine, bool modulated)
{
    setEngineSampleRate(kEngineRate);
    auto mixer = std::make_unique<cDspMixerBuffer>();
    auto voice = std::make_unique<cDspVoice>();
    setUpVoice(*voice, *mixer, thirdLine, modulated);
    const int lines = thirdLine ? 3 : 2;

    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(voice->process(0));
        // Read back, as the effect hosts do, so every block starts empty.
        for (int line = 0; line < lines; ++line)
            benchmark::DoNotOptimize(mixer->getThreadBlock(line, 0, 0)->takeRead());
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Audio seconds rendered per second of rendering: how many such voices keep up in real time.
    const double blockSeconds = kDspBlockSize / static_cast<double>(kEngineRate);
    state.counters["voices_per_core"] = static_cast<double>(state.iterations()) * blockSeconds / elapsed;
    // The 8-tap reader and the filter lanes take the registers the CPU has; the 4-point reader 128-bit ones.
    const bool wide = !thirdLine && cDspVoiceBiquadLanes::isWide(cDspVoiceBiquadLanes::Registers::kWidest);
    state.SetLabel(wide ? "256-bit registers" : "128-bit registers");
}

// Added before the benchmarks run, so that their context names the machine.
const bool kMachineNamed = [] {
    benchmark::AddCustomContext("cpu", benchMachine());
    return true;
}();

void BM_VoiceSinc8(benchmark::State& state)
{
    renderVoice(state, false, false);
}
void BM_VoiceCubic4(benchmark::State& state)
{
    renderVoice(state, true, false);
}
void BM_VoiceSinc8Modulated(benchmark::State& state)
{
    renderVoice(state, false, true);
}
void BM_VoiceCubic4Modulated(benchmark::State& state)
{
    renderVoice(state, true, true);
}
} // namespace

BENCHMARK(BM_VoiceSinc8);
BENCHMARK(BM_VoiceCubic4);
BENCHMARK(BM_VoiceSinc8Modulated);
BENCHMARK(BM_VoiceCubic4Modulated);
