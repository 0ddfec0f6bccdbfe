/*
 * Turns three mono organ lines into a stereo rotary signal and adds a direct stereo pair behind
 * it. For each sample the percussion is shaped by its envelope and filter, the manuals are dropped
 * in level and split around the scanner, and the sum runs through expression, volume filter,
 * amplifier and rotary speaker. Parameter changes mostly set fade targets or settings that the
 * sample loop picks up. The percussion switches depend on each other, so their raw values are
 * stored and the whole percussion state is worked out again when one of them changes.
 */
#include "cDspEffectToneWheel.h"

#include <algorithm>

namespace
{
// Each id that setParameter stores is listed here; a new stored id needs an entry, and the 11
// raised both here and in the type of m_stored.
constexpr int kStoredIds[11] = { 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1013, 1014 };

// Stored rotary values at init: off, slow, running, 37/411 and 34/387 rpm, times in tenths.
constexpr cDspRotaryHolder::Values kRotaryDefaults = { 0, 0, 0, 37, 411, 15, 15, 34, 387, 60, 40 };

constexpr float kFadeSeconds = 0.022f;
constexpr float kSoftPercussionGain = 2.1014f;
constexpr float kNormalPercussionGain = 23.7006f;
// The level of the manual that the normal percussion plays on.
constexpr float kDroppedLevel = 0.562f;
constexpr double kManualScale = 0.6;
constexpr double kAmpOutput = 0.708;

// The vibrato and drop fades share one time of 22 ms, so switching them glides instead of
// clicking.
void setFade(cDspFade& fade, float target)
{
    fade.setTime(kFadeSeconds);
    fade.setTarget(target);
}
} // namespace

cDspEffectToneWheel::cDspEffectToneWheel()
    : cDspEffectLineSet(kLineCount), m_rotary(kRotaryDefaults), m_stored(kStoredIds, "cDspEffectToneWheel")
{
    setName("Tone Wheel");
    init();
}

void cDspEffectToneWheel::init()
{
    m_stored.fill(0);
    // Soft is the starting state. The gain, filter mode and drop targets set below agree with what
    // updatePercussion gives for soft percussion switched off, so keep them in step with that
    // method.
    m_stored.store(kPercussionSoft, 1);
    m_percussionFilter.setMode(1);
    m_percussionOn = 0.0f;
    m_percussionGain = kSoftPercussionGain;
    m_upperHighPass.setFilter(cDspBiquadFilter::kHighPass, 118.0f, 0.707f, 0.0f);
    m_volumeFilter.setOn(false);
    m_sendGain = 0.0f;
    m_scannerMode = 0;
    m_scanner.setMode(0);
    setFade(m_upperVibrato, 0.0f);
    setFade(m_lowerVibrato, 0.0f);
    setFade(m_upperDropMix, 0.0f);
    setFade(m_lowerDropMix, 0.0f);
    setFade(m_upperDropLevel, 1.0f);
    setFade(m_lowerDropLevel, 1.0f);
    m_rotary.init();
    initOrganAmp(m_amp);
}

void cDspEffectToneWheel::assignBuses()
{
    setSourceBus(busOf({ kUpper, kPercussion, kLower }), 0);
    // The direct pair gets a source bus of its own because it skips the whole organ chain; the
    // input bus below covers all five lines.
    setSourceBus(busOf({ kDirectLeft, kDirectRight }), 1);
    setInputBus(busOf({ kUpper, kPercussion, kLower, kDirectLeft, kDirectRight }));
}

void cDspEffectToneWheel::reset()
{
    clearLines();
    m_envelope.restart();
    m_percussionFilter.reset();
    m_upperHighPass.reset();
    m_expression.reset();
    m_upperVibrato.reset();
    m_lowerVibrato.reset();
    m_volumeFilter.reset();
    m_scanner.reset();
    m_rotary.reset();
    m_amp.reset();
    for (cDspFade* fade : { &m_upperDropMix, &m_lowerDropMix, &m_upperDropLevel, &m_lowerDropLevel })
        fade->setStartToTarget();
}

