#pragma once

#include "cDspBase.h"

#include <cstdint>

// The electric piano's stereo tremolo: the two channel gains take turns dipping. The falling
// side ramps down linearly to the minimum gain, the other recovers exponentially towards 1;
// the sides swap every half period. One process call per sample.
class cDspTremolo : public cDspBase
{
public:
    // Samples over which a new minimum gain is reached.
    static constexpr std::uint32_t kMinimumRampSamples = 512;
    // Depths below this fall as fast as this depth.
    static constexpr float kSlowestFallDepth = 0.2f;
    static constexpr float kShortestTime = 0.0001f;

    cDspTremolo();

    void setSpeed(float hz);
    void setRiseTime(float seconds);
    void setFallTime(float seconds);
    // Depth 0..1: the falling side's lowest gain is 1 - depth.
    void setIntensity(float intensity);
    // An inactive tremolo leaves both gains at 1.
    void setActive(bool active);
    // Restarts the half period on a random side, from gains of 0.
    void reset();
    void process(float* gainA, float* gainB);

    float getSpeed() const { return m_speed; }
    float getIntensity() const { return m_intensity; }
    float getRiseTime() const { return m_riseTime; }
    float getFallTime() const { return m_fallTime; }
    bool isActive() const { return m_active != 0; }
    std::uint32_t getHalfPeriod() const { return m_halfPeriod; }
    std::uint32_t getSide() const { return m_side; }
    float getFallStep() const { return m_fallStep; }
    float getMinimumGainTarget() const { return m_minimumTarget; }
    float getMinimumGain() const { return m_minimum; }

private:
    void updateCoefficients();
    void stepMinimumRamp();

    std::uint32_t m_counter = 0;
    std::uint32_t m_halfPeriod = 24000;
    std::uint32_t m_side = 0; // 1: gain B falls, 0: gain A falls
    float m_gainA = 0.0f;
    float m_gainB = 0.0f;
    float m_riseCoefficient = 0.0f;
    float m_minimumTarget = 1.0f;
    float m_minimum = 1.0f;
    std::uint32_t m_rampCount = 0;
    float m_rampStep = 0.0f;
    float m_speed = 1.0f;
    float m_intensity = 0.0f;
    float m_riseTime = 0.01f;
    float m_fallTime = 0.01f;
    std::uint8_t m_active = 0;
    float m_range = kDspSmoothingRangeDb; // dB the rising side covers in its rise time
    float m_fallStep = 0.0f;
};
