/*
 * Distorts a stereo signal: each channel passes an input low-pass, an arctangent curve, two tone
 * low-passes in series, a low shelf and a high shelf. Drive, normaliser and level are ramps that
 * both channels share, while filter state is kept per side. setParameter turns clamped values into
 * ramp targets or new filter coefficients. The starting sound comes from init, as the constructor
 * only sets the name.
 */
#include "cEfxOverdrive.h"

#include "cEfxType.h"

#include <cmath>
#include <iterator>

namespace
{
constexpr int kMaxDrive = 100;

// By K-Drive; entry 0 is never used.
constexpr float kDriveTable[] = {
    1,     1,     1.2f,  1.4f,  1.6f,  1.8f,  2,     2.2f,  2.4f,  2.6f,  2.8f,  3,    3.2f,  3.4f, 3.6f,  3.8f,  4,
    4.2f,  4.4f,  4.6f,  4.8f,  5,     5.5f,  6,     6.5f,  7,     7.5f,  8,     8.5f, 9,     9.5f, 10,    10.5f, 11,
    11.5f, 12,    12.5f, 13,    13.5f, 14,    14.5f, 15,    15.5f, 16,    16.5f, 17,   17.5f, 18,   18.5f, 19,    19.5f,
    20,    20.5f, 21,    21.5f, 22,    22.5f, 23,    23.5f, 24,    24.5f, 25,    26,   27,    28,   29,    30,    31,
    32,    33,    34,    35,    36,    37,    38,    39,    40,    42,    44,    46,   48,    50,   52,    54,    56,
    58,    60,    62,    64,    66,    69,    72,    75,    78,    81,    84,    87,   90,    93,   96,    100,
};

// Output factor by K-Drive, offsetting the loudness gained as the curve saturates. K-Drive 16
// drives by 4 and scales by 0.5; K-Drive 100 drives by 100 and scales by 0.19.
constexpr float kCompensationTable[] = {
    1,      1,     0.97f, 0.95f,  0.9f,   0.85f,  0.8f,   0.75f,  0.7f,   0.66f,  0.63f,  0.6f,   0.58f,  0.56f,
    0.54f,  0.52f, 0.5f,  0.48f,  0.46f,  0.44f,  0.42f,  0.4f,   0.39f,  0.38f,  0.37f,  0.36f,  0.35f,  0.34f,
    0.33f,  0.32f, 0.31f, 0.3f,   0.3f,   0.295f, 0.295f, 0.29f,  0.29f,  0.285f, 0.285f, 0.28f,  0.28f,  0.275f,
    0.275f, 0.27f, 0.27f, 0.265f, 0.265f, 0.26f,  0.26f,  0.255f, 0.255f, 0.25f,  0.25f,  0.247f, 0.247f, 0.243f,
    0.243f, 0.24f, 0.24f, 0.237f, 0.237f, 0.234f, 0.234f, 0.227f, 0.224f, 0.222f, 0.22f, // K-Drive 66
    0.21f,  0.21f, 0.21f, 0.21f,  0.21f,  0.21f,  0.21f,  0.21f,  0.21f,  0.21f,  0.21f,  0.21f,  0.21f,
    0.21f,                                                                              // 67..80
    0.2f,   0.2f,  0.2f,  0.2f,   0.2f,   0.2f,   0.2f,   0.2f,   0.2f,   0.2f,   0.2f, // 81..91
    0.19f,  0.19f, 0.19f, 0.19f,  0.19f,  0.19f,  0.19f,  0.19f,  0.19f,                // 92..100
};

// K-Drive is itself the index, from 0 up to and including 100, so each table needs 101 entries. A
// dropped or doubled entry stops the build.
static_assert(std::size(kDriveTable) == kMaxDrive + 1 && std::size(kCompensationTable) == kMaxDrive + 1,
              "one entry per K-Drive step");

// The clamped parameter value is the index into these eight corner frequencies in Hz, so the
// parameter's range must stay within 0..7. The same holds for the high shelf.
constexpr float kLowShelfTable[] = { 80, 100, 120, 150, 200, 250, 300, 400 };
constexpr float kHighShelfTable[] = { 800, 1000, 1500, 2000, 3000, 4000, 6000, 8000 };

// Tone low-pass corner per step of the Tone parameter.
constexpr double kToneHzPerStep = 100.0;

// Drops a glide in progress by making the target the new start value before the reset.
void jumpToTarget(cDspFade& ramp)
{
    ramp.setStartToTarget();
    ramp.reset();
}

// Equal start and target values give a steady ramp that only moves once a new target is set. The
// reset comes last, after the time and both ends are in place.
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
    // Zero and negative values use entry 1 and values above 100 use entry 100, so the unused entry
    // 0 is not reached from here.
    return kDriveTable[kDrive < 1 ? 1 : (kDrive > kMaxDrive ? kMaxDrive : kDrive)];
}

