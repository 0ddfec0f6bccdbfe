/*
 * Sets up three tone stages of an organ: the percussion filter, the expression pedal and the
 * volume filter. The setters of the expression only store numbers; update turns them into target
 * gains for a direct and a filtered path, and process fades towards these sample by sample. The
 * integer pedal arithmetic rounds down, and the gains are formed from it in double.
 */
#include "cDspOrganTone.h"

#include <algorithm>

namespace
{
struct PercussionDesign
{
    float shelfHz;
    float shelfDb;
    float highPass1Hz;
    float highPass2Hz;
};

constexpr PercussionDesign kNormalPercussion = { 2120.0f, -19.5f, 360.0f, 830.0f };
// The shelf gain of 0 dB leaves the shelf flat, so the two high-passes alone shape the soft sound.
constexpr PercussionDesign kSoftPercussion = { 2200.0f, 0.0f, 130.0f, 420.0f };
constexpr float kPercussionShelfQ = 0.4f;

constexpr int kMax = cDspOrganExpression::kMaxValue;
// The minimum from which the tonal mode starts to hand over to the filtered path.
constexpr int kTonalKnee = 26;
constexpr float kExpressionFadeSeconds = 0.015f;

int clampValue(int v)
{
    return std::clamp(v, 0, kMax);
}

// 0..127 as 0..1, as a fraction.
double fractionOf(int v)
{
    return static_cast<double>(v) / kMax;
}
} // namespace

cDspPercussionFilter::cDspPercussionFilter()
{
    // m_mode starts at -1, so this call gets past the equality check and designs the filters.
    setMode(1);
}

void cDspPercussionFilter::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    const PercussionDesign& d = mode == 0 ? kNormalPercussion : kSoftPercussion;
    m_shelf.setFilter(cDspBiquadFilter::kHighShelf, d.shelfHz, kPercussionShelfQ, d.shelfDb);
    m_highPass1.setFilter(cDspFirstOrderFilter::kHighPass, d.highPass1Hz, 0.0f);
    m_highPass2.setFilter(cDspFirstOrderFilter::kHighPass, d.highPass2Hz, 0.0f);
}

void cDspPercussionFilter::reset()
{
    m_shelf.reset();
    m_highPass1.reset();
    m_highPass2.reset();
}

cDspOrganExpression::cDspOrganExpression()
{
    // The high shelf takes 34 dB off above 120 Hz and the low shelf 34 dB off below 5500 Hz, so
    // their sum in process lacks the middle.
    m_lowBand.setFilter(cDspBiquadFilter::kHighShelf, 120.0f, 0.3f, -34.0f);
    m_highBand.setFilter(cDspBiquadFilter::kLowShelf, 5500.0f, 0.3f, -34.0f);
    m_filtered.setTime(kExpressionFadeSeconds);
    m_filtered.setTarget(0.0f);
    m_direct.setTime(kExpressionFadeSeconds);
    m_direct.setTarget(1.0f);
}

void cDspOrganExpression::update()
{
    if (m_mode == 1)
        updateTonal();
    else
        updateVolume();
}

void cDspOrganExpression::updateVolume()
{
    // Squeezes the value into minimum..127 and squares the fraction: minimum 26 and value 64 give
    // k = 76, a fraction of 0.598 and a gain of 0.358.
    const int k = (kMax - m_minimum) * m_value / kMax + m_minimum;
    const double g = fractionOf(k);
    m_direct.setTarget(static_cast<float>(g * g));
    m_filtered.setTarget(0.0f);
}

void cDspOrganExpression::updateTonal()
{
    const int e = m_value;
    const int m = m_minimum;
    double p = 0.66;
    double q = 0.34;
    int level = 0;
    if (m >= kTonalKnee)
    {
        // A higher minimum raises the lowest level and straightens the curve. At minimum 26, b is
        // 0 and value 64 gives a direct gain of 0.339 and a filtered one of 0.661; at minimum 127
        // the sound is all direct.
        const int b = (m - kTonalKnee) * kMax / (kMax - kTonalKnee);
        level = clampValue((kMax - b) * e / kMax + b);
        p = static_cast<float>((1.0 - fractionOf(clampValue(b))) * 0.66);
        q = static_cast<float>(1.0 - p);
    }
    else if (e >= kTonalKnee)
    {
        // Stretches 26..127 to 0..127, so at the knee the sound is all filtered and at 127 all
        // direct.
        level = clampValue((e - kTonalKnee) * kMax / (kMax - kTonalKnee));
    }

    const double t = fractionOf(level);
    double d = t * t * p + t * q;
    double f = static_cast<float>(1.0 - d);
    if (m < kTonalKnee && e < kTonalKnee)
    {
        // Below the knee the filtered path alone fades out.
        const int j = clampValue((kTonalKnee - m) * e / kTonalKnee + m);
        // level is 0 here, so d is 0 and f is 1. With minimum 0 and value 13, j is 13 and the
        // filtered gain 0.25; at value 26 the factor would be 1, which meets the branch above the
        // knee without a jump.
        const double s = static_cast<double>(j) / kTonalKnee;
        d *= s * s;
        f *= s * s;
    }
    m_direct.setTarget(static_cast<float>(d));
    m_filtered.setTarget(static_cast<float>(f));
}

void cDspOrganExpression::reset()
{
    // The fades are put on their targets, so sound resumes at the set level without a glide.
    m_filtered.reset();
    m_filtered.setStartToTarget();
    m_direct.reset();
    m_direct.setStartToTarget();
    m_lowBand.reset();
    m_highBand.reset();
}

cDspVolumeFilter::cDspVolumeFilter()
{
    // With the factor 0.53703 (-5.4 dB) in process, lows come out 5.4 dB down and highs about 11
    // dB down.
    m_shelf.setFilter(cDspBiquadFilter::kHighShelf, 220.0f, 0.56f, -5.6f);
    m_mix.setTime(0.025f);
    m_mix.setTarget(1.0f);
}

void cDspVolumeFilter::reset()
{
    m_shelf.reset();
    m_mix.reset();
    m_mix.setStartToTarget();
}
