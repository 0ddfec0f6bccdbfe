#include "cDspVoiceBiquad.h"

#include "cDspTables.h"

#include <algorithm>
#include <cmath>

namespace
{
// Transposed direct form II.
inline float filterSample(const cDspVoiceBiquad::Coefficients& k, float x, float& z1, float& z2)
{
    const float y = k.b0 * x + z1;
    z1 = k.b1 * x + z2 - k.a1 * y;
    z2 = k.b2 * x - k.a2 * y;
    return y;
}
} // namespace

cDspVoiceBiquad::cDspVoiceBiquad()
{
    initDspTables();
    setCoefficients(kThru, 0.0f, 0.0f, 0.0f);
    m_current = m_target;
    m_increment = {};
    m_rampCounter = 0;
}

void cDspVoiceBiquad::setCoefficients(int type, float frequency, float q, float gainDb)
{
    m_target = dspBiquadCoefficients(type, frequency, q, gainDb, m_sampleRate);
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
