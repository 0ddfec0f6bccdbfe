/*
 * Distorts each channel with an arctangent curve between an input low-pass and a chain of tone and
 * shelf filters. Drive, its normaliser and the output level are ramps stepped once per frame and
 * shared by both channels, so changes glide and the sides match. The level ramp's target is the
 * product of the level parameter and a compensation that depends on drive; both factors are kept
 * as members so that either can change alone. init must run before process, as it designs the
 * filters and sets the ramp times.
 */
#include "cEfxOverdrive.h"

#include "cDspDriveTables.h"
#include "cEfxType.h"

#include <cmath>

namespace
{
// Tone low-pass corner per step of the Tone parameter.
constexpr double kToneHzPerStep = 100.0;

// Moves the start value to the target before the reset, so the ramp resumes at its final value
// without a glide.
void jumpToTarget(cDspFade& ramp)
{
    ramp.setStartToTarget();
    ramp.reset();
}

// The reset comes last, so that the ramp begins from the start value just given.
void startRamp(cDspFade& ramp, float start, float target)
{
    ramp.setTime(cEfxOverdrive::kRampSeconds);
    ramp.setStartValue(start);
    ramp.setTarget(target);
    ramp.reset();
}
} // namespace

cEfxOverdrive::cEfxOverdrive()
{
    setName("OVERDRIVE");
}

const cEfxPrm* cEfxOverdrive::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kOverdrive, index);
}

float cEfxOverdrive::driveOf(int kDrive)
{
    return dspDriveOf(kDrive);
}

float cEfxOverdrive::compensationOf(int kDrive)
{
    return dspDriveCompensationOf(kDrive);
}

void cEfxOverdrive::init()
{
    m_drive = 25.0f;
    m_level = 1.0f;
    m_compensation = 0.25f;
    for (int side = 0; side < 2; ++side)
    {
        m_inputLowPass[side].setFilter(cDspBiquadFilter::kLowPass, kInputLowPassHz, kQ, 0.0f);
        for (auto& stage : m_tone)
            stage[side].setFilter(cDspBiquadFilter::kLowPass, 5000.0f, kQ, 0.0f);
    }
    // The level rises from 0 to 1 × 0.25, while the drive and normaliser ramps start at their
    // targets and hold still. A reset straight after init skips this rise.
    startRamp(m_levelRamp, 0.0f, m_level * m_compensation);
    startRamp(m_driveRamp, m_drive, m_drive);
    // About 0.653 for a drive of 25, as atan(25) is about 1.531.
    const float normaliser = 1.0f / std::atan(m_drive);
    startRamp(m_normaliserRamp, normaliser, normaliser);
    m_lowShelfHz = 200.0f;
    m_lowShelfDb = 0.0f;
    m_highShelfHz = 1000.0f;
    m_highShelfDb = 0.0f;
    designLowShelf();
    designHighShelf();
}

void cEfxOverdrive::reset()
{
    for (int side = 0; side < 2; ++side)
    {
        m_inputLowPass[side].reset();
        m_tone[0][side].reset();
        m_tone[1][side].reset();
    }
    // Unlike the filters, which restart empty, the ramps land on the current parameter values, so
    // playback after a reset begins at the set level and drive.
    jumpToTarget(m_levelRamp);
    for (int side = 0; side < 2; ++side)
    {
        m_lowShelf[side].reset();
        m_highShelf[side].reset();
    }
    jumpToTarget(m_driveRamp);
    jumpToTarget(m_normaliserRamp);
}

float cEfxOverdrive::shape(int side, float x, float drive, float normaliser, float gain)
{
    // The normaliser maps an input of ±1 to ±1 before the gain, whatever the drive. At drive 25 an
    // input of 0.1 already gives atan(2.5) × 0.653, about 0.78, and larger inputs flatten out near
    // 1.03.
    const float clipped = std::atan(drive * x) * normaliser * gain;
    // Two equal low-passes in series double the cut in dB, taming the harmonics the clipping adds.
    const float toned = m_tone[1][side].process(m_tone[0][side].process(clipped));
    return m_highShelf[side].process(m_lowShelf[side].process(toned));
}

