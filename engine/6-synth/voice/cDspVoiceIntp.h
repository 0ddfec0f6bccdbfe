#pragma once

#include "cDspVoiceRate.h"

// One-pole value ramp: each step closes a fixed fraction of the distance to a value,
// chosen so that a time of n steps closes it by about m_rangeDb.
class cDspVoiceIntp : public cDspVoiceRate
{
public:
    void setTime(float seconds)
    {
        m_coefficient = dspOnePoleCoefficient(static_cast<float>(secondsToSteps(seconds)), m_rangeDb);
    }

    void setTarget(float target) { m_target = target; }
    float getTarget() const { return m_target; }
    float getCurrent() const { return m_current; }
    float getCoefficient() const { return m_coefficient; }

    void reset() { m_current = m_target; }

    float step() { return stepTowards(m_target); }

    // One step towards value instead of the target (the target is left as it is).
    float stepTowards(float value)
    {
        m_current += (value - m_current) * m_coefficient;
        return m_current;
    }

private:
    float m_target = 0.0f;
    float m_current = 0.0f;
    float m_coefficient = 0.0f;
    float m_rangeDb = kDspSmoothingRangeDb;
};
