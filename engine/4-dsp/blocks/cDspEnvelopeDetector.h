#pragma once

#include "cDspBase.h"

// Attack/release follower: rises with the attack coefficient while the level is above the
// envelope, falls with the release coefficient otherwise. One call per sample.
class cDspEnvelopeDetector : public cDspBase
{
public:
    cDspEnvelopeDetector() = default;

    void setAttackTime(float seconds);
    void setReleaseTime(float seconds);
    void reset() { m_envelope = 0.0f; }

    float process(float level)
    {
        const float coefficient = level > m_envelope ? m_attackCoefficient : m_releaseCoefficient;
        m_envelope += (level - m_envelope) * coefficient;
        return m_envelope;
    }

    float getEnvelope() const { return m_envelope; }
    float getAttackCoefficient() const { return m_attackCoefficient; }
    float getReleaseCoefficient() const { return m_releaseCoefficient; }

private:
    float m_attackCoefficient = 0.0f;
    float m_releaseCoefficient = 0.0f;
    float m_envelope = 0.0f;
};
