#pragma once

#include "cDspDelayLine.h"
#include "cDspTables.h"
#include "cDspLfo.h"
#include "cDspVcf.h"

// One rotating source of model 3: a Doppler delay, a level and a brightness that follow the
// rotor's angle. The horn darkens through one pole, the bass through two. Audio thread.
template <typename tFilter>
class cDspRotaryRotor
{
public:
    virtual ~cDspRotaryRotor() = default;

    void initRotor();
    // Angle of this rotor against the others, radians.
    void setRotorPhase(float angle);
    void setRotorSpeed(float hz);
    void reset();

    void setAmplitudeDepth(float depth) { m_amplitudeDepth = depth; }
    void setLineDepth(float seconds) { m_line.setDepth(seconds); }
    void setFilterRange(float lowHz, float highHz) { m_filter.setRange(lowHz, highHz); }

    // exponent k shapes the level: m^k × A + (1 - A).
    float process(float x, int exponent)
    {
        const float m = m_rotor.next();
        const float delayed = m_line.process(x, 1.0f - m);
        const float a = power(m, exponent) * m_amplitudeDepth + (1.0f - m_amplitudeDepth);
        return m_filter.process(delayed * a, m * m);
    }

private:
    static float power(float m, int k)
    {
        float y = 1.0f;
        for (int i = 0; i < k; ++i)
            y *= m;
        return y;
    }

    cDspModDelayLineSimple m_line;
    cDspLfoFastSine m_rotor;
    tFilter m_filter;
    float m_amplitudeDepth = 0.0f;
};

class cDspRotaryHorn : public cDspRotaryRotor<cDspVcf>
{
public:
    static constexpr int kExponent = 16;
    float process(float x) { return cDspRotaryRotor<cDspVcf>::process(x, kExponent); }
};

class cDspRotaryBass : public cDspRotaryRotor<cDspVcf2>
{};

// Adds or subtracts 2π until the angle lies in -π..π.
float wrapRotorAngle(float angle);

template <typename tFilter>
void cDspRotaryRotor<tFilter>::initRotor()
{
    constexpr float kStartHz = 0.568f;
    m_line.setDepth(0.002f);
    m_line.setLfoFrequency(kStartHz);
    m_line.setLfoShape(cDspLfo::kFastSine);
    m_line.setLfoPhase(wrapRotorAngle(static_cast<float>(-kDspPi)));
    m_rotor.setPolarity(cDspLfoBase::kUnipolar);
    m_rotor.setFrequency(kStartHz);
    m_rotor.setPhase(0.0f);
    m_filter.setRange(300.0f, 1800.0f);
    m_filter.setLfoShape(cDspLfo::kFastSine);
    m_filter.setLfoFrequency(kStartHz);
    m_filter.setLfoPhase(0.0f);
}

template <typename tFilter>
void cDspRotaryRotor<tFilter>::setRotorPhase(float angle)
{
    m_line.setLfoPhase(wrapRotorAngle(static_cast<float>(angle - kDspPi)));
    m_rotor.setPhase(wrapRotorAngle(angle));
    m_filter.setLfoPhase(wrapRotorAngle(angle));
}

template <typename tFilter>
void cDspRotaryRotor<tFilter>::setRotorSpeed(float hz)
{
    m_line.setLfoFrequency(hz);
    m_rotor.setFrequency(hz);
    m_filter.setLfoFrequency(hz);
}

template <typename tFilter>
void cDspRotaryRotor<tFilter>::reset()
{
    m_line.reset();
    m_rotor.reset();
    m_filter.reset();
}
