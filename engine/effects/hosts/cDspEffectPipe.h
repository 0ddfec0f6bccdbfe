#pragma once

#include "cDspBiquadFilter.h"
#include "cDspDelayLine.h"
#include "cDspEffectOrgan.h"
#include "cDspLfo.h"

// The pipe organ's tremulant: a level wobble and a light pitch vibrato in six types, faded in
// over 0.5 s when switched on. Audio thread.
class cPipeTremulant
{
public:
    static constexpr int kTypeCount = 6;

    struct Type
    {
        std::int32_t rate;      // × 0.05 Hz
        std::int32_t amplitude; // × 0.01
        std::int32_t pitch;     // × 0.0001 s
    };

    cPipeTremulant();
    virtual ~cPipeTremulant() = default;

    void setOn(bool on);
    // Clamped to 0..5.
    void setType(int type);
    void reset();

    // One sample of both channels.
    void process(float inLeft, float inRight, float& outLeft, float& outRight);

    float getRate() const { return m_rate; }
    float getDepthTarget() const { return m_depth.getTarget(); }
    float getPitchDepth() const { return m_pitchDepth; }
    float getSwitchTarget() const { return m_switch.getTarget(); }
    static const Type& typeOf(int type);

private:
    cDspLfo m_lfo;
    cDspFade m_depth;
    cDspFade m_switch;
    cDspModDelayLineIntp m_lineA;
    cDspModDelayLineIntp m_lineB;
    float m_rate = 7.0f;
    float m_pitchDepth = 0.0001f;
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
    cDspFade m_output;
    float m_sendGain = 0.0f;
    int m_expressionValue = 127;
    int m_expressionMinimum = 0;
};