float cEfxOverdrive::compensationOf(int kDrive)
{
    return kCompensationTable[kDrive < 1 ? 1 : (kDrive > kMaxDrive ? kMaxDrive : kDrive)];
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
    // The level rises from 0 to 1.0 × 0.25 = 0.25, so the effect fades in. The drive and
    // normaliser ramps below start at their targets.
    startRamp(m_levelRamp, 0.0f, m_level * m_compensation);
    startRamp(m_driveRamp, m_drive, m_drive);
    // Scales the curve so that an input of 1 comes out as 1: atan(25) is about 1.531, which gives
    // a normaliser of about 0.653.
    const float normaliser = 1.0f / std::atan(m_drive);
    startRamp(m_normaliserRamp, normaliser, normaliser);
    m_lowShelfHz = 200.0f;
    m_lowShelfDb = 0.0f;
    m_highShelfHz = 1000.0f;
    m_highShelfDb = 0.0f;
    // The shelves are designed last because both functions read the frequency and gain fields set
    // just above.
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
    // The ramps go straight to their targets, so processing resumes at the final level and drive
    // instead of finishing an old glide.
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
    // With drive 4, its normaliser and a gain of 0.5, x = 1 gives 0.5 and x = 0.5 gives about
    // 0.42: quiet input is raised relative to loud input.
    const float clipped = std::atan(drive * x) * normaliser * gain;
    // The first index of m_tone is the stage and the second the side. Two passes in series make
    // the cut above the corner steeper than one would.
    const float toned = m_tone[1][side].process(m_tone[0][side].process(clipped));
    return m_highShelf[side].process(m_lowShelf[side].process(toned));
}

void cEfxOverdrive::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        // Both inputs are read before either output is written, so a frame can be processed in
        // place.
        const float aL = m_inputLowPass[0].process(inL[i]);
        const float aR = m_inputLowPass[1].process(inR[i]);
        // Each ramp steps once per frame, not once per channel. Stepping inside shape would double
        // the glide speed and give left and right different values.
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
    // Clamped before the switch, because the drive and shelf frequency cases use v directly as a
    // table index.
    const int v = prm->clamp(value);
    switch (index)
    {
    case kDrive:
        m_drive = kDriveTable[v];
        m_compensation = kCompensationTable[v];
        setRampsFromDrive();
        logParameter("EFX_PRM_DRIVE: (%d) %.02f", v, static_cast<double>(m_drive));
        break;
    case kTone:
    {
        // A Tone value of 50 puts the corner at 5000 Hz. The filters of both stages and both sides
        // take it at once, without a ramp.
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
        // Level is a percentage multiplied by the drive's compensation: 80 with a compensation of
        // 0.5 gives a target of 0.4.
        m_levelRamp.setTarget(m_level * m_compensation);
        logParameter("EFX_PRM_LEVEL: (%d) %d %%", v, v);
        break;
    case kLowFrequency:
        m_lowShelfHz = kLowShelfTable[v];
        designLowShelf();
        logParameter("EFX_PRM_LOWFREQ: (%d) %.02f Hz", v, static_cast<double>(m_lowShelfHz));
        break;
    case kLowGain:
        m_lowShelfDb = static_cast<float>(v);
        designLowShelf();
        logParameter("EFX_PRM_LOWGAIN: (%d) %d dB", v, v);
        break;
    case kHighFrequency:
        m_highShelfHz = kHighShelfTable[v];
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
    // The shelf is designed once and copied, which keeps the two channels identical. The high
    // shelf is handled the same way.
    m_lowShelf[1].copyCoefficients(m_lowShelf[0]);
}

void cEfxOverdrive::designHighShelf()
{
    m_highShelf[0].setFilter(cDspBiquadFilter::kHighShelf, m_highShelfHz, kQ, m_highShelfDb);
    m_highShelf[1].copyCoefficients(m_highShelf[0]);
}

// Moves all three ramps together, since normaliser and compensation belong to one drive value.
// K-Drive 16 gives targets of 4, about 0.754 and 0.5 × m_level. Table drives are at least 1, so
// the arctangent is never zero.
void cEfxOverdrive::setRampsFromDrive()
{
    m_driveRamp.setTarget(m_drive);
    m_normaliserRamp.setTarget(1.0f / std::atan(m_drive));
    m_levelRamp.setTarget(m_compensation * m_level);
}
