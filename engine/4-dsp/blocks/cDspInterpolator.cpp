/*
 * Converts a smoothing time into the coefficient that step applies.
 */
#include "cDspInterpolator.h"

void cDspInterpolator::setTime(float seconds)
{
    m_coefficient = dspSmoothingCoefficient(seconds, m_sampleRate, m_range);
}
