/*
 * Runs each channel through four filters in series and keeps one set of band settings for both
 * channels. A parameter index picks a row of kParameters, which names the band, the kind of
 * setting and the log line; the matching setter clamps the value, stores it in m_settings and
 * calls designBand. Because a design needs frequency, gain and Q together, a change to one setting
 * reuses the stored other two, so init must fill them first.
 */
#include "cEfxEqualizer.h"

#include "cEfxType.h"

#include <algorithm>
#include <iterator>

namespace
{
const float kLowFrequencies[] = { 40, 60, 80, 100, 120, 150, 200, 250, 300, 400 };
const float kHighFrequencies[] = { 400, 600, 800, 1000, 1500, 2000, 3000, 4000, 6000, 8000 };
const float kMidFrequencies[] = { 100, 150, 200, 250, 300, 350, 400,  450,  500,  550,  600, 650,
                                  700, 750, 800, 850, 900, 950, 1000, 1500, 2000, 3000, 4000 };
// Indexed directly by the Q value, without the offset the frequency tables use: 3 selects 2.0.
const float kQs[] = { 0.5f, 0.7f, 1.0f, 2.0f, 4.0f, 8.0f, 12.0f };

// A frequency parameter value v selects table entry v + 2.
constexpr int kFrequencyOffset = 2;

// The tables differ in length (10 entries for the shelves, 23 for the mids), so the count travels
// with the pointer to give setFrequency its upper limit.
struct cBandFrequencies
{
    const float* table;
    int count;
};

cBandFrequencies frequenciesOf(cEfxEqualizer::Band band)
{
    switch (band)
    {
    case cEfxEqualizer::kLow:
        return { kLowFrequencies, static_cast<int>(std::size(kLowFrequencies)) };
    case cEfxEqualizer::kHigh:
        return { kHighFrequencies, static_cast<int>(std::size(kHighFrequencies)) };
    case cEfxEqualizer::kMid1:
    case cEfxEqualizer::kMid2:
    case cEfxEqualizer::kBandCount:
        break;
    }
    // Both mids share this table. Returning it after the switch also gives kBandCount a valid
    // result, while naming every enumerator lets the compiler warn about a band added later.
    return { kMidFrequencies, static_cast<int>(std::size(kMidFrequencies)) };
}

int designType(cEfxEqualizer::Band band)
{
    switch (band)
    {
    case cEfxEqualizer::kLow:
        return cDspBiquadFilter::kLowShelf;
    case cEfxEqualizer::kHigh:
        return cDspBiquadFilter::kHighShelf;
    case cEfxEqualizer::kMid1:
    case cEfxEqualizer::kMid2:
    case cEfxEqualizer::kBandCount:
        break;
    }
    return cDspBiquadFilter::kPeaking;
}

enum Knob
{
    kFrequencyKnob,
    kGainKnob,
    kQKnob
};

// By parameter index: the band it sets, which of its settings, and the log line.
struct cEqParameter
{
    cEfxEqualizer::Band band;
    Knob knob;
    const char* format;
};

// Looked up by parameter index, so the rows must stay in the order of cEfxEqualizer::Parameter.
// Gain formats take two integers, while frequency and Q formats take an integer and a double; the
// setter for the row's knob passes exactly those.
constexpr cEqParameter kParameters[] = {
    { cEfxEqualizer::kLow, kFrequencyKnob, "EFX_PRM_LOWFREQ: (%d) %.02f Hz" },
    { cEfxEqualizer::kLow, kGainKnob, "EFX_PRM_LOWGAIN: (%d) %d dB" },
    { cEfxEqualizer::kHigh, kFrequencyKnob, "EFX_PRM_HIGHFREQ: (%d) %.02f Hz" },
    { cEfxEqualizer::kHigh, kGainKnob, "EFX_PRM_HIGHGAIN: (%d) %d dB" },
    { cEfxEqualizer::kMid1, kFrequencyKnob, "EFX_PRM_MID1FREQ: (%d) %.02f Hz" },
    { cEfxEqualizer::kMid1, kGainKnob, "EFX_PRM_MID1GAIN: (%d) %d dB" },
    { cEfxEqualizer::kMid1, kQKnob, "EFX_PRM_MID1Q: (%d) %.01f" },
    { cEfxEqualizer::kMid2, kFrequencyKnob, "EFX_PRM_MID2FREQ: (%d) %.02f Hz" },
    { cEfxEqualizer::kMid2, kGainKnob, "EFX_PRM_MID2GAIN: (%d) %d dB" },
    { cEfxEqualizer::kMid2, kQKnob, "EFX_PRM_MID2Q: (%d) %.01f" },
};
} // namespace

