#pragma once

#include "cDspEnvelopeDetector.h"
#include "cEfx.h"

// Effect type 17: stereo feed-forward compressor. A peak envelope per channel (or both
// following the louder channel when linked) drives a decibel gain computer with threshold,
// ratio and a soft knee, then the make-up gain. Audio thread.
class cEfxCompressor : public cEfx
{
public:
    enum Parameter
    {
        kThreshold = 0,
        kRatio = 1,
        kKneeWidth = 2,
        kAttackTime = 3,
        kReleaseTime = 4,
        kMakeup = 5,
        kStereoLink = 6
    };

    // The detectors hear the rectified input scaled by this (a sine's peak reads as its RMS + 3 dB).
    static constexpr double kDetectorScale = 1.414;

    cEfxCompressor();
    ~cEfxCompressor() override = default;

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

    // The linear gain for an envelope; 1 for an envelope at or below 0 (silence), at every ratio.
    float computeGain(float envelope) const;

    float getThreshold() const { return m_threshold; }
    float getRatio() const { return m_ratio; }
    float getKneeWidth() const { return m_kneeWidth; }
    float getKnee() const { return m_knee; }
    float getMakeup() const { return m_makeup; }
    bool isLinked() const { return m_link; }
    // side 0 left, 1 right.
    const cDspEnvelopeDetector& getDetector(int side) const { return side == 0 ? m_detectorL : m_detectorR; }

private:
    void deriveKneeWidth();

    cDspEnvelopeDetector m_detectorL;
    cDspEnvelopeDetector m_detectorR;
    float m_threshold = -20.0f; // T, dB
    float m_ratio = 4.0f;       // R
    float m_kneeWidth = 0.0f;   // W, dB
    float m_knee = 0.0f;        // k, 0..1
    float m_makeup = 1.0f;
    bool m_link = true;
};
