#include "cEfxType.h"
#include "support/EfxSlotRig.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// One effect slot running the type with its table defaults on noise, one 64-frame block per iteration.
void effectTypeBlock(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    setEngineSampleRate(48000.0f);
    EfxSlotRig rig(type);
    rig.applyDefaults(type);
    state.SetLabel(rig.slot().getName().c_str());

    float inL[kDspBlockSize];
    float inR[kDspBlockSize];
    float outL[kDspBlockSize];
    float outR[kDspBlockSize];
    std::uint32_t seed = 1;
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
}
} // namespace

BENCHMARK(effectTypeBlock)->DenseRange(0, cEfxType::kTypeCount - 1)->ArgName("type");
