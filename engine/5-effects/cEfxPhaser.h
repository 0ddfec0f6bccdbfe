#pragma once

#include "cDspLfo.h"
#include "cDspPhaserStage.h"
#include "cEfx.h"

#include <cstdint>

// Effect type 6: per channel six first-order all-pass stages whose corner an LFO sweeps between
// 440 Hz and 1600 Hz, with feedback from the chain's end to its input, mixed with the dry
// signal. Parameters: 0 rate (v × 0.05 Hz), 1 intensity (mix v / 200), 2 feedback (v × 0.02),
// 3 right LFO phase (v × 10 degrees). Audio thread.
class cEfxPhaser : public cEfx
{
public:
    static constexpr int kStages = 6;

    enum Parameter
    {
        kRate = 0,
        kIntensity = 1,
        kFeedback = 2,
        kPhase = 3
    };

    cEfxPhaser();

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

private:
    struct Channel
    {
        cDspPhaserStage stages[kStages];
        cDspLfo lfo;
        float last = 0.0f; // the chain's previous output, the feedback source

        // One sample with feedback gain g and mix w.
        float process(float in, float g, float w);
    };

    std::int32_t m_range = 1;
    Channel m_left;
    Channel m_right;
    cDspFade m_depth;
    cDspFade m_feedback;
};
