#pragma once

#include "cDspBase.h"

// First-order DC-blocking high-pass: zero at DC, unity gain at half the rate.
class cDspDCCut : public cDspBase
{
public:
    void setFrequency(float hz);
    void reset() { m_state = 0.0f; }
    float getState() const { return m_state; }

    float process(float x)
    {
        const float y = m_b0 * x + m_state;
        m_state = m_b1 * x - m_a1 * y;
        return y;
    }

private:
    float m_b0 = 1.0f;
    float m_b1 = 0.0f;
    float m_a1 = 0.0f;
    float m_state = 0.0f;
};
