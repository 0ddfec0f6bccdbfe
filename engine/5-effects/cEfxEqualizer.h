#pragma once

#include "cDspBiquadFilter.h"
#include "cEfx.h"

// Effect type 2: four-band stereo equaliser (low shelf, two peaking mids, high shelf), the
// same settings on both channels. Frequencies and Q values are steps into fixed tables,
// gains whole dB. Each change redesigns the band's left filter and copies it to the right
// one, so both channels glide to the new response together. Audio thread.
class cEfxEqualizer : public cEfx
{
public:
    enum Parameter
    {
        kLowFrequency = 0,
        kLowGain = 1,
        kHighFrequency = 2,
        kHighGain = 3,
        kMid1Frequency = 4,
        kMid1Gain = 5,
        kMid1Q = 6,
        kMid2Frequency = 7,
        kMid2Gain = 8,
        kMid2Q = 9
    };

    // The bands in processing order.
    enum Band
    {
        kLow = 0,
        kMid1 = 1,
        kMid2 = 2,
        kHigh = 3,
        kBandCount = 4
    };

    // The shelves always use this Q.
    static constexpr float kShelfQ = 0.707f;

    cEfxEqualizer();
    ~cEfxEqualizer() override = default;

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

    // side 0 left, 1 right.
    const cDspBiquadFilter& getFilter(int side, Band band) const { return m_filters[side][band]; }
    float getFrequency(Band band) const { return m_settings[band].frequency; }
    float getGain(Band band) const { return m_settings[band].gainDb; }
    float getQ(Band band) const { return m_settings[band].q; }

private:
    struct Settings
    {
        float frequency = 0.0f;
        float gainDb = 0.0f;
        float q = kShelfQ;
    };

    // Designs the band's left filter from its settings and copies it to the right one.
    void designBand(Band band);
    void setFrequency(Band band, int value, const char* format);
    void setGain(Band band, int value, const char* format);
    void setQ(Band band, int value, const char* format);

    cDspBiquadFilter m_filters[2][kBandCount];
    Settings m_settings[kBandCount];
};
