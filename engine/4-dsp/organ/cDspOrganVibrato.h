#pragma once

#include "cDspDelayLine.h"

#include <cstdint>

// The transistor organs' vibrato (the Vox's and the Farfisa's are one circuit): a delay swept
// by a 6.1273 Hz triangle. Even modes are pitch
// vibrato, odd modes mix dry and delayed (chorus); the depth grows with the mode pair.
// Audio thread.
class cDspVibratoVox
{
public:
    static constexpr int kMaxMode = 5;

    cDspVibratoVox();
    virtual ~cDspVibratoVox() = default;

    // Clamped to 0..5.
    void setMode(int mode);
    void setOn(bool on);
    int getMode() const { return m_mode; }
    bool isOn() const { return m_on != 0; }

    void reset() { m_line.reset(); }
    float process(float x)
    {
        float y;
        m_line.process(&x, &y);
        return y;
    }

    struct Setting
    {
        float dry;
        float wet;
        float depth; // seconds
    };
    // What the delay line gets for the state.
    static Setting settingOf(bool on, int mode);

private:
    void update();

    cDspModDelayLineIntp m_line;
    std::int32_t m_mode = 0;
    std::int32_t m_on = 0;
};

// The Farfisa's vibrato is the same circuit.
class cDspVibratoFarfisa : public cDspVibratoVox
{};
