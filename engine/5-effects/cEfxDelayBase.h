#pragma once

#include "cDspDelayLine.h"
#include "cEfx.h"

// What the feedback delay types share: one-second lines, 0.012 s level ramps, the delay,
// feedback and level parameters with their log lines, and the tail-time rule. Audio thread.
class cEfxDelayBase : public cEfx
{
public:
    static constexpr float kLineSeconds = 1.0f;
    static constexpr float kRampSeconds = 0.012f;

    // Seconds the echoes of a line of delay seconds need to fall by 72 dB at the feedback
    // gain (its magnitude, taken as at least 0.02 and at most 0.96).
    static float tailTime(float delay, float feedback);

protected:
    // type: the effect type number whose table clamps the values.
    explicit cEfxDelayBase(int type) : m_type(type) {}

    // Sized for the whole second, with that as its delay.
    static void setupLine(cDspDelayLineIntp& line);
    // The ramp time, starting from 0 at the next reset.
    static void setupRamp(cDspFade& fade);

    // The clamped value of parameter index; false outside the type's table.
    bool clampParameter(int index, int value, int& v) const;
    // v ms as the line's delay; format logs v and the seconds.
    static void setDelayParameter(cDspDelayLineIntp& line, int v, const char* format);
    // v × 0.02 as the feedback ramp's target.
    static void setFeedbackParameter(cDspFade& feedback, int v);
    // v % as a level ramp's target; format logs v twice.
    static void setLevelParameter(cDspFade& level, int v, const char* format);

private:
    int m_type;
};
