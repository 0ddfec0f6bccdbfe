#pragma once

#include "cDspLfo.h"
#include "cDspBase.h"

// Swept one-pole low-pass: the sweep control c (0..1, from the owner) moves the corner
// between the two limits of setRange.
class cDspVcf : public cDspBase
{
public:
    cDspVcf();

    void setRange(float lowHz, float highHz);
    // The owners configure this LFO; the sweep itself comes from process's control.
    void setLfoShape(int shape) { m_lfo.setShape(shape); }
    void setLfoFrequency(float hz) { m_lfo.setFrequency(hz); }
    void setLfoPhase(float angle) { m_lfo.setPhase(angle); }
    void reset();

    float process(float x, float c) { return section(x, pole(c), m_y1); }

protected:
    float pole(float c) const { return m_lowPole + c * m_poleRange; }
    // y = (1 + p)·x - p·y with p = -exp(-π·w): unity gain at DC.
    static float section(float x, float p, float& y)
    {
        y = (1.0f + p) * x - p * y;
        return y;
    }

    float m_lowPole = 0.0f;
    float m_poleRange = 0.0f;
    float m_y1 = 0.0f;
    cDspLfo m_lfo;
};

// Two of the same one-pole sections in series (12 dB per octave).
class cDspVcf2 : public cDspVcf
{
public:
    void reset();

    float process(float x, float c)
    {
        const float p = pole(c);
        return section(section(x, p, m_y1), p, m_y2);
    }

private:
    float m_y2 = 0.0f;
};
