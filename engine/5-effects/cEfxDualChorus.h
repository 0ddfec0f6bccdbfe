#pragma once

#include "cEfx.h"
#include "cEfxModDelayPair.h"

// Effect types 18 and 19: two stereo choruses of one modulated delay line per channel, with one
// parameter set: per chorus n (indices 0-4 and 5-9) rate, intensity, feedback, pre-delay and
// right LFO phase, then 10 an equal-power balance. The serial chorus runs chorus 2 on the output
// of chorus 1; the multi chorus runs both on the input and adds them. Audio thread.
class cEfxDualChorus : public cEfx
{
public:
    static constexpr int kChorusParameters = 5;

    enum Parameter
    {
        kRate = 0,
        kIntensity = 1,
        kFeedback = 2,
        kPreDelay = 3,
        kPhase = 4,
        kBalance = 10
    };

    void init() override;
    void reset() override;
    void close() override {}
    void setParameter(int index, int value) override;

protected:
    cEfxDualChorus(int type, const char* name);

    // Where the balance's dry and wet gains go differs between the two wirings.
    virtual void applyBalance(float dry, float wet) = 0;

    cEfxModDelayPair m_chorus1;
    cEfxModDelayPair m_chorus2;

private:
    void setChorusParameter(cEfxModDelayPair& chorus, int parameter, int v, const char* suffix);

    int m_type;
};

// Type 18: chorus 2 after chorus 1 in each channel; the balance applies to all four lines.
class cEfxSerialChorus : public cEfxDualChorus
{
public:
    cEfxSerialChorus();
    static const cEfxPrm* getPrm(int index);
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;

protected:
    void applyBalance(float dry, float wet) override;
};

// Type 19: both choruses on the input, added; chorus 2 carries no dry signal, so it is heard once.
class cEfxMultiChorus : public cEfxDualChorus
{
public:
    cEfxMultiChorus();
    static const cEfxPrm* getPrm(int index);
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;

protected:
    void applyBalance(float dry, float wet) override;
};
