#pragma once

#include "cDspBase.h"
#include "cDspBiquadDesign.h"

#include <cstdint>

// The effects' fixed and swept filters, one sample at a time: the biquad that glides to a new
// design, the same designs applied at once, the first-order filter and shelves, the
// fourth-order Linkwitz-Riley section and the two-way crossover. Sines, cosines and
// exponentials come from the shared tables. Audio thread; nothing here allocates.

// One sample of a linear coefficient glide: while count runs, current adds step, and the
// last step lands on the target exactly, free of accumulated rounding.
template <typename Coefficients>
inline void dspGlideStep(Coefficients& current, const Coefficients& target, const Coefficients& step,
                         std::uint32_t& count)
{
    if (count == 0)
        return;
    if (--count == 0)
        current = target;
    else
        dspAddStep(current, step);
}

// Highest normalised frequency a biquad or LR4 design uses. At half the rate the poles would
// sit on the unit circle; 16 table steps below it they stay inside at every Q up to 12.
constexpr float kDspBiquadMaxFrequency = 0.998046875f; // (8192 - 16) / 8192

// The design of type (cDspBiquadFilter::Type) at hz, with q and, for the peaking and shelf
// types, gainDb, at a rate of twice halfRate. q below 0.01 counts as 0.01.
cDspBiquadCoefficients dspDesignBiquad(int type, float hz, float q, float gainDb, float halfRate);

// Transposed direct form II.
inline float dspBiquadSample(const cDspBiquadCoefficients& k, float x, float& z1, float& z2)
{
    const float y = k.b0 * x + z1;
    z1 = k.b1 * x + z2 - k.a1 * y;
    z2 = k.b2 * x - k.a2 * y;
    return y;
}

// Biquad whose coefficients glide linearly to each new design over kGlideSamples.
class cDspBiquadFilter : public cDspBase
{
public:
    // Design types of both biquads; 0 and any number from 9 up pass the signal unchanged.
    enum Type
    {
        kThru = kDspBiquadThru,
        kLowPass = kDspBiquadLowPass,
        kHighPass = kDspBiquadHighPass,
        kBandPass = kDspBiquadBandPass, // 0 dB peak
        kNotch = kDspBiquadNotch,
        kAllPass = kDspBiquadAllPass,
        kPeaking = kDspBiquadPeaking,
        kLowShelf = kDspBiquadLowShelf,
        kHighShelf = kDspBiquadHighShelf
    };

    static constexpr std::uint32_t kGlideSamples = 512;

    cDspBiquadFilter() = default;

    // Designs the target and starts a glide from the current coefficients.
    void setFilter(int type, float hz, float q, float gainDb);
    // Glide ended at the target, state cleared.
    void reset();
    // Once a block: a tiny state becomes exact zeros.
    void settle()
    {
        if (dspAllTiny({ m_z1, m_z2 }))
            m_z1 = m_z2 = 0.0f;
    }
    // Target, current coefficients, steps and glide count of other (one design, two channels).
    void copyCoefficients(const cDspBiquadFilter& other);

    float process(float x)
    {
        dspGlideStep(m_current, m_target, m_step, m_glideCount);
        return dspBiquadSample(m_current, x, m_z1, m_z2);
    }

    const cDspBiquadCoefficients& getTarget() const { return m_target; }
    const cDspBiquadCoefficients& getCurrent() const { return m_current; }
    std::uint32_t getGlideCount() const { return m_glideCount; }

private:
    cDspBiquadCoefficients m_target;
    float m_z1 = 0.0f;
    float m_z2 = 0.0f;
    cDspBiquadCoefficients m_current;
    cDspBiquadCoefficients m_step { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    std::uint32_t m_glideCount = 0;
};

// The biquad designs (cDspBiquadFilter::Type) written straight into the coefficients, without a glide.
class cDspBiquadFilterStatic : public cDspBase
{
public:
    cDspBiquadFilterStatic() = default;

    void setFilter(int type, float hz, float q, float gainDb);
    void reset()
    {
        m_z1 = 0.0f;
        m_z2 = 0.0f;
    }
    float process(float x) { return dspBiquadSample(m_coefficients, x, m_z1, m_z2); }

