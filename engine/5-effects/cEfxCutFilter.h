#pragma once

#include "cEfxSweptFilterBase.h"

// Effect type 16: a stereo state-variable filter whose corner and Q follow one manual value
// (position (v/127)⁴, gliding), one stage or two in series; no dry path. Audio thread.
class cEfxCutFilter : public cEfxSweptFilterBase
{
public:
    enum Parameter
    {
        kManual = 0,
        kSlope = 1,            // 0 one stage, 1 two stages in series
        kManualController = 99 // the manual value again, from its controller
    };

    cEfxCutFilter();
    ~cEfxCutFilter() override = default;

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

    int getManual() const { return m_manual; }
    int getSlope() const { return m_slope; }
    const cDspFade& getPosition() const { return m_position; }
    // stage 0 or 1, side 0 left or 1 right.
    const cDspStateVarFilter& getFilter(int stage, int side) const { return m_filters[stage][side]; }

private:
    void setFilterType(std::uint32_t type) override;
    void setManual(int value);

    // [stage][side]; all four run on stage 1 left's coefficients.
    cDspStateVarFilter m_filters[2][2];
    cDspFade m_position;
    int m_manual = 127;
    int m_slope = 0;
};
