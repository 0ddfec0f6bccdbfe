/*
 * Runs each channel through its own chain of swept stages and blends the result with the input.
 * process steps the feedback and mix ramps once per frame and gives both channels the same two
 * values, so left and right differ in their input and LFO phase alone. setParameter moves ramp
 * targets and LFO settings and leaves the audio state as it is.
 */
#include "cEfxPhaser.h"

#include "cEfxModulation.h"
#include "cEfxType.h"

#include <initializer_list>

namespace
{
struct SweepRange
{
    float lowHz;
    float highHz;
};

// Sweep limits by range number (from 1); only range 1 is selected.
constexpr SweepRange kRanges[] = { { 440.0f, 1600.0f }, { 400.0f, 2500.0f }, { 350.0f, 3000.0f },
                                   { 250.0f, 3500.0f }, { 200.0f, 4500.0f }, { 150.0f, 5000.0f } };

constexpr float kRampSeconds = 0.022f;
constexpr float kStartHz = 1.0f;
// Equal parts of input and chain output, the same as intensity 100 (100 / 200).
constexpr float kFullMix = 0.5f;
} // namespace

cEfxPhaser::cEfxPhaser()
{
    setName("STEREO PHASER");
}

const cEfxPrm* cEfxPhaser::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kPhaser, index);
}

void cEfxPhaser::init()
{
    // Range numbers count from 1, so the table index is one less and valid numbers are 1 to 6.
    m_range = 1;
    const SweepRange& range = kRanges[m_range - 1];
    for (int i = 0; i < kStages; ++i)
    {
        m_left.stages[i].setRange(range.lowHz, range.highHz);
        m_right.stages[i].setRange(range.lowHz, range.highHz);
    }
    for (Channel* channel : { &m_left, &m_right })
    {
        channel->lfo.setShape(cDspLfo::kSuperFastSine);
        channel->lfo.setFrequency(kStartHz);
        channel->lfo.setPolarity(cDspLfoBase::kUnipolar);
        channel->lfo.setPhase(0.0f);
    }
    // Must follow the loop, which sets both phases to 0. A quarter cycle between the sides makes
    // the sweep stereo.
    m_right.lfo.setPhase(static_cast<float>(kDspPi / 2.0));
    for (cDspFade* ramp : { &m_depth, &m_feedback })
    {
        ramp->setTime(kRampSeconds);
        ramp->setStartValue(0.0f);
    }
    // A fresh phaser sweeps with the full mix and no feedback until the slot passes in the parameters.
    m_depth.setTarget(kFullMix);
}

void cEfxPhaser::reset()
{
    for (Channel* channel : { &m_left, &m_right })
    {
        for (cDspPhaserStage& stage : channel->stages)
            stage.reset();
        channel->lfo.reset();
        // Without this the first sample after a reset would feed back sound from before it.
        channel->last = 0.0f;
    }
    m_depth.reset();
    m_feedback.reset();
}

float cEfxPhaser::Channel::process(float in, float g, float w)
{
    const float m = lfo.next();
    // The feedback is one sample old because this sample's chain output is not known yet. With in
    // = 1, last = 0.5 and g = 0.4 the chain receives 1.2.
    float x = g * last + in;
    // Every stage sweeps over the same range, so one coefficient serves the chain.
    const float a = stages[0].pole(m);
    for (cDspPhaserStage& stage : stages)
        x = stage.processWithPole(x, a);
    // Stored before the mix, so the feedback does not depend on w.
    last = x;
    return (1.0f - w) * in + w * x;
}

void cEfxPhaser::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float g = m_feedback.step();
        const float w = m_depth.step();
        // Both inputs are read before either output is written, so the outputs may share the input
        // buffers.
        const float left = inL[i];
        const float right = inR[i];
        outL[i] = m_left.process(left, g, w);
        outR[i] = m_right.process(right, g, w);
    }
}

void cEfxPhaser::setParameter(int index, int value)
{
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    switch (index)
    {
    case kRate:
    {
        const float hz = efxLfoRate(v);
        m_left.lfo.setFrequency(hz);
        m_right.lfo.setFrequency(hz);
        logParameter("EFX_PRM_RATE: (%d) %.02f Hz", v, hz);
        break;
    }
    case kIntensity:
        m_depth.setTarget(static_cast<float>(v / 200.0));
        logParameter("EFX_PRM_DEPTH: (%d) %d %%", v, v);
        break;
    case kFeedback:
        m_feedback.setTarget(efxFeedbackGain(v));
        logParameter("EFX_PRM_FEEDBACK: (%d) %d %%", v, 2 * v);
        break;
    case kPhase:
        // The left LFO keeps its phase, so this sets the distance between the sides. v = 9 is 90
        // degrees, the same as after init.
        m_right.lfo.setPhase(efxPhaseRadians(v));
        logParameter("EFX_PRM_PHASE: (%d) %d DEGREE", v, 10 * v);
        break;
    default:
        break;
    }
}
