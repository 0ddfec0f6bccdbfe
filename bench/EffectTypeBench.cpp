#include "cEfxType.h"
#include "support/EfxSlotRig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace
{
// Real time allowed for one block at 48 kHz.
constexpr double kBlockSeconds = kDspBlockSize / 48000.0;

// One effect slot running the type with its table defaults on noise, one 64-frame block per iteration.
void effectTypeBlock(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    setEngineSampleRate(48000.0f);
    EfxSlotRig rig(type);
    rig.applyDefaults(type);

    float inL[kDspBlockSize];
    float inR[kDspBlockSize];
    float outL[kDspBlockSize];
    float outR[kDspBlockSize];
    std::uint32_t seed = 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (int i = 0; i < kDspBlockSize; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            inL[i] = static_cast<float>(static_cast<std::int32_t>(seed)) * (0.5f / 2147483648.0f);
            inR[i] = -inL[i];
        }
        rig.renderBlock(inL, inR, outL, outR);
        benchmark::DoNotOptimize(outL[0]);
        benchmark::DoNotOptimize(outR[0]);
    }
    // Time per block over the time the block lasts at 48 kHz.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double share = seconds / (static_cast<double>(state.iterations()) * kBlockSeconds);
    char label[96];
    std::snprintf(label, sizeof(label), "%s, %.3f%% of the block's real time", rig.slot().getName().c_str(),
                  100.0 * share);
    state.SetLabel(label);
}
} // namespace

BENCHMARK(effectTypeBlock)->DenseRange(0, cEfxType::kTypeCount - 1)->ArgName("type");
