#pragma once

#include "cEfxDelayBase.h"

// Effect types 8 and 9: two feedback delay lines, left and right, with feedback, wet and
// dry ramps. Parameters: 0 delay L, 1 delay R (ms), 2 feedback (v × 0.02), 3 wet, 4 dry (%).
class cEfxStereoDelay : public cEfxDelayBase
{
public:
    enum Parameter
    {
        kDelayL = 0,
        kDelayR = 1,
        kFeedback = 2,
        kWet = 3,
        kDry = 4
    };

    void init() override;
    void reset() override;
    void close() override {}
    void setParameter(int index, int value) override;

    const cDspDelayLineIntp& getLine(int side) const { return side == 0 ? m_left : m_right; }
    const cDspFade& getFeedback() const { return m_feedback; }
    const cDspFade& getWet() const { return m_wet; }
    const cDspFade& getDry() const { return m_dry; }

protected:
    using cEfxDelayBase::cEfxDelayBase;

    // crossed: each line feeds back and sounds on the other side.
    template <bool crossed>
    void render(const float* inL, const float* inR, float* outL, float* outR, int frames);

    cDspDelayLineIntp m_left;
    cDspDelayLineIntp m_right;
    cDspFade m_feedback;
    cDspFade m_wet;
    cDspFade m_dry;
};

// Effect type 8: each channel echoes itself; the tail follows the longer line.
class cEfxDelay : public cEfxStereoDelay
{
public:
    cEfxDelay();
    ~cEfxDelay() override = default;

    static const cEfxPrm* getPrm(int index);

    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    float getTailTime() override;
};

// Effect type 9: each channel's echo sounds on the other side and feeds back through the
// other line, so the echoes alternate (ping-pong); the tail follows the mean delay.
class cEfxCrossDelay : public cEfxStereoDelay
{
public:
    cEfxCrossDelay();
    ~cEfxCrossDelay() override = default;

    static const cEfxPrm* getPrm(int index);

    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    float getTailTime() override;
};
