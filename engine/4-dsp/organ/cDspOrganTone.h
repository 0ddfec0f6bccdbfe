#pragma once

#include "cDspBiquadFilter.h"

#include <cstdint>

// The tone-wheel organ's percussion tone filter: a high shelf and two first-order high-passes.
// Mode 0 is the normal (bright, thin) percussion, any other mode the soft one. Audio thread.
class cDspPercussionFilter
{
public:
    cDspPercussionFilter();
    virtual ~cDspPercussionFilter() = default;

    // The current mode leaves the filters untouched; a new one glides to its design.
    void setMode(int mode);
    int getMode() const { return m_mode; }
    void reset();

    float process(float x) { return m_highPass2.process(m_highPass1.process(m_shelf.process(x))); }

private:
    cDspBiquadFilter m_shelf;
    cDspFirstOrderFilter m_highPass1;
    cDspFirstOrderFilter m_highPass2;
    std::int32_t m_mode = -1;
};

// Organ expression: mode 0 turns the level down with the value; mode 1 (tonal) also hands
// the sound over to a path that keeps only the lows and the highs. Values 0..127. Audio thread.
class cDspOrganExpression
{
public:
    static constexpr int kMaxValue = 127;

    cDspOrganExpression();
    virtual ~cDspOrganExpression() = default;

    void setMode(int mode) { m_mode = mode; }
    void setValue(int value) { m_value = value; }
    void setMinimum(int minimum) { m_minimum = minimum; }
    // New fade targets after a change of mode, value or minimum.
    void update();
    void reset();

    float process(float y)
    {
        const float direct = m_direct.step();
        const float filtered = m_filtered.step();
        return direct * y + filtered * (m_lowBand.process(y) + m_highBand.process(y));
    }

    float getDirectTarget() const { return m_direct.getTarget(); }
    float getFilteredTarget() const { return m_filtered.getTarget(); }

private:
    void updateVolume();
    void updateTonal();

    std::int32_t m_mode = 0;
    std::int32_t m_value = kMaxValue;
    std::int32_t m_minimum = 26;
    cDspBiquadFilterStatic m_lowBand;
    cDspBiquadFilterStatic m_highBand;
    cDspFade m_filtered;
    cDspFade m_direct;
};

// The organ's volume filter: a -5.6 dB shelf above 220 Hz, scaled by 0.53703 and faded against the
// unfiltered signal (mix 1 = unfiltered). Audio thread.
class cDspVolumeFilter
{
public:
    cDspVolumeFilter();
    virtual ~cDspVolumeFilter() = default;

    void setOn(bool on) { m_mix.setTarget(on ? 0.0f : 1.0f); }
    float getMixTarget() const { return m_mix.getTarget(); }
    void reset();

    float process(float x)
    {
        const float mix = m_mix.step();
        return static_cast<float>(m_shelf.process(x) * 0.53703) * (1.0f - mix) + mix * x;
    }

private:
    cDspBiquadFilterStatic m_shelf;
    cDspFade m_mix;
};
