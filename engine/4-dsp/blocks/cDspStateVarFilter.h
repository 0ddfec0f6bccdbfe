#pragma once

#include "cDspBase.h"

#include <cstdint>

// Chamberlin state-variable filter: all five responses at once, one of them selected.
class cDspStateVarFilter : public cDspBase
{
public:
    enum Type : std::uint32_t
    {
        kLowPass = 0,
        kHighPass = 1,
        kBandPass = 2,
        kPeak = 3,
        kNotch = 4
    };

    // Corner up to 0.95 of half the rate (the recursion stays stable); q 0.5..20.
    void setFrequency(float hz, float q);
    // Any other type selects band-pass.
    void setType(std::uint32_t type);
    std::uint32_t getType() const { return m_type; }
    void copyCoefficients(const cDspStateVarFilter& other);
    void reset();
    // Once a block: a tiny state becomes exact zeros.
    void settle()
    {
        if (dspAllTiny({ m_outputs[kBandState], m_outputs[kLowState] }))
            reset();
    }

    float getFrequencyCoefficient() const { return m_f; }
    float getDamping() const { return m_damping; }

    float process(float x)
    {
        m_outputs[kNotchState] = x - m_damping * m_outputs[kBandState];
        m_outputs[kHighState] = m_outputs[kNotchState] - m_outputs[kLowState];
        m_outputs[kBandState] = m_f * m_outputs[kHighState] + m_outputs[kBandState];
        m_outputs[kLowState] = m_f * m_outputs[kBandState] + m_outputs[kLowState];
        m_outputs[kPeakState] = m_outputs[kLowState] - m_outputs[kHighState];
        return m_outputs[m_selected];
    }

private:
    enum State
    {
        kNotchState,
        kHighState,
        kBandState,
        kLowState,
        kPeakState,
        kStateCount
    };

    float m_f = 0.1f;
    float m_damping = 1.0f;
    float m_outputs[kStateCount] = {};
    int m_selected = kBandState;
    std::uint32_t m_type = kBandPass;
};
