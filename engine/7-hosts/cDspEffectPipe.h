#pragma once

#include "cDspBiquadFilter.h"
#include "cDspEffectOrgan.h"
#include "cEfxTremulant.h"

// The pipe organ's tremulant: the tremulant effect in one of six types of rate, wobble and
// pitch depth, faded in over 0.5 s when switched on. Audio thread.
class cPipeTremulant
{
public:
    static constexpr int kTypeCount = 6;

    // In the tremulant's own units: rate × 0.05 Hz, amplitude %, pitch × 0.1 ms.
    struct Type
    {
        std::int32_t rate;
        std::int32_t amplitude;
        std::int32_t pitch;
    };

    cPipeTremulant();
    virtual ~cPipeTremulant();

    void setOn(bool on);
    // Clamped to 0..5.
    void setType(int type);
    int getType() const { return m_type; }
    bool isOn() const { return m_on; }
    void reset() { m_tremulant.reset(); }

    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int frames)
    {
        m_tremulant.process(inLeft, inRight, outLeft, outRight, frames);
    }

    static const Type& typeOf(int type);

private:
    cEfxTremulant m_tremulant;
    int m_type = 0;
    bool m_on = false;
};

// The pipe organ's brilliance: one 1 kHz shelf design for both channels. Audio thread.
class cPipeBrilliance
{
public:
    cPipeBrilliance();
    virtual ~cPipeBrilliance() = default;

    // Clamped to -12..12 dB.
    void setBrilliance(int db);
    float getBrilliance() const { return m_db; }
    void reset();
    void process(float& left, float& right)
    {
        left = m_left.process(left);
        right = m_right.process(right);
    }

private:
    float m_db = 0.0f;
    cDspBiquadFilter m_left;
    cDspBiquadFilter m_right;
};

// Host 8, the pipe organ: tremulant, brilliance, output level and reverb send on its stereo
// pair of lines, which serve as both source buses and the input. Parameters 1001..1006.
class cDspEffectPipe : public cDspEffectLineSet
{
public:
    enum Parameter
    {
        kExpressionValue = 1001,
        kExpressionMinimum = 1002,
        kSendLevel = 1003,
        kTremulantOn = 1004,
        kTremulantType = 1005,
        kBrilliance = 1006
    };

    cDspEffectPipe();

    void render(cBlockBuffer** inputs, cBlockBuffer** outputs) override;
    void reset() override;
    void setParameter(int id, int value) override;

    const cPipeTremulant& getTremulant() const { return m_tremulant; }
    const cPipeBrilliance& getBrilliance() const { return m_brilliance; }
    float getOutputTarget() const { return m_output.getTarget(); }
    float getSendGain() const { return m_sendGain; }

protected:
    void assignBuses() override;

private:
    void updateOutputLevel();

    cPipeTremulant m_tremulant;
    cPipeBrilliance m_brilliance;
    float m_left[kDspBlockSize] = {};
    float m_right[kDspBlockSize] = {};
    cDspFade m_output;
    float m_sendGain = 0.0f;
    int m_expressionValue = 127;
    int m_expressionMinimum = 0;
};