cEfxEqualizer::cEfxEqualizer()
{
    setName("STEREO EQUALIZER");
}

const cEfxPrm* cEfxEqualizer::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kEqualizer, index);
}

void cEfxEqualizer::init()
{
    // Each row is frequency, gain, Q. The mids' 0.707 is not an entry of kQs, so once setQ has run
    // on a mid, no parameter value brings it back; only another init does.
    m_settings[kLow] = { 200.0f, 0.0f, kShelfQ };
    m_settings[kHigh] = { 1000.0f, 0.0f, kShelfQ };
    m_settings[kMid1] = { 400.0f, 0.0f, 0.707f };
    m_settings[kMid2] = { 600.0f, 0.0f, 0.707f };
    for (Band band : { kLow, kHigh, kMid1, kMid2 })
        designBand(band);
}

void cEfxEqualizer::reset()
{
    for (auto& side : m_filters)
    {
        for (cDspBiquadFilter& filter : side)
            filter.reset();
    }
}

void cEfxEqualizer::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    // The left block is finished before the right one is read, so outL may share a buffer with inL
    // but not with inR.
    for (int side = 0; side < 2; ++side)
    {
        const float* in = side == 0 ? inL : inR;
        float* out = side == 0 ? outL : outR;
        cDspBiquadFilter* bands = m_filters[side];
        // Read from the inside out: low shelf, mid 1, mid 2, high shelf.
        for (int i = 0; i < frames; ++i)
            out[i] = bands[kHigh].process(bands[kMid2].process(bands[kMid1].process(bands[kLow].process(in[i]))));
        for (Band band : { kLow, kHigh, kMid1, kMid2 })
            bands[band].settle();
    }
}

void cEfxEqualizer::setParameter(int index, int value)
{
    // The cast turns a negative index into a huge unsigned number, so one comparison rejects both
    // ends.
    if (static_cast<unsigned>(index) >= std::size(kParameters))
        return;
    const cEqParameter& row = kParameters[index];
    switch (row.knob)
    {
    case kFrequencyKnob:
        setFrequency(row.band, value, row.format);
        break;
    case kGainKnob:
        setGain(row.band, value, row.format);
        break;
    case kQKnob:
        setQ(row.band, value, row.format);
        break;
    }
}

void cEfxEqualizer::designBand(Band band)
{
    const Settings& s = m_settings[band];
    m_filters[0][band].setFilter(designType(band), s.frequency, s.q, s.gainDb);
    // Copying spares a second design and keeps the channels' coefficients identical.
    m_filters[1][band].copyCoefficients(m_filters[0][band]);
}

void cEfxEqualizer::setFrequency(Band band, int value, const char* format)
{
    // For the low shelf, with 10 entries, the value is held to -2..7 and then shifted to 0..9: 5
    // selects entry 7, 250 Hz, and 100 selects entry 9, 400 Hz.
    const cBandFrequencies table = frequenciesOf(band);
    // Compared before the offset is added, so that no value overflows.
    const int entry = std::clamp(value, -kFrequencyOffset, table.count - 1 - kFrequencyOffset) + kFrequencyOffset;
    m_settings[band].frequency = table.table[entry];
    designBand(band);
    // The number logged in brackets is the table entry, which is 2 above the clamped parameter
    // value.
    logParameter(format, entry, static_cast<double>(m_settings[band].frequency));
}

void cEfxEqualizer::setGain(Band band, int value, const char* format)
{
    const int v = std::clamp(value, -12, 12);
    m_settings[band].gainDb = static_cast<float>(v);
    designBand(band);
    logParameter(format, v, v);
}

void cEfxEqualizer::setQ(Band band, int value, const char* format)
{
    const int entry = std::clamp(value, 0, static_cast<int>(std::size(kQs)) - 1);
    m_settings[band].q = kQs[entry];
    designBand(band);
    logParameter(format, entry, static_cast<double>(m_settings[band].q));
}
