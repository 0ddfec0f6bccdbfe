#pragma once

#include "cDspBase.h"
#include "cDspBiquadFilter.h"
#include "cEfx.h"

// Effect type 14: stereo arctangent soft clipper. Per channel: a fixed 12 kHz input low-pass,
// the drive, atan normalised so that full scale stays at full scale, a drive-dependent level
// compensation, a fourth-order tone low-pass (two biquads) and a low and a high shelf. Drive,
// normaliser and level glide over short ramps, the filters over their coefficient glide.
// Audio thread.
class cEfxOverdrive : public cEfx
{
public:
    enum Parameter
    {
        kDrive = 0,
        kTone = 1,
        kLevel = 2,
        kLowFrequency = 3,
        kLowGain = 4,
        kHighFrequency = 5,
        kHighGain = 6
    };

    static constexpr float kRampSeconds = 0.052f;
    static constexpr float kInputLowPassHz = 12000.0f;
    static constexpr float kQ = 0.707f;

    cEfxOverdrive();
    ~cEfxOverdrive() override = default;

    static const cEfxPrm* getPrm(int index);
    // The tables by K-Drive 1..100 (entry 0 is 1 and unused).
    static float driveOf(int kDrive);
    static float compensationOf(int kDrive);

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

    float getDrive() const { return m_drive; }
    float getLevel() const { return m_level; }
    float getCompensation() const { return m_compensation; }
    const cDspFade& getLevelRamp() const { return m_levelRamp; }
    const cDspFade& getDriveRamp() const { return m_driveRamp; }
    const cDspFade& getNormaliserRamp() const { return m_normaliserRamp; }
    // side 0 left, 1 right; stage 0 and 1 the two tone sections.
    const cDspBiquadFilter& getToneFilter(int side, int stage) const { return m_tone[stage][side]; }
    const cDspBiquadFilter& getLowShelf(int side) const { return m_lowShelf[side]; }
    const cDspBiquadFilter& getHighShelf(int side) const { return m_highShelf[side]; }

private:
    // One channel after the input low-pass: clipper, tone and shelves.
    float shape(int side, float x, float drive, float normaliser, float gain);
    // Left shelf designed, right one copied.
    void designLowShelf();
    void designHighShelf();
    void setRampsFromDrive();

    float m_drive = 25.0f;
    float m_level = 1.0f;
    float m_compensation = 0.25f;
    cDspBiquadFilter m_inputLowPass[2];
    cDspBiquadFilter m_tone[2][2]; // [stage][side]
    cDspBiquadFilter m_lowShelf[2];
    cDspBiquadFilter m_highShelf[2];
    cDspFade m_levelRamp;
    cDspFade m_driveRamp;
    cDspFade m_normaliserRamp;
    float m_lowShelfHz = 200.0f;
    float m_lowShelfDb = 0.0f;
    float m_highShelfHz = 1000.0f;
    float m_highShelfDb = 0.0f;
};