void cEfxOverdrive::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float aL = m_inputLowPass[0].process(inL[i]);
        const float aR = m_inputLowPass[1].process(inR[i]);
        // Stepped here rather than in shape, which runs twice per frame and would advance the
        // ramps at double speed.
        const float d = m_driveRamp.step();
        const float n = m_normaliserRamp.step();
        const float g = m_levelRamp.step();
        outL[i] = shape(0, aL, d, n, g);
        outR[i] = shape(1, aR, d, n, g);
    }
}

void cEfxOverdrive::setParameter(int index, int value)
{
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    switch (index)
    {
    case kDrive:
        // Drive changes the compensation too, so all three ramps get new targets; setting the
        // drive ramp alone would leave the old normaliser and level in place.
        m_drive = dspDriveOf(v);
        m_compensation = dspDriveCompensationOf(v);
        setRampsFromDrive();
        logParameter("EFX_PRM_DRIVE: (%d) %.02f", v, static_cast<double>(m_drive));
        break;
    case kTone:
    {
        // A value of 50 gives 5000 Hz, the corner init starts with. Both stages on both sides get
        // it, or the channels would differ in tone.
        const auto hz = static_cast<float>(v * kToneHzPerStep);
        for (auto& stage : m_tone)
        {
            for (cDspBiquadFilter& filter : stage)
                filter.setFilter(cDspBiquadFilter::kLowPass, hz, kQ, 0.0f);
        }
        logParameter("EFX_PRM_TONE: (%d) %.02f Hz", v, static_cast<double>(hz));
        break;
    }
    case kLevel:
        m_level = static_cast<float>(v * 0.01);
        // Uses the stored compensation, so a level change keeps the correction for the current
        // drive: level 50 with compensation 0.25 aims at 0.125.
        m_levelRamp.setTarget(m_level * m_compensation);
        logParameter("EFX_PRM_LEVEL: (%d) %d %%", v, v);
        break;
    case kLowFrequency:
        m_lowShelfHz = dspLowShelfHz(v);
        designLowShelf();
        logParameter("EFX_PRM_LOWFREQ: (%d) %.02f Hz", v, static_cast<double>(m_lowShelfHz));
        break;
    case kLowGain:
        m_lowShelfDb = static_cast<float>(v);
        designLowShelf();
        logParameter("EFX_PRM_LOWGAIN: (%d) %d dB", v, v);
        break;
    case kHighFrequency:
        m_highShelfHz = dspHighShelfHz(v);
        designHighShelf();
        logParameter("EFX_PRM_HIGHFREQ: (%d) %.02f Hz", v, static_cast<double>(m_highShelfHz));
        break;
    case kHighGain:
        m_highShelfDb = static_cast<float>(v);
        designHighShelf();
        logParameter("EFX_PRM_HIGHGAIN: (%d) %d dB", v, v);
        break;
    default:
        break;
    }
}

void cEfxOverdrive::designLowShelf()
{
    m_lowShelf[0].setFilter(cDspBiquadFilter::kLowShelf, m_lowShelfHz, kQ, m_lowShelfDb);
    // The right shelf takes over the left one's coefficients, so only side 0 is ever designed from
    // the members.
    m_lowShelf[1].copyCoefficients(m_lowShelf[0]);
}

void cEfxOverdrive::designHighShelf()
{
    m_highShelf[0].setFilter(cDspBiquadFilter::kHighShelf, m_highShelfHz, kQ, m_highShelfDb);
    m_highShelf[1].copyCoefficients(m_highShelf[0]);
}

void cEfxOverdrive::setRampsFromDrive()
{
    m_driveRamp.setTarget(m_drive);
    // Needs a drive other than 0, as atan(0) is 0 and the division would give infinity. The ramp
    // time is the same as for the drive, so the two arrive together.
    m_normaliserRamp.setTarget(1.0f / std::atan(m_drive));
    m_levelRamp.setTarget(m_compensation * m_level);
}
