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
    // Modulation often asks again for the set designed last: the glide restarts all the same.
    const cDesign design { type, frequency, q, gainDb, m_sampleRate, true };
    if (!(design == m_design))
    {
        m_target = dspBiquadCoefficients(type, frequency, q, gainDb, m_sampleRate);
        m_design = design;
    }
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

void cDspVoiceBiquadFour::build(const cDspVoiceBiquad::Coefficients& k)
{
    m_from = k;
    // State z = (z1, z2): y = b0 x + z1, z' = A z + B x with A = [-a1 1; -a2 0].
    const double a1 = k.a1;
    const double a2 = k.a2;
    const double b0 = k.b0;
    const double bx[2] = { k.b1 - a1 * b0, k.b2 - a2 * b0 };
    auto timesA = [=](double(&v)[2]) {
        const double first = -a1 * v[0] + v[1];
        v[1] = -a2 * v[0];
        v[0] = first;
    };

    // Output k reads the state through the row (1 0) A^k.
    double row[2] = { 1.0, 0.0 };
    double impulse[4] = { b0, 0.0, 0.0, 0.0 };
    for (int n = 0; n < 4; ++n)
    {
        m_outFromZ[0][n] = static_cast<float>(row[0]);
        m_outFromZ[1][n] = static_cast<float>(row[1]);
        if (n < 3)
            impulse[n + 1] = row[0] * bx[0] + row[1] * bx[1];
        const double next = -a1 * row[0] - a2 * row[1];
        row[1] = row[0];
        row[0] = next;
    }
    for (int j = 0; j < 4; ++j)
        for (int n = 0; n < 4; ++n)
            m_outFromX[j][n] = n >= j ? static_cast<float>(impulse[n - j]) : 0.0f;

    // The state after four samples: A^4 z plus A^(3 - j) B x[j].
    double fromX[4][2] = {};
    double power[2] = { bx[0], bx[1] };
    for (int j = 3; j >= 0; --j)
    {
        fromX[j][0] = power[0];
        fromX[j][1] = power[1];
        timesA(power);
    }
    double column[2][2] = { { 1.0, 0.0 }, { 0.0, 1.0 } };
    for (auto& c : column)
        for (int n = 0; n < 4; ++n)
            timesA(c);
    for (int i = 0; i < 2; ++i)
        for (int n = 0; n < 2; ++n)
            m_stateFromZ[i][n] = column[i][n];
    for (int j = 0; j < 4; ++j)
        for (int n = 0; n < 2; ++n)
            m_stateFromX[n][j] = static_cast<float>(fromX[j][n]);
    for (int j = 0; j < 4; ++j)
        for (int n = 0; n < 4; ++n)
            m_stateFromInput[j][n] = n < 2 ? m_stateFromX[n][j] : 0.0f;
}
