/*
 * Each sample is rectified, scaled and followed by one envelope detector per side, and computeGain
 * turns the envelope into a gain for the untouched input. Make-up gain is applied last and does
 * not feed back into detection. setParameter stores values in the form process needs, such as
 * linear make-up and seconds, while the knee width is derived again whenever threshold or knee
 * changes.
 */
#include "cEfxCompressor.h"

#include "cEfxType.h"

#include <algorithm>
#include <cmath>

namespace
{
// The ratio parameter is an index into this table: 5 selects 2:1, 7 selects 4:1 and 16 selects
// 40:1.
constexpr float kRatios[] = { 1.0f, 1.2f, 1.4f, 1.6f, 1.8f,  2.0f,  3.0f,  4.0f, 5.0f,
                              6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 40.0f };
constexpr int kMaxRatio = 16;

constexpr float kStartAttackSeconds = 0.01f;
constexpr float kStartReleaseSeconds = 0.07f;

float detectorLevel(float magnitude)
{
    // The factor adds about 3 dB, so a steady peak near 0.0707 already reaches a threshold of -20
    // dB.
    return static_cast<float>(magnitude * cEfxCompressor::kDetectorScale);
}
} // namespace

cEfxCompressor::cEfxCompressor()
{
    setName("COMPRESSOR");
}

const cEfxPrm* cEfxCompressor::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kCompressor, index);
}

void cEfxCompressor::init()
{
    for (cDspEnvelopeDetector* detector : { &m_detectorL, &m_detectorR })
    {
        detector->setAttackTime(kStartAttackSeconds);
        detector->setReleaseTime(kStartReleaseSeconds);
    }
    m_threshold = -20.0f;
    // This is the ratio itself, not a table index; the parameter value that gives the same 4:1 is
    // 7.
    m_ratio = 4.0f;
    m_knee = 0.0f;
    m_kneeWidth = 0.0f;
    m_makeup = 1.0f;
    m_link = true;
}

void cEfxCompressor::reset()
{
    m_detectorL.reset();
    m_detectorR.reset();
}

// Changes no state. The negated test below also sends a NaN envelope to gain 1.
float cEfxCompressor::computeGain(float envelope) const
{
    // Silence is -inf dB: no reduction, and no log of 0 (whose product with a zero slope is NaN).
    if (!(envelope > 0.0f))
        return 1.0f;
    const auto level = static_cast<float>(20.0 * std::log10(envelope));
    // The share of the overshoot to remove: 0 at ratio 1, 0.75 at ratio 4.
    const auto slope = static_cast<float>(1.0 - 1.0 / m_ratio);
    const float kneeStart = m_threshold - m_kneeWidth * 0.5f;
    float reduction;
    // The width test also prevents a division by zero. Inside the knee the reduction grows with
    // the square of the distance from kneeStart and meets the straight line at the upper edge.
    // With T = -20, W = 10 and ratio 4, a level of -20 dB gives 5 / 10 * 0.5 * 0.75 * -5, about
    // -0.94 dB. Outside the knee, the minimum with 0 stops quiet levels from being boosted.
    if (m_kneeWidth > 0.0f && kneeStart < level && level < m_threshold + m_kneeWidth * 0.5f)
        reduction = (level - kneeStart) / m_kneeWidth * 0.5f * slope * (kneeStart - level);
    else
        reduction = std::min(0.0f, (m_threshold - level) * slope);
    // With T = -20, a hard knee and ratio 4, a level of -10 dB gives -7.5 dB, a gain of about
    // 0.42.
    return std::pow(10.0f, reduction / 20.0f);
}

void cEfxCompressor::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        // Both inputs are copied before either output is written, which allows processing in
        // place.
        const float x = inL[i];
        const float y = inR[i];
        float a = std::fabs(x);
        float b = std::fabs(y);
        // Feeding both detectors the louder side gives both channels the same gain, so the stereo
        // image does not shift.
        if (m_link)
            a = b = std::max(a, b);
        const float envelopeL = m_detectorL.process(detectorLevel(a));
        const float envelopeR = m_detectorR.process(detectorLevel(b));
        // The envelopes are compared instead of testing m_link, because they can still differ just
        // after linking is switched on.
        const float gainL = computeGain(envelopeL);
        // Linked envelopes are equal: one gain serves both.
        const float gainR = envelopeR == envelopeL ? gainL : computeGain(envelopeR);
        outL[i] = gainL * x * m_makeup;
        outR[i] = gainR * y * m_makeup;
    }
}

void cEfxCompressor::setParameter(int index, int value)
{
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    switch (index)
    {
    case kThreshold:
        logParameter("EFX_PRM_THRESHOLD: (%d) %d dB", v, v);
        m_threshold = static_cast<float>(v);
        // The width depends on the threshold: with k = 0.5, moving T from -20 to -40 dB widens the
        // knee from 10 to 20 dB.
        deriveKneeWidth();
        break;
    case kRatio:
    {
        // A negative value counts as 0 (ratio 1), also in the log line.
        const int r = value < 0 ? 0 : std::min(value, kMaxRatio);
        logParameter("EFX_PRM_RATIO: (%d) %d", r, r);
        // r was limited from the raw value to 0..16, so the index stays inside kRatios whatever
        // range the parameter table has.
        m_ratio = kRatios[r];
        break;
    }
    case kKneeWidth:
        logParameter("EFX_PRM_KNEE_WIDTH: (%d) %f", v, v * 0.1);
        m_knee = std::clamp(static_cast<float>(v * 0.1), 0.0f, 1.0f);
        deriveKneeWidth();
        break;
    case kAttackTime:
    {
        const auto seconds = static_cast<float>(v / 1000.0);
        logParameter("EFX_PRM_ATTACK_TIME: (%d) %.03f sec", v, static_cast<double>(seconds));
        m_detectorL.setAttackTime(seconds);
        m_detectorR.setAttackTime(seconds);
        break;
    }
    case kReleaseTime:
    {
        const auto seconds = static_cast<float>(v / 1000.0);
        logParameter("EFX_PRM_RELEASE_TIME: (%d) %.03f sec", v, static_cast<double>(seconds));
        m_detectorL.setReleaseTime(seconds);
        m_detectorR.setReleaseTime(seconds);
        break;
    }
    case kMakeup:
        logParameter("EFX_PRM_MAKEUP_GAIN: (%d) %d dB", v, v);
        // Converted once here to save a power per sample: 6 dB becomes about 2.0.
        m_makeup = std::pow(10.0f, static_cast<float>(v) / 20.0f);
        break;
    case kStereoLink:
        logParameter("EFX_PRM_STEREOLINK: (%d) %d", v, v);
        m_link = v == 1;
        break;
    default:
        break;
    }
}

void cEfxCompressor::deriveKneeWidth()
{
    // W = k·|T|: the knee spans the fraction k of the distance from the threshold to 0 dBFS,
    // centred on the threshold, so it always ends at or below T/2 (never above full scale),
    // and a threshold of 0 dB keeps a hard knee.
    m_kneeWidth = m_knee * std::fabs(m_threshold);
}
