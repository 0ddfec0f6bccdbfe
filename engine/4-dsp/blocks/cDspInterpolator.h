#pragma once

#include "cDspBase.h"

// One-pole value smoother, stepped at whatever rate setSampleRate names (the effect slot
// steps it once per block).
class cDspInterpolator : public cDspBase
{
public:
    cDspInterpolator() = default;

    // Call after setSampleRate: the coefficient is computed at the rate in force.
    void setTime(float seconds);
    void setTarget(float target) { m_target = target; }
    // Jumps to the target.
    void reset() { m_current = m_target; }
    // Moves the current value towards target by one step; the stored target is kept for reset.
    float step(float target)
    {
        m_current += (target - m_current) * m_coefficient;
        return m_current;
    }

    float getCurrent() const { return m_current; }
    float getTarget() const { return m_target; }
    float getCoefficient() const { return m_coefficient; }

private:
    float m_target = 0.0f;
    float m_current = 0.0f;
    float m_coefficient = 0.0f;
    float m_range = kDspSmoothingRangeDb;
};
