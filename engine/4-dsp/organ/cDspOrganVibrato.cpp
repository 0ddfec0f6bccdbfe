/*
 * Makes vibrato and chorus from one modulated delay line. The mode and the on switch are stored
 * and then turned by update into dry level, wet level and depth, while rate and shape stay as the
 * constructor set them.
 */
#include "cDspOrganVibrato.h"

#include <algorithm>

namespace
{
constexpr float kRateHz = 6.1273f;
constexpr float kMaxDelaySeconds = 0.025f;
constexpr float kChorusLevel = 0.59425f;
// Indexed by mode / 2, so kMaxMode may be at most 5.
constexpr float kDepths[] = { 0.00048f, 0.00074f, 0.00106f }; // seconds, by mode pair
} // namespace

cDspVibratoVox::cDspVibratoVox()
{
    m_line.setDryLevel(1.0f);
    m_line.setWetLevel(0.0f);
    m_line.setFeedback(0.0f);
    m_line.setMaxDelay(kMaxDelaySeconds);
    m_line.setDelay(0.0f);
    m_line.setDepth(kDepths[0]);
    m_line.setLfoFrequency(kRateHz);
    m_line.setLfoShape(cDspLfo::kTri);
    m_line.setLfoPhase(0.0f);
    // Replaces the levels and depth set above with those for the stored mode and switch.
    update();
}

cDspVibratoVox::Setting cDspVibratoVox::settingOf(bool on, int mode)
{
    if (!on)
        return { 1.0f, 0.0f, 0.0f };
    const int m = std::clamp(mode, 0, kMaxMode);
    const float depth = kDepths[m / 2];
    // Even modes give the delayed signal alone, odd ones an equal mix: mode 3 is 0.59425 dry and
    // wet at 0.00074 s.
    return m % 2 == 0 ? Setting { 0.0f, 1.0f, depth } : Setting { kChorusLevel, kChorusLevel, depth };
}

void cDspVibratoVox::setMode(int mode)
{
    m_mode = std::clamp(mode, 0, kMaxMode);
    update();
}

void cDspVibratoVox::setOn(bool on)
{
    m_on = on ? 1 : 0;
    update();
}

void cDspVibratoVox::update()
{
    const Setting s = settingOf(m_on != 0, m_mode);
    m_line.setDryLevel(s.dry);
    m_line.setWetLevel(s.wet);
    m_line.setDepth(s.depth);
}
