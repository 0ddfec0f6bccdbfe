/*
 * Times a trip through the audio message queue on a single thread, pushing, committing and
 * dispatching in turn. Both benchmarks push kSize messages per iteration and drain them before the
 * next, one with a single commit, the other with a commit after every four. The delegate behind
 * the queue does nothing but count, so the figures are mostly queue cost, and its running count
 * becomes the items processed.
 */
#include "cAudioMessageFifo.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace
{
// Counts deliveries and keeps the arguments alive for the optimiser.
class CountingDelegate : public cAudioMessageDelegate
{
public:
    void onAddVoice(cDspVoice* voice) override { touch(voice); }
    void onRemoveVoice(cDspVoice* voice) override { touch(voice); }
    void onReleaseVoice(cDspVoice* voice) override { touch(voice); }
    void onAddEffect(cDspEffect* effect) override { touch(effect); }
    void onDeleteEffect(cDspEffect* effect) override { touch(effect); }
    void onReleaseEffect(cDspEffect* effect) override { touch(effect); }
    void onSetParameter(cDspEffect* effect, int id, int value) override { touch(effect, id + value); }
    void onSetEffectParameter(cDspEffect* effect, int id, int value) override { touch(effect, id + value); }

    std::int64_t m_delivered = 0;

private:
    // The pointer is only kept as a value and never dereferenced, which is what allows the made-up
    // addresses below.
    void touch(const void* object, int sum = 0)
    {
        benchmark::DoNotOptimize(object);
        benchmark::DoNotOptimize(sum);
        ++m_delivered;
    }
};

cDspEffect* fakeEffect(int n)
{
    // Addresses step by 64 bytes: n = 15 gives 0x103C0, well below the first voice address,
    // 0x80000.
    return reinterpret_cast<cDspEffect*>(static_cast<std::uintptr_t>(0x10000 + n * 64));
}

cDspVoice* fakeVoice(int n)
{
    return reinterpret_cast<cDspVoice*>(static_cast<std::uintptr_t>(0x80000 + n * 64));
}

// A full queue: 2048 messages pushed, committed once and dispatched once per iteration.
void BM_QueueFullRingSetParameter(benchmark::State& state)
{
    // Declared before the queue that is given its address, so it is destroyed after it.
    CountingDelegate delegate;
    auto fifo = std::make_unique<cAudioMessageFifo>(&delegate);
    for (auto _ : state)
    {
        for (int i = 0; i < static_cast<int>(cAudioMessageFifo::kSize); ++i)
            fifo->pushSetParameter(fakeEffect(i & 15), i & 511, i);
        benchmark::DoNotOptimize(fifo->commit());
        // Empties the ring, so the next iteration again has room for all kSize messages.
        fifo->dispatch();
    }
    // Counts what reached the delegate over all iterations, not what was pushed.
    state.SetItemsProcessed(delegate.m_delivered);
    state.counters["messages/iteration"] = static_cast<double>(cAudioMessageFifo::kSize);
}
BENCHMARK(BM_QueueFullRingSetParameter);

// The same 2048 messages committed in events of four, as MIDI handling posts them.
void BM_QueueVoiceEventsOfFour(benchmark::State& state)
{
    CountingDelegate delegate;
    auto fifo = std::make_unique<cAudioMessageFifo>(&delegate);
    for (auto _ : state)
    {
        for (int i = 0; i < static_cast<int>(cAudioMessageFifo::kSize); i += 4)
        {
            fifo->pushAddVoice(fakeVoice(i));
            fifo->pushAddVoice(fakeVoice(i + 1));
            fifo->pushReleaseVoice(fakeVoice(i + 2));
            // With i a multiple of four, i & 15 cycles through effects 0, 4, 8 and 12.
            fifo->pushSetParameter(fakeEffect(i & 15), 7, i);
            fifo->commit();
        }
        fifo->dispatch();
    }
    state.SetItemsProcessed(delegate.m_delivered);
    state.counters["messages/iteration"] = static_cast<double>(cAudioMessageFifo::kSize);
}
BENCHMARK(BM_QueueVoiceEventsOfFour);
} // namespace
