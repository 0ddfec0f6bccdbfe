#pragma once

#include "cDspBase.h"

// First-order all-pass stage of the phaser whose pole follows a sweep value 0..1 between
// two limits (fractions of half the sample rate).
class cDspPhaserStage : public cDspBase
{
public:
    // Highest sweep limit, as a fraction of half the rate.
    static constexpr float kMaxLimit = 0.98f;

    cDspPhaserStage() = default;

    // Limits in Hz; each is held within 0..0.98 of half the rate.
    void setRange(float lowHz, float highHz);
    void reset() { m_state = 0.0f; }
    // One sample x with the sweep value m (0..1).
    float process(float x, float m) { return processWithPole(x, pole(m)); }
    // The all-pass coefficient for the sweep value m; stages of one range share it.
    float pole(float m) const;
    // One sample x with the coefficient pole (m) gave.
    float processWithPole(float x, float a)
    {
        const float y = a * x + m_state;
        m_state = static_cast<float>(static_cast<double>(x) - static_cast<double>(a) * static_cast<double>(y));
        return y;
    }

    float getLow() const { return m_low; }
    float getHigh() const { return m_high; }

private:
    float m_low = 0.0f;
    float m_high = 1.0f;
    float m_span = 1.0f;
    float m_state = 0.0f;
};
