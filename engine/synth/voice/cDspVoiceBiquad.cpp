#include "cDspVoiceBiquad.h"

#include "cDspTables.h"

#include <algorithm>
#include <cmath>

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
    m_increment = dspBiquadSteps(m_target, m_current, 1.0f / kRampSamples);
    m_rampCounter = kRampSamples;
}

void cDspVoiceBiquad::processBlock(float* samples, int n)
{
    cRun run(*this);
    for (int i = 0; i < n; ++i)
        samples[i] = run.process(samples[i]);
    run.commit();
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
