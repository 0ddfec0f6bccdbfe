#include "cDspPhaserStage.h"

#include "cDspTables.h"

#include <algorithm>

void cDspPhaserStage::setRange(float lowHz, float highHz)
{
    m_low = std::min(dspNormalisedFrequency(lowHz, m_halfSampleRate), kMaxLimit);
    m_high = std::min(dspNormalisedFrequency(highHz, m_halfSampleRate), kMaxLimit);
    m_span = m_high - m_low;
}

float cDspPhaserStage::pole(float m) const
{
    // a = -exp(-π·w): the pole moves towards 0 as the sweep rises.
    return -dspExp(m_low + m * m_span);
}