    const cDspBiquadCoefficients& getCoefficients() const { return m_coefficients; }

private:
    cDspBiquadCoefficients m_coefficients;
    float m_z1 = 0.0f;
    float m_z2 = 0.0f;
};

// First-order filter (low-pass, high-pass, all-pass, low and high shelf) whose coefficients
// glide to each new design over kGlideSamples.
class cDspFirstOrderFilter : public cDspBase
{
public:
    enum Type
    {
        kThru = 0,
        kLowPass = 1,
        kHighPass = 2,
        kAllPass = 3,
        kLowShelf = 4,  // gain 1 at half the rate
        kHighShelf = 5, // gain 1 at 0 Hz
    };

    static constexpr std::uint32_t kGlideSamples = 64;

    struct Coefficients
    {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float a1 = 0.0f;
    };

    friend void dspAddStep(Coefficients& current, const Coefficients& step)
    {
        current.b0 += step.b0;
        current.b1 += step.b1;
        current.a1 += step.a1;
    }

    cDspFirstOrderFilter() = default;

    // gainDb for the shelves only; any other type passes the signal unchanged.
    void setFilter(int type, float hz, float gainDb);
    void reset();

    float process(float x)
    {
        dspGlideStep(m_current, m_target, m_step, m_glideCount);
        const float y = m_current.b0 * x + m_state;
        m_state = m_current.b1 * x - m_current.a1 * y;
        return y;
    }

    const Coefficients& getTarget() const { return m_target; }
    const Coefficients& getCurrent() const { return m_current; }
    std::uint32_t getGlideCount() const { return m_glideCount; }

    // The design of type at the normalised frequency w (0..1).
    static Coefficients design(int type, float w, float gainDb);

private:
    Coefficients m_target;
    float m_state = 0.0f;
    Coefficients m_current;
    Coefficients m_step { 0.0f, 0.0f, 0.0f };
    std::uint32_t m_glideCount = 0;
};

// Fourth-order Linkwitz-Riley section: two identical Butterworth biquads in direct form I,
// the second fed by the first's output history.
class cDspLR4Filter : public cDspBase
{
public:
    enum Type
    {
        kLowPass = 0,
        kHighPass = 1
    };

    cDspLR4Filter() = default;

    // Any type but the two above passes the signal unchanged.
    void setFilter(int type, float hz);
    void reset();
    // Once a block: a tiny state becomes exact zeros.
    void settle()
    {
        if (dspAllTiny({ m_x1, m_x2, m_y1, m_y2, m_z1, m_z2 }))
            m_x1 = m_x2 = m_y1 = m_y2 = m_z1 = m_z2 = 0.0f;
    }

    float process(float x)
    {
        const cDspBiquadCoefficients& k = m_coefficients;
        const float y = k.b0 * x + k.b1 * m_x1 + k.b2 * m_x2 - k.a1 * m_y1 - k.a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        const float z = k.b0 * y + k.b1 * m_y1 + k.b2 * m_y2 - k.a1 * m_z1 - k.a2 * m_z2;
        m_z2 = m_z1;
        m_z1 = z;
        m_y2 = m_y1;
        m_y1 = y;
        return z;
    }

    const cDspBiquadCoefficients& getCoefficients() const { return m_coefficients; }

private:
    cDspBiquadCoefficients m_coefficients;
    float m_x1 = 0.0f;
    float m_x2 = 0.0f;
    float m_y1 = 0.0f;
    float m_y2 = 0.0f;
    float m_z1 = 0.0f;
    float m_z2 = 0.0f;
};

// Two-way split at one frequency: a Butterworth low-pass biquad gives the low band, an LR4
// high-pass the high band. The owner runs both on the same input sample.
class cDspCrossover : public cDspBase
{
public:
    cDspCrossover() = default;

    void setFrequency(float hz);
    void reset();
    // Once a block: tiny states of both bands become exact zeros.
    void settle()
    {
        m_low.settle();
        m_high.settle();
    }
    void setSampleRate(float rate) override;

    float processLow(float x) { return m_low.process(x); }
    float processHigh(float x) { return m_high.process(x); }

    const cDspBiquadFilter& getLowFilter() const { return m_low; }
    const cDspLR4Filter& getHighFilter() const { return m_high; }

private:
    cDspBiquadFilter m_low;
    cDspLR4Filter m_high;
};
