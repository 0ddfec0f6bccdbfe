#pragma once

// A synth and its renderer on a bank written by the test bank writer, built and torn down in
// the processor's order, and the measurement the model benchmarks share: warm-up, one block
// per iteration, then "voices", "blocks_per_s" and "rt_load" (the share of the real-time
// budget one block takes, 1.0 = 64 frames at 48 kHz).

#include "support/TestBank.h"
#include "cAudioProcessorThread.h"
#include "cDspBase.h"
#include "cLog.h"
#include "cMidiEvent.h"
#include "cSynth.h"

#include <benchmark/benchmark.h>

#include <memory>

class BankBenchEngine
{
public:
    static constexpr float kEngineRate = 48000.0f;

    BankBenchEngine()
    {
        setEngineSampleRate(kEngineRate);
        cCurTime::setManual(true);
    }

    ~BankBenchEngine()
    {
        if (m_started)
        {
            m_synth.detachChannels();
            m_synth.clearFontList();
            render();
            m_synth.clearAudioProcessor(&m_renderer);
            m_renderer.stop();
        }
        cCurTime::setManual(false);
    }

    BankBenchEngine(const BankBenchEngine&) = delete;
    BankBenchEngine& operator=(const BankBenchEngine&) = delete;

    TestBank& bank() { return m_bank; }
    cSynth& synth() { return m_synth; }

    // Loads the bank written so far and starts the renderer.
    void start()
    {
        m_font = m_bank.load();
        m_renderer.setMasterParticipates(true);
        m_renderer.startWorkers();
        m_synth.setAudioProcessor(&m_renderer);
        m_synth.addFont(m_font.get());
        m_started = true;
    }

    void render(int blocks = 1)
    {
        float* outputs[] = { m_left, m_right };
        for (int b = 0; b < blocks; ++b)
            m_renderer.process(outputs, kDspBlockSize);
        benchmark::DoNotOptimize(m_left[0]);
    }

    // Warms up, renders one block per iteration and reports the counters.
    void measure(benchmark::State& state)
    {
        constexpr int kWarmUpBlocks = 16;
        constexpr double kBlocksPerSecond = kEngineRate / kDspBlockSize;
        render(kWarmUpBlocks);
        for (auto _ : state)
            render();
        const double blocks = static_cast<double>(state.iterations());
        state.counters["voices"] = m_renderer.getPolyphonyJobCount();
        state.counters["blocks_per_s"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate);
        state.counters["rt_load"] =
            benchmark::Counter(blocks / kBlocksPerSecond, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

private:
    TestBank m_bank;
    std::unique_ptr<cXfont> m_font;
    cSynth m_synth;
    cAudioProcessorThread m_renderer;
    float m_left[kDspBlockSize] = {};
    float m_right[kDspBlockSize] = {};
    bool m_started = false;
};
