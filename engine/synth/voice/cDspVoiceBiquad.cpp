#include "cDspVoiceBiquad.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// sin and cos of i·π/kTrigSteps for i = 0..kTrigSteps.
constexpr int kTrigSteps = 8192;

// Normalised frequency w = f / (rate/2) is kept where the bilinear design stays well-behaved.
constexpr float kMinNormalisedFrequency = 0.0008f;
constexpr float kMaxNormalisedFrequency = 0.99812f;
constexpr float kMinQ = 0.01f;

// Transposed direct form II.
inline float filterSample(const cDspVoiceBiquad::Coefficients& k, float x, float& z1, float& z2)
{
    const float y = k.b0 * x + z1;
    z1 = k.b1 * x + z2 - k.a1 * y;
    z2 = k.b2 * x - k.a2 * y;
    return y;
}

struct cVoiceTrigTables
{
    float sine[kTrigSteps + 1];
    float cosine[kTrigSteps + 1];

    cVoiceTrigTables()
    {
        for (int i = 0; i < kTrigSteps; ++i)
        {
            sine[i] = static_cast<float>(std::sin(i * kPi / kTrigSteps));
            cosine[i] = static_cast<float>(std::cos(i * kPi / kTrigSteps));
        }
        // Exact at π.
        sine[kTrigSteps] = 0.0f;
        cosine[kTrigSteps] = -1.0f;
    }
};

// Built by the first filter constructed, before any rendering.
const cVoiceTrigTables& trigTables()
{
    static const cVoiceTrigTables tables;
    return tables;
}
} // namespace

cDspVoiceBiquad::cDspVoiceBiquad()
{
    trigTables();
    setCoefficients(kThru, 0.0f, 0.0f, 0.0f);
    m_current = m_target;
    m_increment = {};
    m_rampCounter = 0;
}

void cDspVoiceBiquad::setCoefficients(int type, float frequency, float q, float gainDb)
{
    const float w = std::clamp(std::min(frequency, m_halfSampleRate) / m_halfSampleRate, kMinNormalisedFrequency,
                               kMaxNormalisedFrequency);
    const int index = static_cast<int>(w * kTrigSteps);
    const float s = trigTables().sine[index];
    const float c = trigTables().cosine[index];
    const float alpha = s / (2.0f * std::max(q, kMinQ));

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    switch (type)
    {
    case kLowPass:
        b0 = (1.0f - c) * 0.5f;
        b1 = 1.0f - c;
        b2 = b0;
        a0 = 1.0f + alpha;
        a1 = -2.0f * c;
        a2 = 1.0f - alpha;
        break;
    case kHighPass:
        b0 = (1.0f + c) * 0.5f;
        b1 = -(1.0f + c);
        b2 = b0;
        a0 = 1.0f + alpha;
        a1 = -2.0f * c;
        a2 = 1.0f - alpha;
        break;
    case kBandPass:
        b0 = alpha;
        b1 = 0.0f;
        b2 = -alpha;
        a0 = 1.0f + alpha;
        a1 = -2.0f * c;
        a2 = 1.0f - alpha;
        break;
    case kNotch:
        b0 = 1.0f;
        b1 = -2.0f * c;
        b2 = 1.0f;
        a0 = 1.0f + alpha;
        a1 = -2.0f * c;
        a2 = 1.0f - alpha;
        break;
    case kAllPass:
        b0 = 1.0f - alpha;
        b1 = -2.0f * c;
        b2 = 1.0f + alpha;
        a0 = 1.0f + alpha;
        a1 = -2.0f * c;
        a2 = 1.0f - alpha;
        break;
    case kPeaking:
    {
        const float a = std::pow(10.0f, gainDb / 40.0f);
        b0 = 1.0f + alpha * a;
        b1 = -2.0f * c;
        b2 = 1.0f - alpha * a;
        a0 = 1.0f + alpha / a;
        a1 = -2.0f * c;
        a2 = 1.0f - alpha / a;
        break;
    }
    case kLowShelf:
    {
        const float a = std::pow(10.0f, gainDb / 40.0f);
        const float k = 2.0f * std::sqrt(a) * alpha;
        b0 = a * ((a + 1.0f) - (a - 1.0f) * c + k);
        b1 = 2.0f * a * ((a - 1.0f) - (a + 1.0f) * c);
        b2 = a * ((a + 1.0f) - (a - 1.0f) * c - k);
        a0 = (a + 1.0f) + (a - 1.0f) * c + k;
        a1 = -2.0f * ((a - 1.0f) + (a + 1.0f) * c);
        a2 = (a + 1.0f) + (a - 1.0f) * c - k;
        break;
    }
    case kHighShelf:
    {
        const float a = std::pow(10.0f, gainDb / 40.0f);
        const float k = 2.0f * std::sqrt(a) * alpha;
        b0 = a * ((a + 1.0f) + (a - 1.0f) * c + k);
        b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c);
        b2 = a * ((a + 1.0f) + (a - 1.0f) * c - k);
        a0 = (a + 1.0f) - (a - 1.0f) * c + k;
        a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * c);
        a2 = (a + 1.0f) - (a - 1.0f) * c - k;
        break;
    }
    default:
        break;
    }

    m_target = { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    constexpr float kPerSample = 1.0f / kRampSamples;
    m_increment = { (m_target.b0 - m_current.b0) * kPerSample, (m_target.b1 - m_current.b1) * kPerSample,
                    (m_target.b2 - m_current.b2) * kPerSample, (m_target.a1 - m_current.a1) * kPerSample,
                    (m_target.a2 - m_current.a2) * kPerSample };
    m_rampCounter = kRampSamples;
}

void cDspVoiceBiquad::processBlock(float* samples, int n)
{
    // Coefficients and state in locals, so the stores to samples cannot alias them.
    Coefficients k = m_current;
    float z1 = m_z1;
    float z2 = m_z2;
    int i = 0;
    for (; i < n && m_rampCounter > 0; ++i)
    {
        if (--m_rampCounter == 0)
        {
            // The last step lands on the targets exactly, free of accumulated rounding.
            k = m_target;
        }
        else
        {
            k.b0 += m_increment.b0;
            k.b1 += m_increment.b1;
            k.b2 += m_increment.b2;
            k.a1 += m_increment.a1;
            k.a2 += m_increment.a2;
        }
        samples[i] = filterSample(k, samples[i], z1, z2);
    }
    for (; i < n; ++i)
        samples[i] = filterSample(k, samples[i], z1, z2);
    m_current = k;
    m_z1 = z1;
    m_z2 = z2;
}

void cDspVoiceBiquad::jumpToTargets()
{
    m_current = m_target;
    m_increment = {};
    m_z1 = 0.0f;
    m_z2 = 0.0f;
    m_rampCounter = 0;
}

float cDspVoiceBiquad::resonanceToQ(float resonanceDb)
{
    // In double: near 96 dB, 16/g² is below float resolution against 16 and the
    // difference 4 - sqrt(16 - 16/g²) cancels to 0 (infinite Q). The same difference
    // is written as (16/g²) / (4 + sqrt(16 - 16/g²)), which has no cancellation at all.
    const double g = std::pow(10.0, std::max(static_cast<double>(resonanceDb), 0.0) / 20.0);
    const double d = 16.0 / (g * g);
    const double root = std::sqrt(16.0 - d);
    const double inverseQSquared = (d / (4.0 + root)) * 0.5;
    return static_cast<float>(1.0 / std::sqrt(inverseQSquared));
}
