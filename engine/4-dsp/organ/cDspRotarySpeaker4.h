#pragma once

#include "cDspBiquadFilter.h"
#include "cDspDelayLine.h"
#include "cDspLfo.h"
#include "cDspRotarySpeakerBase.h"

// The lighter rotary speaker: two Doppler lines and two level oscillators per band, the plain
// bands mixed in, and modulation depths that glide with the speed (deeper when slow).
// Audio thread.
class cDspRotarySpeaker4 : public cDspRotarySpeakerCommon
{
public:
    cDspRotarySpeaker4();

    void reset() override;
    void updateBlock() override;
    void process(const float* in, float* outLeft, float* outRight) override;

    float getHornAmplitudeDepth() const { return m_hornAmplitude.getCurrent(); }
    float getHornDopplerDepth() const { return m_hornDoppler.getCurrent(); }
    float getBassDopplerDepth() const { return m_bassDoppler.getCurrent(); }

protected:
    void onSpeedChange(const SpeedChange& change) override;

private:
    struct Band
    {
        cDspModDelayLineSimple line1;
        cDspModDelayLineSimple line2;
        cDspLfo amplitude1;
        cDspLfo amplitude2;

        void init(float hz, float secondPhase);
        void setSpeed(float hz, float dopplerDepth);
        void reset();
    };

    float m_hornSecondPhase;
    float m_bassSecondPhase;
    float m_hornResonanceHz = 2000.0f;
    float m_hornResonanceDb = 12.0f;
    float m_hornResonanceQ = 2.0f;
    float m_hornInputGain = 1.0f;
    float m_bassAmplitudeDepth = 0.4f;

    cDspBlockGlide m_hornAmplitude;
    cDspBlockGlide m_hornDoppler;
    cDspBlockGlide m_bassDoppler;

    cDspCrossover m_crossover;
    Band m_horn;
    cDspBiquadFilter m_hornResonance;
    cDspBiquadFilter m_hornLowPass;
    cDspBiquadFilter m_bassLowPass;
    Band m_bass;
};
