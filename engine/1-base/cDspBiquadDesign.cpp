/*
 * Turns a filter type, frequency, Q and gain into biquad coefficients normalised by a0. The Hz
 * entry point limits the frequency and passes it on as a fraction of half the rate; the second one
 * reads sine and cosine from the shared table, derives alpha, lets design() pick the formulas for
 * the type and divides by a0. Nothing is kept between calls apart from those tables.
 */
#include "cDspBiquadDesign.h"

#include "cDspTables.h"

#include <algorithm>
#include <cmath>

namespace
{
// At 0.0008 the 8192-step sine table is read at entry 6, so the sine, and with it alpha, stays
// above zero.
constexpr float kMinNormalisedFrequency = 0.0008f;
constexpr float kMaxNormalisedFrequency = 0.99812f;
constexpr float kMinQ = 0.01f;

// The unnormalised cookbook set of one type, from sin ω, cos ω and alpha.
struct cBiquadDesign
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
};

// The five pole/zero types share their denominator.
cBiquadDesign withCommonPoles(float b0, float b1, float b2, float c, float alpha)
{
    return { b0, b1, b2, 1.0f + alpha, -2.0f * c, 1.0f - alpha };
}

// Divides by 40 rather than 20 because the formulas apply the factor twice: 12 dB gives about
// 1.995, and its square 3.98 is the full gain.
float amplitude(float gainDb)
{
    return std::pow(10.0f, gainDb / 40.0f);
}

// At the centre frequency the response is (alpha * a) / (alpha / a) = a * a, so 0 dB makes
// numerator and denominator equal and the filter passes its input unchanged.
cBiquadDesign peaking(float c, float alpha, float gainDb)
{
    const float a = amplitude(gainDb);
    return { 1.0f + alpha * a, -2.0f * c, 1.0f - alpha * a, 1.0f + alpha / a, -2.0f * c, 1.0f - alpha / a };
}

cBiquadDesign lowShelf(float c, float alpha, float gainDb)
{
    const float a = amplitude(gainDb);
    const float k = 2.0f * std::sqrt(a) * alpha;
    return { a * ((a + 1.0f) - (a - 1.0f) * c + k), 2.0f * a * ((a - 1.0f) - (a + 1.0f) * c),
             a * ((a + 1.0f) - (a - 1.0f) * c - k), (a + 1.0f) + (a - 1.0f) * c + k,
             -2.0f * ((a - 1.0f) + (a + 1.0f) * c), (a + 1.0f) + (a - 1.0f) * c - k };
}

cBiquadDesign highShelf(float c, float alpha, float gainDb)
{
    const float a = amplitude(gainDb);
    const float k = 2.0f * std::sqrt(a) * alpha;
    return { a * ((a + 1.0f) + (a - 1.0f) * c + k), -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c),
             a * ((a + 1.0f) + (a - 1.0f) * c - k), (a + 1.0f) - (a - 1.0f) * c + k,
             2.0f * ((a - 1.0f) - (a + 1.0f) * c),  (a + 1.0f) - (a - 1.0f) * c - k };
}

cBiquadDesign design(int type, float c, float alpha, float gainDb)
{
    switch (type)
    {
    case kDspBiquadLowPass:
        return withCommonPoles((1.0f - c) * 0.5f, 1.0f - c, (1.0f - c) * 0.5f, c, alpha);
    case kDspBiquadHighPass:
        return withCommonPoles((1.0f + c) * 0.5f, -(1.0f + c), (1.0f + c) * 0.5f, c, alpha);
    case kDspBiquadBandPass:
        return withCommonPoles(alpha, 0.0f, -alpha, c, alpha);
    case kDspBiquadNotch:
        return withCommonPoles(1.0f, -2.0f * c, 1.0f, c, alpha);
    case kDspBiquadAllPass:
        return withCommonPoles(1.0f - alpha, -2.0f * c, 1.0f + alpha, c, alpha);
    case kDspBiquadPeaking:
        return peaking(c, alpha, gainDb);
    case kDspBiquadLowShelf:
        return lowShelf(c, alpha, gainDb);
    case kDspBiquadHighShelf:
        return highShelf(c, alpha, gainDb);
    // The default members describe b0 = a0 = 1 and zeros elsewhere, which is a pass-through.
    default:
        return {};
    }
}
} // namespace

cDspBiquadCoefficients dspBiquadCoefficients(int type, float frequency, float q, float gainDb, float rate)
{
    const float halfRate = rate * 0.5f;
    const float w =
        std::clamp(std::min(frequency, halfRate) / halfRate, kMinNormalisedFrequency, kMaxNormalisedFrequency);
    return dspBiquadCoefficientsAt(type, w, q, gainDb);
}

// Callers must keep w at 1/8192 or more: below that the table gives sine 0, alpha becomes 0 and
// the poles of the pole/zero types land on the unit circle.
cDspBiquadCoefficients dspBiquadCoefficientsAt(int type, float w, float q, float gainDb)
{
    float s = 0.0f;
    float c = 1.0f;
    dspSinCos(w, s, c);
    const float alpha = s / (2.0f * std::max(q, kMinQ));
    const cBiquadDesign d = design(type, c, alpha, gainDb);
    return { d.b0 / d.a0, d.b1 / d.a0, d.b2 / d.a0, d.a1 / d.a0, d.a2 / d.a0 };
}
