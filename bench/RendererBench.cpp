#include "cAudioProcessorThread.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace
{
// Real time allowed for one block at 48 kHz.
constexpr double kBlockSeconds = kDspBlockSize / 48000.0;

// An effect unit that only feeds the master reverb: white noise into the send line every block.
class NoiseSend : public cDspEffect
{
public:
    NoiseSend() { setName("NoiseSend"); }

    void allocateLines(const cDspBusLine& bus) override
    {
        // Reads the auxiliary lines nobody writes; its work is the send.
        setInputBus(bus);
    }
    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override
    {
        for (int place = 0; place < 2; ++place)
            inputs[place]->takeRead();
        float* send = outputs[2]->beginWrite();
        for (int i = 0; i < kDspBlockSize; ++i)
        {
            m_seed = m_seed * 1664525u + 1013904223u;
            send[i] += static_cast<float>(static_cast<std::int32_t>(m_seed)) * (0.5f / 2147483648.0f);
        }
    }
    void reset() override {}
    void setParameter(int, int) override {}

private:
    std::uint32_t m_seed = 1;
};

std::unique_ptr<cAudioProcessorThread> makeEngine()
{
    setEngineSampleRate(48000.0f);
    auto engine = std::make_unique<cAudioProcessorThread>();
    engine->setMasterParticipates(true);
    engine->startWorkers();
    return engine;
}

void renderBlocks(benchmark::State& state, cAudioProcessorThread& engine)
{
    float left[kDspBlockSize];
    float right[kDspBlockSize];
    float* outputs[2] = { left, right };
    for (auto _ : state)
    {
        engine.process(outputs);
        benchmark::DoNotOptimize(left[0]);
        benchmark::DoNotOptimize(right[0]);
        benchmark::ClobberMemory();
    }
    state.counters["seconds_per_block"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Elapsed time over the real time the blocks stand for.
    state.counters["budget_fraction"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlockSeconds,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// No voice and no unit: the drain, the lists, the mix and the gain ramp, with the reverb on silence.
void BM_RendererEmptyBlock(benchmark::State& state)
{
    auto engine = makeEngine();
    renderBlocks(state, *engine);
}
BENCHMARK(BM_RendererEmptyBlock);

// The master reverb working on a signal sent into it every block.
void BM_RendererBlockWithMasterReverb(benchmark::State& state)
{
    auto engine = makeEngine();
    engine->addEffect(new NoiseSend());
    engine->commit();
    float left[kDspBlockSize];
    float right[kDspBlockSize];
    float* outputs[2] = { left, right };
    // Let the reverb's tail build up before measuring.
    for (int i = 0; i < 2000; ++i)
        engine->process(outputs);
    renderBlocks(state, *engine);
}
BENCHMARK(BM_RendererBlockWithMasterReverb);
} // namespace
