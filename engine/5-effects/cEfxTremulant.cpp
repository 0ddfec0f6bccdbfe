/*
 * Multiplies both channels by a gain that wobbles with an LFO, then sends them through a pair of
 * modulated delay lines for the vibrato. The inherited depth ramp and LFO shape the wobble, and
 * the switch ramp scales it. Speed changes go to both LFOs, so the two modulations keep one rate.
 */
#include "cEfxTremulant.h"

#include "cEfxModulation.h"
#include "cEfxType.h"

namespace
{
constexpr float kStartHz = 7.0f;
constexpr float kSwitchSeconds = 0.5f;
constexpr float kVibratoCrossfadeSeconds = 0.05f;

constexpr float kPi = static_cast<float>(kDspPi);
// Fully wet lines at no centre delay; both LFOs half a cycle on.
constexpr cEfxModDelayPair::Start kVibratoStart { 0.0f, 1.0f, 0.0f, 0.03f, 0.0f, 0.0001f, kStartHz, kPi, kPi };
} // namespace

cEfxTremulant::cEfxTremulant() : cEfxLfoGain("TREMULANT")
{}

const cEfxPrm* cEfxTremulant::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kTremulant, index);
}

void cEfxTremulant::init()
{
    initLfoGain({ cDspLfo::kSuperFastSine, kStartHz, cDspLfoBase::kBipolar, 0.0f, 0.022f, 0.0f });
    m_vibrato.init(kVibratoStart);
    m_switch.setTime(kSwitchSeconds);
    m_switch.setStartValue(0.0f);
    m_vibrato.setCrossfadeTime(kVibratoCrossfadeSeconds);
    m_switch.setTarget(0.0f);
    m_vibrato.setModulationOn(false);
}

void cEfxTremulant::reset()
{
    cEfxLfoGain::reset();
    m_vibrato.reset();
    m_switch.reset();
}

void cEfxTremulant::setSwitch(bool on)
{
    // The wobble ramps over 0.5 s but the vibrato cross-fades in 0.05 s, so the vibrato is in
    // place well before the wobble reaches full depth.
    m_switch.setTarget(on ? 1.0f : 0.0f);
    m_vibrato.setModulationOn(on);
}

void cEfxTremulant::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        const float t = m_depth.step();
        // The LFO advances while the switch is off as well, so switching on picks up the running
        // phase instead of restarting it.
        const float l = m_lfo.next();
        const float s = m_switch.step();
        const float g = efxDipGain(t * l * s);
        m_vibrato.process(g * inL[i], g * inR[i], outL[i], outR[i]);
    }
}

void cEfxTremulant::setParameter(int index, int value)
{
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    switch (index)
    {
    case kSwitch:
        setSwitch(v != 0);
        logParameter("EFX_PRM_SWITCH: %s", v != 0 ? "ON" : "OFF");
        break;
    case kSpeed:
        // setSpeed's result goes straight to the vibrato LFO; without this the two rates would
        // drift apart.
        m_vibrato.setLfoFrequency(setSpeed(v));
        break;
    case kTremoloIntensity:
        setIntensity(v, "TREMOLO");
        break;
    case kVibratoIntensity:
        m_vibrato.setDepthSeconds(static_cast<float>(v * 0.01 * cEfxModDelayPair::kVibratoDepthSeconds));
        logParameter("EFX_PRM_VIBRATO: (%d) %d %%", v, v);
        break;
    default:
        break;
    }
}
