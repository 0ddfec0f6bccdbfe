#pragma once

#include "cEfx.h"
#include "cEfxModDelayPair.h"

// Effect types 3, 4 and 5: one LFO-modulated delay line per channel. The three differ only in
// their start settings, their depth scale and how many of the shared parameters they take:
// 0 rate (v × 0.05 Hz), 1 intensity (depth), and for flanger and chorus 2 feedback (v × 0.02),
// 3 balance (equal-power dry/wet), 4 pre-delay (v ms), 5 right LFO phase (v × 10 degrees).
// Audio thread.
class cEfxModDelay : public cEfx
{
public:
    enum Parameter
    {
        kRate = 0,
        kIntensity = 1,
        kFeedback = 2,
        kBalance = 3,
        kPreDelay = 4,
        kPhase = 5
    };

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

protected:
    // type: the number whose parameter table applies; depthPerUnit: seconds of depth at intensity 100.
    cEfxModDelay(int type, double depthPerUnit, const cEfxModDelayPair::Start& start, const char* name);

private:
    int m_type;
    double m_depthPerUnit;
    cEfxModDelayPair::Start m_start;
    cEfxModDelayPair m_lines;
};

// Type 3, pitch vibrato: the delayed signal only, up to 10 ms of depth.
class cEfxVibrato : public cEfxModDelay
{
public:
    cEfxVibrato();
    static const cEfxPrm* getPrm(int index);
};

// Type 4: a short modulated delay with feedback, mixed with the dry signal, up to 20 ms of depth.
class cEfxFlanger : public cEfxModDelay
{
public:
    cEfxFlanger();
    static const cEfxPrm* getPrm(int index);
};

// Type 5: a longer modulated delay without feedback, the right LFO half a cycle behind the left.
class cEfxChorus : public cEfxModDelay
{
public:
    cEfxChorus();
    static const cEfxPrm* getPrm(int index);
};
