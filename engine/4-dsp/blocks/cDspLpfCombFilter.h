#pragma once

#include "cDspBase.h"
#include "cRtMemory.h"

#include <cstdint>

// The feedback buffer that the comb and the all-pass share: it wraps at the delay, so a
// buffer sized for the longest delay serves every shorter one.
class cDspFeedbackDelay : public cDspBase
{
public:
    static constexpr std::uint32_t kMaxSize = 480000; // samples

    cDspFeedbackDelay();

    // Reallocates 1..kMaxSize samples; the delay is kept within the new size.
    void setSize(std::uint32_t samples);
    // Clamped to 1..size.
    void setDelaySamples(std::uint32_t samples);
    void setFeedback(float gain) { m_feedback = gain; }
    void clear();
    // Every sample the delay holds is zero.
    bool isClear() const;

    std::uint32_t getSize() const { return m_size; }
    std::uint32_t getDelaySamples() const { return m_delay; }
    float getFeedback() const { return m_feedback; }

protected:
    float& current() { return m_buffer[m_position]; }
    void advance()
    {
        // >= rather than ==: after the delay was lowered below the position it wraps at once.
        if (++m_position >= m_delay)
            m_position = 0;
    }

    std::uint32_t m_size = 0;
    cRtVector<float> m_buffer; // real-time memory: buffers are sized while playing
    std::uint32_t m_delay = 0;
    std::uint32_t m_position = 0;
    float m_feedback = 0.0f;
};

// Schroeder all-pass: out = buffered - in; buffer = in + buffered × feedback.
class cDspAllPassFilter : public cDspFeedbackDelay
{
public:
    float process(float x)
    {
        float& slot = current();
        const float buffered = slot;
        slot = buffered * m_feedback + x;
        advance();
        return buffered - x;
    }
};

// Feedback comb with a one-pole low-pass in its loop (damping 0 = no low-pass).
class cDspLpfCombFilter : public cDspFeedbackDelay
{
public:
    void setMaxDelay(float seconds);
    void setDelay(float seconds);
    void setDamp(float damping)
    {
        m_damp = damping;
        m_undamp = 1.0f - damping;
    }
    float getDamp() const { return m_damp; }
    float getFilterState() const { return m_filterState; }

    void clear();
    bool isClear() const { return cDspFeedbackDelay::isClear() && m_filterState == 0.0f; }

    float process(float x)
    {
        float& slot = current();
        const float y = slot;
        m_filterState = y * m_undamp + m_filterState * m_damp;
        slot = m_filterState * m_feedback + x;
        advance();
        return y;
    }

private:
    float m_damp = 0.0f;
    float m_undamp = 0.0f;
    float m_filterState = 0.0f;
};
