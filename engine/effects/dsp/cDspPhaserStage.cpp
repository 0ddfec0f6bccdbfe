/*
 * A first-order all-pass section whose coefficient follows a sweep: setRange stores the limited
 * normalised ends, and process moves linearly between them, so m = 0 uses the low end and m = 1
 * the high.
 */
#include "cDspPhaserStage.h"

#include "cDspTables.h"

#include <algorithm>

void cDspPhaserStage::setRange(float lowHz, float highHz)
{
    m_low = std::min(dspNormalisedFrequency(lowHz, m_halfSampleRate), kMaxLimit);
    m_high = std::min(dspNormalisedFrequency(highHz, m_halfSampleRate), kMaxLimit);
    m_span = m_high - m_low;
}

float cDspPhaserStage::process(float x, float m)
{
    // a = -exp(-π·w): the pole moves towards 0 as the sweep rises.
    const float a = -dspExp(m_low + m * m_span);
    const float y = a * x + m_state;
    m_state = static_cast<float>(static_cast<double>(x) - static_cast<double>(a) * static_cast<double>(y));
    return y;
}
