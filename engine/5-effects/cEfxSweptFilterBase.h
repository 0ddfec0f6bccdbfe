#pragma once

#include "cDspStateVarFilter.h"
#include "cEfx.h"

// What the swept state-variable filter types (wah, cut filter) share: the filter's response
// and its frequency and Q range (parameters 2 to 6, with their log lines), from the low end
// at position 0 to the high end at position 1. Audio thread.
class cEfxSweptFilterBase : public cEfx
{
public:
    enum SweepParameter
    {
        kType = 2,     // 0 low-pass, 1 high-pass, 2 band-pass, 3 low minus high
        kLowFreq = 3,  // v × 100 Hz at position 0
        kHighFreq = 4, // v × 100 Hz at position 1
        kLowQ = 5,     // v × 0.1 at position 0
        kHighQ = 6     // v × 0.1 at position 1
    };

    float frequencyAt(float position) const { return m_lowFrequency + position * m_frequencySpan; }
    float qAt(float position) const { return m_lowQ + position * m_qSpan; }

protected:
    // 500 to 2500 Hz, Q 3.3 throughout.
    void setStartRange();
    // Parameters 2..6 with value v already clamped; false for any other index.
    bool setSweepParameter(int index, int v);
    // Sets every filter of the type to the response.
    virtual void setFilterType(std::uint32_t type) = 0;

private:
    float m_lowQ = 3.3f;
    float m_highQ = 3.3f;
    float m_qSpan = 0.0f;
    float m_lowFrequency = 500.0f;   // Hz
    float m_highFrequency = 2500.0f; // Hz
    float m_frequencySpan = 2000.0f; // Hz
};
