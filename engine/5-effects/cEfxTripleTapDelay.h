#pragma once

#include "cEfxDelayBase.h"

// Effect type 10: three feedback delay lines, left, right and a centre line fed with the
// sum of both inputs whose echo sounds on both sides; each echo has its own level.
// Parameters: 0..2 delays L, R, C (ms), 3 feedback (v × 0.02), 4..6 levels L, R, C,
// 7 wet, 8 dry (%). Audio thread.
class cEfxTripleTapDelay : public cEfxDelayBase
{
public:
    enum Parameter
    {
        kDelayL = 0,
        kDelayR = 1,
        kDelayC = 2,
        kFeedback = 3,
        kLevelL = 4,
        kLevelR = 5,
        kLevelC = 6,
        kWet = 7,
        kDry = 8
    };
    enum Line
    {
        kLeft = 0,
        kRight = 1,
        kCentre = 2,
        kLineCount = 3
    };

    cEfxTripleTapDelay();
    ~cEfxTripleTapDelay() override = default;

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;
    // The tail of the longest of the three lines.
    float getTailTime() override;

    const cDspDelayLineIntp& getLine(int line) const { return m_lines[line]; }
    const cDspFade& getFeedback() const { return m_feedback; }
    const cDspFade& getLevel(int line) const { return m_levels[line]; }
    const cDspFade& getWet() const { return m_wet; }
    const cDspFade& getDry() const { return m_dry; }

private:
    cDspDelayLineIntp m_lines[kLineCount];
    cDspFade m_feedback;
    cDspFade m_levels[kLineCount];
    cDspFade m_wet;
    cDspFade m_dry;
};
