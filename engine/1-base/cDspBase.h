#pragma once

#include "cDspSmoothing.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

// Frames of one engine block; the engine always renders in blocks of this size.
constexpr int kDspBlockSize = 64;

// A recursive filter's state below this (-600 dB) is inaudible. With flush-to-zero the
// recursion can hold such values for ever, its products flushed before they move the state,
// so the filters' settle operations, called once a block, set them to exact zeros.
constexpr float kDspTinyState = 1e-30f;

// True when every value is tiny.
inline bool dspAllTiny(std::initializer_list<float> values)
{
    for (float v : values)
    {
        if (!(std::fabs(v) < kDspTinyState))
            return false;
    }
    return true;
}

// True when no sample is NaN or infinite: one sum and one test, cheap enough once a block.
// (A NaN or infinity anywhere makes the sum non-finite; so would finite samples near the
// float limit, which no working stage holds.)
inline bool dspAllFinite(const float* samples, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += samples[i];
    return std::isfinite(sum);
}

// The same over a few state values.
inline bool dspAllFinite(std::initializer_list<float> values)
{
    return dspAllFinite(values.begin(), static_cast<int>(values.size()));
}

// The process-wide engine sample rate in Hz, shared by every engine of the process.
// 48000 until the processor sets it, which it does before it builds an engine.
float getEngineSampleRate();
void setEngineSampleRate(float rate);

// Base of every DSP building block: keeps the engine rate current at construction.
class cDspBase
{
public:
    cDspBase();
    virtual ~cDspBase() = default;

    virtual void setSampleRate(float rate);

    float getSampleRate() const { return m_sampleRate; }
    float getHalfSampleRate() const { return m_halfSampleRate; }

protected:
    float m_sampleRate;
    float m_halfSampleRate;
};

// One-pole gain ramp: each step covers a fixed fraction of the remaining distance.
class cDspFade : public cDspBase
{
public:
    cDspFade() = default;

    // The ramp loses range dB of the remaining distance in seconds; 0 (or less) is immediate.
    void setTime(float seconds);
    void setTarget(float value) { m_target = value; }
    void setStartValue(float value) { m_startValue = value; }
    // Jumps to the start value.
    void reset() { m_current = m_startValue; }
    float setStartToTarget()
    {
        m_startValue = m_target;
        return m_startValue;
    }

    // Once per sample; returns the gain after the step.
    float step()
    {
        m_current += (m_target - m_current) * m_coefficient;
        return m_current;
    }

    float getCurrent() const { return m_current; }
    float getTarget() const { return m_target; }
    float getStartValue() const { return m_startValue; }
    float getCoefficient() const { return m_coefficient; }

private:
    float m_coefficient = 1.0f;
    float m_current = 0.0f;
    float m_target = 0.0f;
    float m_startValue = 0.0f;
    float m_range = kDspSmoothingRangeDb; // dB per fade time
};
