/*
 * Turns a frequency into one-pole high-pass coefficients, leaving the running state untouched.
 */
#include "cDspDCCut.h"

#include "cDspTables.h"

#include <cmath>

void cDspDCCut::setFrequency(float hz)
{
    const float w = dspNormalisedFrequency(hz, m_halfSampleRate);
    m_a1 = -std::exp(static_cast<float>(-kDspPi * w));
    // Gain at half the rate is (b0 - b1) / (1 - a1), which this makes 1.
    m_b0 = (1.0f - m_a1) / 2.0f;
    m_b1 = -m_b0;
}
