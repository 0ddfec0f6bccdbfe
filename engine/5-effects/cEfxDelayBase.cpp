/*
 * Shared groundwork for the delay effects: preparing lines and ramps, checking parameters against
 * the type's table, and converting, applying and logging them. tailTime estimates how long the
 * echoes take to fade.
 */
#include "cEfxDelayBase.h"

#include "cEfxType.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMinTailFeedback = 0.02f;
constexpr float kMaxTailFeedback = 0.96f;
constexpr float kTailRange = -72.0f; // dB the tail time covers
constexpr double kFeedbackStep = 0.02;
constexpr double kMilliseconds = 1000.0;
constexpr double kPercent = 100.0;
} // namespace

float cEfxDelayBase::tailTime(float delay, float feedback)
{
    const float g = std::fabs(feedback);
    // The limits keep the logarithm finite and non-zero. Zero feedback therefore still yields
    // about 2.1 delays, and the upper limit about 203.
    const float limited = g < kMinTailFeedback ? kMinTailFeedback : std::min(g, kMaxTailFeedback);
    // Decibels to lose divided by decibels lost per pass, times the delay: 0.5 s at feedback 0.2
    // loses about 14 dB per pass and gives about 2.6 s.
    return static_cast<float>(static_cast<double>(delay * kTailRange) / (20.0 * std::log10(limited)));
}

void cEfxDelayBase::setupLine(cDspDelayLineIntp& line)
{
    line.setMaxDelay(kLineSeconds);
    line.setDelay(kLineSeconds);
}

void cEfxDelayBase::setupRamp(cDspFade& fade)
{
    fade.setTime(kRampSeconds);
    // Starting at 0 makes the first ramp rise from silence.
    fade.setStartValue(0.0f);
}

bool cEfxDelayBase::clampParameter(int index, int value, int& v) const
{
    const cEfxPrm* prm = cEfxType::getPrm(m_type, index);
    if (prm == nullptr)
        return false;
    v = prm->clamp(value);
    return true;
}

void cEfxDelayBase::setDelayParameter(cDspDelayLineIntp& line, int v, const char* format)
{
    const auto seconds = static_cast<float>(v / kMilliseconds);
    line.setDelay(seconds);
    logParameter(format, v, seconds);
}

void cEfxDelayBase::setFeedbackParameter(cDspFade& feedback, int v)
{
    feedback.setTarget(static_cast<float>(v * kFeedbackStep));
    // 2 * v is the gain in percent: 10 means 0.2, logged as 20 %.
    logParameter("EFX_PRM_FEEDBACK: (%d) %d %%", v, 2 * v);
}

void cEfxDelayBase::setLevelParameter(cDspFade& level, int v, const char* format)
{
    level.setTarget(static_cast<float>(v / kPercent));
    logParameter(format, v, v);
}
