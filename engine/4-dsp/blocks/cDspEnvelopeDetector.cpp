/*
 * Converts attack and release times into smoothing coefficients at the rate in force, so the rate
 * goes first.
 */
#include "cDspEnvelopeDetector.h"

#include "cDspInterpolator.h"

void cDspEnvelopeDetector::setAttackTime(float seconds)
{
    m_attackCoefficient = dspSmoothingCoefficient(seconds, m_sampleRate);
}

void cDspEnvelopeDetector::setReleaseTime(float seconds)
{
    m_releaseCoefficient = dspSmoothingCoefficient(seconds, m_sampleRate);
}
