#pragma once

#include "cDspEnvelopeDetector.h"
#include "cDspLfo.h"
#include "cEfxSweptFilterBase.h"

// Effect type 15: a stereo swept state-variable filter whose position (the sweep, 0 at the
// low frequency and Q, 1 at the high ones) follows an LFO (auto-wah), the manual value (pedal
// wah) or the input's envelope through a gate (touch wah). Audio thread.
class cEfxWah : public cEfxSweptFilterBase
{
public:
    enum Mode
    {
        kLfoMode = 0,
        kManualMode = 1,
        kEnvelopeMode = 2
    };
    enum Parameter
    {
        kMode = 0,
        kManual = 1,
        kLfoRate = 7,
        kLfoCurve = 8,
        kBalance = 9,
        kEnvThreshold = 10,
        kEnvAttackTime = 11,
        kEnvReleaseTime = 12,
        kManualController = 99 // the manual value again, from its controller
    };

    cEfxWah();
    ~cEfxWah() override = default;

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

    Mode getMode() const { return m_mode; }
    int getManual() const { return m_manual; }
    // The sweep of the last sample, 0..1.
    float getSweep() const { return m_sweep; }
    float getEnvelopePosition() const { return m_envelopePosition; }
    bool isGateOpen() const { return m_gateOpen; }
    const cDspStateVarFilter& getFilter(int side) const { return side == 0 ? m_filterL : m_filterR; }
    const cDspFade& getWet() const { return m_wet; }
    const cDspFade& getDry() const { return m_dry; }

private:
    void setFilterType(std::uint32_t type) override;
    void updateMode();
    // Advances the envelope position one sample on the input pair.
    float stepEnvelope(float x, float y);

    cDspStateVarFilter m_filterL;
    cDspStateVarFilter m_filterR; // runs on the left filter's coefficients
    cDspLfo m_lfo;
    cDspFade m_wet;
    cDspFade m_dry;
    cDspFade m_manualAmount;
    cDspFade m_lfoAmount;
    int m_manual = 127;
    Mode m_mode = kLfoMode;
    int m_lfoCurve = 0;            // 1 squares the LFO value
    float m_threshold = 0.0f;      // linear amplitude
    float m_envelopeAttack = 1.0f; // one-pole coefficients
    float m_envelopeRelease = 1.0f;
    float m_returnCoefficient = 1.0f;
    float m_envelopePosition = 0.0f;
    cDspEnvelopeDetector m_detector;
    bool m_gateOpen = false;
    float m_sweep = 0.0f;
};