// Gives where a fade is heading, not its present value. An unknown letter gives 0, which is also a
// valid target, so the caller can't tell the two apart.
float cDspEffectToneWheel::getFadeTarget(char name) const
{
    switch (name)
    {
    case 'H':
        return m_upperDropMix.getTarget();
    case 'M':
        return m_lowerDropMix.getTarget();
    case 'I':
        return m_upperDropLevel.getTarget();
    case 'N':
        return m_lowerDropLevel.getTarget();
    case 'R':
        return m_upperVibrato.getTarget();
    case 'S':
        return m_lowerVibrato.getTarget();
    default:
        return 0.0f;
    }
}

// Works out gain, filter mode and drops from the three stored switches together, so the order in
// which they arrive doesn't matter. With percussion on, normal and on the upper manual, the gain
// is 23.7006, the upper drop mix goes to 1 and the upper level to 0.562, while the lower manual
// keeps mix 0 and level 1.
void cDspEffectToneWheel::updatePercussion()
{
    const bool on = m_stored.get(kPercussionOn) != 0;
    const bool soft = m_stored.get(kPercussionSoft) != 0;
    const bool upper = m_stored.get(kPercussionManual) == 0;
    m_percussionOn = on ? 1.0f : 0.0f;
    const bool drop = on && !soft;
    m_upperDropMix.setTarget(drop && upper ? 1.0f : 0.0f);
    m_lowerDropMix.setTarget(drop && !upper ? 1.0f : 0.0f);
    m_percussionGain = soft ? kSoftPercussionGain : kNormalPercussionGain;
    // The level ignores the on switch: with percussion off the drop mix goes to 0, which takes the
    // dropped path out of the sound anyway.
    m_upperDropLevel.setTarget(!soft && upper ? kDroppedLevel : 1.0f);
    m_lowerDropLevel.setTarget(!soft && !upper ? kDroppedLevel : 1.0f);
    m_percussionFilter.setMode(soft ? 1 : 0);
}

// With the envelope armed, the values 1, 1, 0, 1 trigger on the first and the last. The release
// only re-arms; it does not cut the tone that is sounding.
void cDspEffectToneWheel::setPercussionTrigger(int value)
{
    // One trigger per press: repeated key-downs wait for the release that re-arms.
    if (value != 0)
    {
        if (m_envelope.isArmed())
        {
            m_envelope.setArmed(false);
            m_envelope.trigger();
        }
    }
    else if (!m_envelope.isArmed())
    {
        m_envelope.setArmed(true);
    }
}

// Passes on changes only, so repeating the same setting never reaches the envelope.
void cDspEffectToneWheel::setPercussionFast(int value)
{
    if (value != 0 && !m_envelope.isFastDecay())
        m_envelope.setFastDecay(true);
    else if (value == 0 && m_envelope.isFastDecay())
        m_envelope.setFastDecay(false);
}

void cDspEffectToneWheel::setParameter(int id, int value)
{
    // The setter index is the offset into the range, so 1020 becomes rotary setter 5. The rotary
    // model, 1026, lies between the two ranges and is left to the switch.
    if (id >= kRotaryFirst && id <= kRotaryLast)
    {
        m_rotary.set(id - kRotaryFirst, value);
        return;
    }
    if (id >= kAmpFirst && id <= kAmpLast)
    {
        setAmpParameter(m_amp, id - kAmpFirst, value);
        return;
    }
    switch (id)
    {
    case kPercussionTrigger:
        m_stored.store(id, value);
        setPercussionTrigger(value);
        return;
    case kPercussionOn:
    case kPercussionSoft:
    case kPercussionManual:
        m_stored.store(id, value);
        updatePercussion();
        return;
    case kPercussionFast:
        m_stored.store(id, value);
        setPercussionFast(value);
        return;
    // Kept for getStoredValue only; it has no effect on the sound.
    case kPercussionSpare:
        m_stored.store(id, value);
        return;
    case kUpperVibrato:
        m_stored.store(id, value);
        m_upperVibrato.setTarget(value != 0 ? 1.0f : 0.0f);
        return;
    case kLowerVibrato:
        m_stored.store(id, value);
        m_lowerVibrato.setTarget(value != 0 ? 1.0f : 0.0f);
        return;
    case kVibratoMode:
        m_stored.store(id, value);
        m_scannerMode = value;
        m_scanner.setMode(value);
        return;
    case kExpressionValue:
        m_expression.setValue(std::clamp(value, 0, 127));
        m_expression.update();
        return;
    case kExpressionMinimum:
        m_expression.setMinimum(std::clamp(value, 0, 127));
        m_expression.update();
        return;
    case kExpressionMode:
        m_expression.setMode(std::clamp(value, 0, 1));
        m_expression.update();
        return;
    case kVolumeFilter:
        m_stored.store(id, value);
        m_volumeFilter.setOn(value != 0);
        return;
    case kSendLevel:
        m_stored.store(id, std::clamp(value, 0, 127));
        m_sendGain = squaredLevel(value);
        return;
    case kRotaryModel:
        m_rotary.setModel(value);
        return;
    default:
        return;
    }
}

