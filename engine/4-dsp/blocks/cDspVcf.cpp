/*
 * Stores the low pole and the distance to the high one, so the sweep control moves the pole, not
 * the frequency, in a straight line.
 */
#include "cDspVcf.h"

#include "cDspTables.h"

cDspVcf::cDspVcf()
{
    m_lfo.setPolarity(cDspLfoBase::kUnipolar);
}

void cDspVcf::setRange(float lowHz, float highHz)
{
    const float low = -dspExp(dspNormalisedFrequency(lowHz, m_halfSampleRate));
    const float high = -dspExp(dspNormalisedFrequency(highHz, m_halfSampleRate));
    m_lowPole = low;
    m_poleRange = high - low;
}

void cDspVcf::reset()
{
    m_lfo.reset();
    m_y1 = 0.0f;
}

void cDspVcf2::reset()
{
    cDspVcf::reset();
    m_y2 = 0.0f;
}
