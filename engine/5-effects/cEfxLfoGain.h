#pragma once

#include "cDspLfo.h"
#include "cEfx.h"

#include <cstdint>

// Base of the types whose gain an LFO and a depth ramp drive: tremolo, tremolo-pan, ring
// modulator and tremulant. Holds the LFO and the ramp and their shared reset. Audio thread.
class cEfxLfoGain : public cEfx
{
public:
    // LFO back to its start, depth back to the ramp's start value (it glides in again).
    void reset() override;
    void close() override {}

protected:
    // What init gives the LFO and the depth ramp.
    struct Start
    {
        int shape;
        float hz;
        std::uint32_t polarity;
        float phase; // radians
        float rampSeconds;
        float depthTarget;
    };

    explicit cEfxLfoGain(const char* name);

    void initLfoGain(const Start& start);
    // v × 0.05 Hz on the LFO, with the "EFX_PRM_SPEED" line; returns the rate.
    float setSpeed(int v);
    // Depth target v × 0.01, with the line of the given log name ("INTENSITY", "TREMOLO").
    void setIntensity(int v, const char* logName);

    cDspLfo m_lfo;
    cDspFade m_depth;
};

// Effect type 12: both channels dip together, the gain swinging between 1 and 1 - depth.
// Parameters: 0 speed (v × 0.05 Hz), 1 intensity (depth v %).
class cEfxTremolo : public cEfxLfoGain
{
public:
    enum Parameter
    {
        kSpeed = 0,
        kIntensity = 1
    };

    cEfxTremolo();

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;
};

// Effect type 13: a tremolo with one LFO per channel, the right one behind by the phase, so the
// sound moves between the channels. Parameters: 0 speed, 1 intensity, 2 right LFO phase (v × 10°).
class cEfxTremoloPan : public cEfxLfoGain
{
public:
    enum Parameter
    {
        kSpeed = 0,
        kIntensity = 1,
        kPhase = 2
    };

    cEfxTremoloPan();

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

private:
    cDspLfo m_rightLfo;
};
