/*
 * Mixes two stereo pairs, one dry and one sent through a tremulant, into the outputs and a mono
 * reverb send. assignBuses fixes which lines the sources write, setParameter changes state that
 * the next render uses, and render adds its result to what the outputs already hold.
 */
#include "cDspEffectClassic.h"

#include <algorithm>

namespace
{
constexpr int kMaxEffectType = 22;
} // namespace

cDspEffectClassic::cDspEffectClassic() : cDspEffectLineSet(kLineCount)
{
    setName("Classic");
    m_tremulant.init();
    // Off at 7 Hz, a light wobble and vibrato once a preset switches it on.
    m_tremulant.setParameter(cEfxTremulant::kSwitch, 0);
    m_tremulant.setParameter(cEfxTremulant::kSpeed, 140);
    m_tremulant.setParameter(cEfxTremulant::kTremoloIntensity, 25);
    m_tremulant.setParameter(cEfxTremulant::kVibratoIntensity, 1);
}

cDspEffectClassic::~cDspEffectClassic()
{
    m_tremulant.close();
}

void cDspEffectClassic::assignBuses()
{
    // The input bus lists the lines in enum order, because render picks its inputs by those same
    // numbers.
    setSourceBus(busOf({ kDryLeft, kDryRight }), 0);
    setSourceBus(busOf({ kTremulantLeft, kTremulantRight }), 1);
    setInputBus(busOf({ kDryLeft, kDryRight, kTremulantLeft, kTremulantRight }));
}

void cDspEffectClassic::reset()
{
    clearLines();
    m_tremulant.reset();
}

void cDspEffectClassic::setParameter(int id, int value)
{
    // The type must be 22 before tremulant parameters arrive, otherwise they are dropped; with it
    // set, id 103 reaches the tremulant as 3.
    if (id == kType)
        m_effectType = value >= 0 && value <= kMaxEffectType ? value : 0;
    else if (id == kSend)
        m_sendGain = static_cast<float>(static_cast<double>(squaredLevel(value)) * 0.5);
    else if (id >= kFirstEffectParameter && id <= kLastEffectParameter && m_effectType == kTremulantType)
        m_tremulant.setParameter(id - kFirstEffectParameter, value);
}

void cDspEffectClassic::render(cBlockBuffer** inputs, cBlockBuffer** outputs)
{
    const float* dryLeft = readInput(inputs[kDryLeft]);
    const float* dryRight = readInput(inputs[kDryRight]);
    // Runs for every effect type, since the type only gates parameters.
    m_tremulant.process(readInput(inputs[kTremulantLeft]), readInput(inputs[kTremulantRight]), m_tremulantLeft,
                        m_tremulantRight, kDspBlockSize);
    float* outLeft = writeOutput(outputs[0]);
    float* outRight = writeOutput(outputs[1]);
    float* outSend = writeOutput(outputs[2]);
    for (int i = 0; i < kDspBlockSize; ++i)
    {
        const float left = m_tremulantLeft[i] + dryLeft[i];
        const float right = m_tremulantRight[i] + dryRight[i];
        outLeft[i] += left;
        outRight[i] += right;
        // With left 0.2, right 0.4 and gain 0.5 the send gains 0.3.
        outSend[i] += (left + right) * m_sendGain;
    }
}
