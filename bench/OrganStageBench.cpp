// Cost of the organ stages per 64-frame block at 48 kHz: each rotary-speaker model running
// fast with the rotary on, and the scanner in its deepest chorus mode. "per_core" is the
// number of such stages one core runs in real time.

#include "cDspRotarySpeaker3.h"
#include "cDspRotarySpeaker4.h"
#include "cDspScanner.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr float kRate = 48000.0f;
constexpr int kBlock = 64;

struct Tone
{
    float samples[kBlock];
    Tone()
    {
        for (int i = 0; i < kBlock; ++i)
            samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.3f);
    }
};

void report(benchmark::State& state)
{
    const double blockSeconds = kBlock / static_cast<double>(kRate);
    state.counters["per_core"] = benchmark::Counter(blockSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

template <typename tSpeaker>
void runSpeaker(benchmark::State& state)
{
    setEngineSampleRate(kRate);
    std::unique_ptr<tSpeaker> speaker(new tSpeaker());
    speaker->setRotaryOn(1);
    speaker->setFast(1);
    speaker->reset();
    const Tone tone;
    float left[kBlock];
    float right[kBlock];
    for (auto _ : state)
    {
        speaker->updateBlock();
        for (int i = 0; i < kBlock; ++i)
            speaker->process(&tone.samples[i], &left[i], &right[i]);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
    report(state);
}

void BM_RotarySpeaker3Block(benchmark::State& state)
{
    runSpeaker<cDspRotarySpeaker3>(state);
}

void BM_RotarySpeaker4Block(benchmark::State& state)
{
    runSpeaker<cDspRotarySpeaker4>(state);
}

void BM_ScannerBlock(benchmark::State& state)
{
    setEngineSampleRate(kRate);
    std::unique_ptr<cDspScanner> scanner(new cDspScanner());
    scanner->setMode(5);
    scanner->reset();
    const Tone tone;
    float out[kBlock];
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
            scanner->process(&tone.samples[i], &out[i]);
        benchmark::DoNotOptimize(out);
    }
    report(state);
}
} // namespace

BENCHMARK(BM_RotarySpeaker3Block);
BENCHMARK(BM_RotarySpeaker4Block);
BENCHMARK(BM_ScannerBlock);