// Must run exactly once per output sample, since it steps the envelope and all six manual fades,
// including those whose path is silent at the moment.
float cDspEffectToneWheel::renderSample(float upperIn, float percussionIn, float lowerIn)
{
    const float u = mulD(kManualScale, upperIn);
    const float p = mulD(kManualScale, percussionIn) * m_percussionOn;
    const float l = mulD(kManualScale, lowerIn);

    const float e = m_envelope.process();
    // Above half level the envelope is compressed.
    const float e2 = e <= 0.5f ? e : (e - 0.5f) * 0.5f + 0.5f;
    // Full level, e = 1, gives e2 = 0.75, which the division brings back to 1; e = 0.5 gives about
    // 0.667. When percussion is off, p is 0 but the envelope still runs on.
    const float a = static_cast<float>(e2 / 0.75) * p * m_percussionGain;
    const float g = m_percussionFilter.process(a);

    const float level = m_upperDropLevel.step();
    const float h = m_upperDropMix.step();
    const float n = m_lowerDropLevel.step();
    const float m = m_lowerDropMix.step();
    const float r = m_upperVibrato.step();
    const float s = m_lowerVibrato.step();

    // Crossfades from the plain manual to its lowered, high-passed copy. The filter is fed even at
    // h = 0, so its state is current when the drop fades in.
    const float upper = (1.0f - h) * u + h * m_upperHighPass.process(level * u);
    // The lower manual drops in level only, without a high-pass: m = 1 and n = 0.562 leave 0.562 ×
    // l, and m = 0 leaves l unchanged.
    const float lower = m * n * l + (1.0f - m) * l;
    // The manuals share one scanner, each entering by its vibrato fade and passing beside it by
    // the remainder. With r = 1 and s = 0 the upper manual is heard only through the scanner and
    // the lower only directly. The percussion g is added beside it and never gets vibrato.
    const float scannerIn = r * upper + s * lower;
    float scanned;
    m_scanner.process(&scannerIn, &scanned);
    const float y = (1.0f - r) * upper + g + (1.0f - s) * lower + scanned;

    const float z = m_volumeFilter.process(m_expression.process(y));
    float amplified;
    m_amp.process(&z, &amplified);
    return mulD(kAmpOutput, amplified);
}

void cDspEffectToneWheel::render(cBlockBuffer** inputs, cBlockBuffer** outputs)
{
    const float* upper = readInput(inputs[kUpper]);
    const float* percussion = readInput(inputs[kPercussion]);
    const float* lower = readInput(inputs[kLower]);
    const float* directLeft = readInput(inputs[kDirectLeft]);
    const float* directRight = readInput(inputs[kDirectRight]);
    float* outLeft = writeOutput(outputs[0]);
    float* outRight = writeOutput(outputs[1]);
    float* outSend = writeOutput(outputs[2]);

    m_rotary.updateBlock();
    for (int i = 0; i < kDspBlockSize; ++i)
    {
        float left;
        float right;
        m_rotary.process(renderSample(upper[i], percussion[i], lower[i]), left, right);
        // Added after the rotary speaker, so the direct pair is untouched by expression and
        // amplifier but still reaches the reverb send below.
        left += directLeft[i];
        right += directRight[i];
        outLeft[i] += left;
        outRight[i] += right;
        outSend[i] += (mulD(0.5, left) + mulD(0.5, right)) * m_sendGain;
    }
}
