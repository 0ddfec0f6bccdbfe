/*
 * One implementation serves vibrato, flanger and chorus, which differ by the values their
 * constructors hand to cEfxModDelay. Those values are stored at construction and reach the delay
 * pair in init. After that, setParameter looks up the type's table, clamps the value and forwards
 * it to the pair, which process runs sample by sample.
 */
#include "cEfxChorus.h"

#include "cEfxModulation.h"
#include "cEfxType.h"

namespace
{
constexpr float kPi = static_cast<float>(kDspPi);

// dry, wet, feedback, max delay, centre delay, depth, LFO Hz, left and right LFO phase.
constexpr cEfxModDelayPair::Start kVibratoStart { 0.0f, 1.0f, 0.0f, 0.03f, 0.0f, 0.01f, 5.0f, 0.0f, 0.0f };
// A phase of pi / 2 puts the right LFO a quarter cycle away from the left, so the two sides sweep
// at different moments.
constexpr cEfxModDelayPair::Start kFlangerStart { 0.5f, 0.5f, 0.1f, 0.13f, 0.0f, 0.01f, 1.0f, 0.0f, kPi / 2 };
} // namespace

cEfxModDelay::cEfxModDelay(int type, double depthPerUnit, const cEfxModDelayPair::Start& start, const char* name)
    : m_type(type), m_depthPerUnit(depthPerUnit), m_start(start)
{
    setName(name);
}

void cEfxModDelay::init()
{
    m_lines.init(m_start);
}

void cEfxModDelay::reset()
{
    m_lines.reset();
}

void cEfxModDelay::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
        m_lines.process(inL[i], inR[i], outL[i], outR[i]);
}

void cEfxModDelay::setParameter(int index, int value)
{
    // The type's own table decides which indexes exist. A null entry ends the call here, so a
    // parameter the type lacks never reaches the switch.
    const cEfxPrm* prm = cEfxType::getPrm(m_type, index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    switch (index)
    {
    case kRate:
        m_lines.setRate(v, "");
        break;
    case kIntensity:
        // The same intensity gives different depths by type: flanger and chorus share one scale,
        // the vibrato has its own.
        m_lines.setDepth(v, m_depthPerUnit, "");
        break;
    case kFeedback:
        m_lines.setFeedback(v, "");
        break;
    case kBalance:
    {
        // One value yields both levels, so dry and wet are handed over together and cannot drift
        // apart.
        const cEfxBalance balance = efxBalance(v);
        m_lines.setLevels(balance.dry, balance.wet);
        logParameter("EFX_PRM_BALANCE: (%d) %d %%", v, v);
        break;
    }
    case kPreDelay:
        m_lines.setPreDelay(v, "");
        break;
    case kPhase:
        m_lines.setPhase(v, "");
        break;
    default:
        break;
    }
}

cEfxVibrato::cEfxVibrato()
    : cEfxModDelay(cEfxType::kVibrato, cEfxModDelayPair::kVibratoDepthSeconds, kVibratoStart, "STEREO VIBRATO")
{}

const cEfxPrm* cEfxVibrato::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kVibrato, index);
}

cEfxFlanger::cEfxFlanger()
    : cEfxModDelay(cEfxType::kFlanger, cEfxModDelayPair::kChorusDepthSeconds, kFlangerStart, "STEREO FLANGER")
{}

const cEfxPrm* cEfxFlanger::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kFlanger, index);
}

// Unlike the other two, its start settings are not defined in this file but come from an included
// header.
cEfxChorus::cEfxChorus()
    : cEfxModDelay(cEfxType::kChorus, cEfxModDelayPair::kChorusDepthSeconds, kEfxChorusStart, "STEREO CHORUS")
{}

const cEfxPrm* cEfxChorus::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kChorus, index);
}
