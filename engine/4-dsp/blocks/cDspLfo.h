#pragma once

#include "cDspBase.h"
#include "cDspLfoCore.h"

#include <cstdint>

// Low-frequency oscillators of the effects: one value per call, one call per sample.
class cDspLfoBase : public cDspBase
{
public:
    enum Polarity : std::uint32_t
    {
        kBipolar = 0, // -1..1
        kUnipolar = 1 // 0..1
    };

    virtual void setPolarity(std::uint32_t polarity) = 0;
    virtual void setFrequency(float hz) = 0;
    virtual void setPhase(float angle) = 0; // radians
    virtual void reset() = 0;
    virtual void process(float* out) = 0;

    float next()
    {
        float value;
        process(&value);
        return value;
    }
};

// The shapes driven by a phase accumulator that runs over -1..1 once per period.
class cDspLfoAccumulator : public cDspLfoBase
{
public:
    void setPolarity(std::uint32_t polarity) override;
    void setFrequency(float hz) override;
    void setPhase(float angle) override;
    void reset() override;

protected:
    // Advances the accumulator and returns it shifted by the phase offset, in -1..1.
    float stepPhase();
    bool isUnipolar() const { return m_polarity == kUnipolar; }

    cDspLfoPhase m_phase;
    std::uint32_t m_polarity = kBipolar;
    float m_phaseOffset = 0.0f;
};

class cDspLfoSaw : public cDspLfoAccumulator
{
public:
    void process(float* out) override;
};

class cDspLfoTri : public cDspLfoAccumulator
{
public:
    void process(float* out) override;
};

class cDspLfoSquare : public cDspLfoAccumulator
{
public:
    void process(float* out) override;
};

// A true sine: its accumulator runs over 0..2π and its phase offset is the angle itself.
class cDspLfoSine : public cDspLfoAccumulator
{
public:
    void setFrequency(float hz) override;
    void setPhase(float angle) override;
    void process(float* out) override;
};

// Parabolic sine with one refinement step: no trigonometric call per sample.
class cDspLfoFastSine : public cDspLfoAccumulator
{
public:
    void process(float* out) override;
};

// The bare parabola 4p(1 - |p|).
class cDspLfoSuperFastSine : public cDspLfoAccumulator
{
public:
    void process(float* out) override;
};

// A new random value in -1..1 every sample; outputs 0 until its first reset seeds it.
class cDspLfoNoise : public cDspLfoBase
{
public:
    void setPolarity(std::uint32_t) override {}
    void setFrequency(float) override {}
    void setPhase(float) override {}
    void reset() override;
    void process(float* out) override;

private:
    std::uint32_t m_state = 0;
};

// Smoothstep of the triangle: a sine-like curve with flat peaks.
class cDspLfoSmoothSine : public cDspLfoAccumulator
{
public:
    void process(float* out) override;
};

// The effects' LFO: owns one object of each shape and forwards every call to the selected one.
class cDspLfo : public cDspLfoBase
{
public:
    enum Shape
    {
        kSaw = 0,
        kTri = 1,
        kSquare = 2,
        kSine = 3,
        kFastSine = 4,
        kSuperFastSine = 5,
        kNoise = 6,
        kSmoothSine = 7,
        kShapeCount = 8
    };

    cDspLfo();

    void setSampleRate(float rate) override;
    void setPolarity(std::uint32_t polarity) override;
    void setFrequency(float hz) override;
    void setPhase(float angle) override;
    void reset() override;
    void process(float* out) override;

    // Any number is stored; one outside 0..7 keeps the previous waveform.
    void setShape(int shape);
    int getShape() const { return m_shape; }

private:
    void applyShape();
    cDspLfoBase* waveform(int shape);

    int m_shape = kSaw;
    cDspLfoBase* m_selected = nullptr;
    std::uint32_t m_polarity = kBipolar;
    float m_frequency = 1.0f;
    float m_phase = 0.0f;

    cDspLfoSaw m_saw;
    cDspLfoTri m_tri;
    cDspLfoSquare m_square;
    cDspLfoSine m_sine;
    cDspLfoFastSine m_fastSine;
    cDspLfoSuperFastSine m_superFastSine;
    cDspLfoNoise m_noise;
    cDspLfoSmoothSine m_smoothSine;
};
