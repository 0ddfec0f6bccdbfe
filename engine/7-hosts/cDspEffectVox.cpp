/*
 * Mixes the three lines of the Vox organ to one mono signal and hands it to the chain shared with
 * the base class. Each line first passes its own preamplifier, whose direct and filtered paths
 * have separate stepped volumes. Parameters 1001 to 1006 set those volumes, and the other ids go
 * to the base class through a table of id positions.
 */
#include "cDspEffectVox.h"

#include "cLog.h"

#include <algorithm>

namespace
{
constexpr cDspRotaryHolder::Values kRotaryDefaults = { 0, 0, 0, 37, 411, 15, 15, 34, 387, 60, 40 };
constexpr float kVolumeTable[cDspEffectVox::kVolumeSteps] = { 0.0f,    0.0509f, 0.0678f, 0.1187f, 0.1951f,
                                                              0.3072f, 0.4753f, 0.7147f, 1.0f };
constexpr float kPreampFadeSeconds = 0.015f;
constexpr double kAmpOutput = 0.631;

constexpr const char* kVolumeLogs[6] = {
    "cDspEffectVox upper Volume S = %f", "cDspEffectVox upper Volume M = %f", "cDspEffectVox lower Volume S = %f",
    "cDspEffectVox lower Volume M = %f", "cDspEffectVox pedal Volume S = %f", "cDspEffectVox pedal Volume M = %f",
};
} // namespace

// Until a volume is set, only the direct path sounds: the filtered path starts with target 0, the
// direct one with target 1.
cDspPreamplifierVox::cDspPreamplifierVox()
{
    m_s.setTime(kPreampFadeSeconds);
    m_s.setTarget(0.0f);
    m_m.setTime(kPreampFadeSeconds);
    m_m.setTarget(1.0f);
    m_lowPass1.setFilter(cDspFirstOrderFilter::kLowPass, 380.0f, 0.0f);
    m_lowPass2.setFilter(cDspFirstOrderFilter::kLowPass, 380.0f, 0.0f);
}

void cDspPreamplifierVox::reset()
{
    m_s.reset();
    m_m.reset();
    m_lowPass1.reset();
    m_lowPass2.reset();
}

// Steps outside 0..8 take the nearest end, so 12 gives 1.0 and -1 gives 0.
float cDspEffectVox::volumeStep(int step)
{
    return kVolumeTable[std::clamp(step, 0, kVolumeSteps - 1)];
}

cDspEffectVox::cDspEffectVox() : cDspEffectTransistorOrgan(kLineCount, kRotaryDefaults)
{
    setName("Vox Continental");
    initChain();
}

void cDspEffectVox::assignBuses()
{
    const cDspBusLine lines = busOf({ kUpper, kLower, kPedal });
    setSourceBus(lines, 0);
    // No line bypasses the chain, so the second source bus stays empty.
    setSourceBus(cDspBusLine(), 1);
    setInputBus(lines);
}

void cDspEffectVox::reset()
{
    clearLines();
    for (cDspPreamplifierVox& preamplifier : m_preamplifiers)
        preamplifier.reset();
    resetChain();
}

void cDspEffectVox::setVolume(int id, int value)
{
    // Ids run in pairs per line, the even index being S and the odd one M. Id 1004 gives index 3,
    // so preamplifier 1 (lower), volume M. The log texts follow the same order.
    const int index = id - kVolumeFirst;
    const float gain = volumeStep(value);
    cDspPreamplifierVox& preamplifier = m_preamplifiers[index / 2];
    if (index % 2 == 0)
        preamplifier.setVolumeS(gain);
    else
        preamplifier.setVolumeM(gain);
    cLog::getInstance()->print(cLog::kInfo, kVolumeLogs[index], static_cast<double>(gain));
}

void cDspEffectVox::setParameter(int id, int value)
{
    // The entries are matched by position, so their order must stay that of ChainIds. The rotary
    // and amp entries are the first ids of their ranges.
    static constexpr ChainIds kChain = { kExpressionValue, kExpressionMinimum, kSendLevel,   kVibratoOn,
                                         kVibratoMode,     kRotaryFirst,       kRotaryModel, kAmpFirst };
    if (id >= kVolumeFirst && id <= kVolumeLast)
        setVolume(id, value);
    else
        setChainParameter(kChain, id, value);
}

void cDspEffectVox::render(cBlockBuffer** inputs, cBlockBuffer** outputs)
{
    const float* in[kLineCount] = { readInput(inputs[kUpper]), readInput(inputs[kLower]), readInput(inputs[kPedal]) };
    float* const out[3] = { writeOutput(outputs[0]), writeOutput(outputs[1]), writeOutput(outputs[2]) };
    beginChain();
    for (int i = 0; i < kDspBlockSize; ++i)
    {
        // Summing comes before the chain, so vibrato, amplifier and rotary speaker act on all
        // three lines alike.
        const float sum = m_preamplifiers[kUpper].process(in[kUpper][i]) +
                          m_preamplifiers[kLower].process(in[kLower][i]) +
                          m_preamplifiers[kPedal].process(in[kPedal][i]);
        renderChain(sum, kAmpOutput, out, i);
    }
}
