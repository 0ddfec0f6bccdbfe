#include "cDspEffectReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDcCutFrequency = 30.0f; // Hz
constexpr float kMaxPreDelay = 0.101f;   // seconds
constexpr float kWetFadeTime = 0.05f;    // seconds
constexpr double kPreDelayRange = 0.1;   // seconds at value 127
constexpr int kMaxValue = 127;
// Below this (-120 dB) a wet gain heading for 0 is taken as 0: the one-pole ramp alone
// would only creep towards it through denormals.
constexpr float kSilentGain = 1e-6f;

// How many blocks of silence the network hears between two looks at whether it is clear
// (a look reads every buffer, about 25000 samples).
constexpr int kBlocksBeforeSleepCheck = 96;

// Reaches a zero target exactly instead of creeping towards it.
void settleAtZero(cDspFade& fade)
{
    if (fade.getTarget() == 0.0f && std::fabs(fade.getCurrent()) < kSilentGain)
    {
        fade.setStartValue(0.0f);
        fade.reset();
    }
}
} // namespace

cDspEffectReverb::cDspEffectReverb()
{
    setName("Reverb");
    m_enable = 1.0f;
    m_network.setupDelays();
    m_dcCut.setFrequency(kDcCutFrequency);
    m_preDelay.setMaxDelay(kMaxPreDelay);
    for (cDspFade* fade : { &m_wet1Fade, &m_wet2Fade })
    {
        fade->setTime(kWetFadeTime);
        fade->setStartValue(0.0f);
    }

    m_wet = 0.4f;
    update();
    m_width = 1.0f;
    update();
    m_damp = 0.2f;
    update();
    m_room = 0.84f;
    update();
    m_inputGain = 0.03f;
    setPreDelayTime(0.0f);

    setParameter(kLevel, 30);
    setParameter(kDamp, 60);
    setParameter(kRoomSize, 45);
    setParameter(kWidth, 127);
    setParameter(kPreDelay, 30);
    setParameter(kGainLevel, 4);
}

cDspEffectReverb::~cDspEffectReverb() = default;

void cDspEffectReverb::allocateLines(const cDspBusLine&)
{}

void cDspEffectReverb::setPreDelayTime(float seconds)
{
    // The renderer's block of latency on the send is taken off the pre-delay.
    const double time = seconds - static_cast<double>(kDspBlockSize) / m_preDelay.getSampleRate();
    m_preDelay.setDelay(static_cast<float>(std::max(0.0, time)));
}

void cDspEffectReverb::setParameter(int id, int value)
{
    const int clamped = std::clamp(value, 0, kMaxValue);
    const double v = static_cast<double>(clamped) / kMaxValue;
    switch (id)
    {
    case kLevel:
        m_wet = static_cast<float>(2.0 * v);
        update();
        break;
    case kDamp:
        m_damp = static_cast<float>(0.5 * v);
        update();
        break;
    case kRoomSize:
        m_room = static_cast<float>(0.28 * v + 0.7);
        update();
        break;
    case kWidth:
        m_width = static_cast<float>(v);
        update();
        break;
    case kPreDelay:
        setPreDelayTime(static_cast<float>(kPreDelayRange * v));
        break;
    case kGainLevel:
        m_inputGain = static_cast<float>(v);
        break;
    case kSwitch:
        m_enable = clamped <= 0 ? 0.0f : 1.0f;
        update();
        break;
    default:
        break;
    }
}

void cDspEffectReverb::update()
{
    const cDspReverbNetwork::Wets wets = cDspReverbNetwork::wetsFor(m_width, static_cast<double>(m_enable) * m_wet);
    m_wet1 = wets.direct;
    m_wet2 = wets.crossed;
    m_network.setRoomAndDamp(m_room, m_damp);
    m_wet1Fade.setTarget(m_wet1);
    m_wet2Fade.setTarget(m_wet2);
}

void cDspEffectReverb::clearState()
{
    m_network.clear();
    m_silentInputBlocks = 0;
    m_dcCut.reset();
    m_preDelay.clear();
}

void cDspEffectReverb::reset()
{
    clearState();
    m_wet1Fade.reset();
    m_wet2Fade.reset();
}

void cDspEffectReverb::render(cBlockBuffer** inputs, cBlockBuffer** outputs)
{
    const float* in = inputs[0] != nullptr ? inputs[0]->takeRead() : kSilentFloatBlock;
    if (outputs[0] == nullptr || outputs[1] == nullptr)
        return;
    float* left = outputs[0]->beginWrite();
    float* right = outputs[1]->beginWrite();

    settleAtZero(m_wet1Fade);
    settleAtZero(m_wet2Fade);

    bool heardSilence = true;
    for (int i = 0; i < kDspBlockSize; ++i)
    {
        const float x = m_dcCut.process(in[i] * m_inputGain);
        m_preDelay.write(x);
        m_preDelay.stepCrossfade();
        const float p = m_preDelay.read();

        float wetLeft = 0.0f;
        float wetRight = 0.0f;
        if (p != 0.0f)
        {
            heardSilence = false;
            m_networkAsleep = false;
        }
        if (!m_networkAsleep)
            m_network.process(p, wetLeft, wetRight);

        const float a = m_wet1Fade.step();
        const float b = m_wet2Fade.step();
        left[i] += a * wetLeft + b * wetRight;
        right[i] += a * wetRight + b * wetLeft;
    }
    considerSleep(heardSilence);
    clearIfNotFinite();
}

void cDspEffectReverb::clearIfNotFinite()
{
    // A NaN or infinity that came in is in the DC cut's state at once and reaches every comb's
    // state within the longest comb delay; the wet gains keep their values.
    const bool finite = dspAllFinite({ m_dcCut.getState() }) && m_network.isFinite();
    if (m_finiteGuard.mustClear(finite, "Reverb"))
        clearState();
}

void cDspEffectReverb::considerSleep(bool heardSilence)
{
    m_silentInputBlocks = heardSilence ? m_silentInputBlocks + 1 : 0;
    if (!m_sleepEnabled || m_networkAsleep || m_silentInputBlocks < kBlocksBeforeSleepCheck)
        return;
    // A long tail that still rings is looked at again after as many blocks.
    m_silentInputBlocks = 0;
    m_networkAsleep = m_network.isClear();
}
