/*
 * Runs a stereo signal through a tremulant, a high shelf and a ramped output gain, then adds it to
 * two main outputs and a mono mix to a third. setParameter changes ramp targets, gains and filter
 * coefficients, and render picks them up sample by sample. The tremulant joins a level wobble to
 * two modulated delay lines, so a type change has to reach the oscillator and both lines together.
 */
#include "cDspEffectPipe.h"

#include "cDspTables.h"

#include <algorithm>

namespace
{
constexpr cPipeTremulant::Type kTypes[cPipeTremulant::kTypeCount] = {
    { 66, 24, 5 }, { 72, 29, 4 }, { 78, 24, 5 }, { 84, 30, 4 }, { 90, 24, 5 }, { 96, 30, 4 },
};
constexpr float kStartRateHz = 7.0f;
constexpr float kShelfHz = 1000.0f;
constexpr float kShelfQ = 0.707f;
constexpr int kMaxShelfDb = 12;
} // namespace

const cPipeTremulant::Type& cPipeTremulant::typeOf(int type)
{
    return kTypes[std::clamp(type, 0, kTypeCount - 1)];
}

cPipeTremulant::cPipeTremulant()
{
    m_lfo.setShape(cDspLfo::kSuperFastSine);
    m_lfo.setFrequency(kStartRateHz);
    m_lfo.setPolarity(cDspLfoBase::kBipolar);
    m_lfo.setPhase(0.0f);
    m_depth.setTime(0.022f);
    m_depth.setStartValue(0.0f);
    for (cDspModDelayLineIntp* line : { &m_lineA, &m_lineB })
    {
        // Fully wet, with no dry part or feedback: a dry signal mixed with the moving delay would
        // comb-filter instead of only bending the pitch.
        line->setDryLevel(0.0f);
        line->setWetLevel(1.0f);
        line->setFeedback(0.0f);
        line->setMaxDelay(0.03f);
        line->setDelay(0.0f);
        line->setDepth(m_pitchDepth);
        line->setLfoFrequency(kStartRateHz);
        line->setLfoShape(cDspLfo::kTri);
        line->setLfoPhase(static_cast<float>(kDspPi));
    }
    m_switch.setTime(0.5f);
    m_switch.setStartValue(0.0f);
    m_lineA.setCrossfadeTime(0.05f);
    m_lineB.setCrossfadeTime(0.05f);
    setOn(false);
}

void cPipeTremulant::setOn(bool on)
{
    m_switch.setTarget(on ? 1.0f : 0.0f);
    // Only the modulation is switched. The audio still passes through both lines when the
    // tremulant is off.
    m_lineA.setModulationOn(on);
    m_lineB.setModulationOn(on);
}

void cPipeTremulant::setType(int type)
{
    const Type& t = typeOf(type);
    m_rate = static_cast<float>(t.rate * 0.05);
    m_pitchDepth = static_cast<float>(t.pitch * 0.01 * 0.01);
    // One rate serves the level oscillator and both delay lines. If one of them kept the old rate,
    // wobble and vibrato would drift apart.
    m_lfo.setFrequency(m_rate);
    m_lineA.setLfoFrequency(m_rate);
    m_lineB.setLfoFrequency(m_rate);
    m_depth.setTarget(static_cast<float>(t.amplitude * 0.01));
    m_lineA.setDepth(m_pitchDepth);
    m_lineB.setDepth(m_pitchDepth);
}

void cPipeTremulant::reset()
{
    m_lfo.reset();
    m_depth.reset();
    m_lineA.reset();
    m_lineB.reset();
    m_switch.reset();
}

void cPipeTremulant::process(float inLeft, float inRight, float& outLeft, float& outRight)
{
    const float t = m_depth.step();
    const float l = m_lfo.next();
    const float s = m_switch.step();
    // With t = 0.3 and s = 1, an oscillator value of 1 gives a gain of 0.7 and -1 gives 1.3. With
    // s = 0 the gain stays at 1.
    const auto g = static_cast<float>(1.0 - static_cast<double>(t * l * s));
    const float left = g * inLeft;
    const float right = g * inRight;
    m_lineA.process(&left, &outLeft);
    m_lineB.process(&right, &outRight);
}

cPipeBrilliance::cPipeBrilliance()
{
    setBrilliance(0);
}

void cPipeBrilliance::setBrilliance(int db)
{
    // The clamped value is what getBrilliance reports, so 20 is stored as 12.
    m_db = static_cast<float>(std::clamp(db, -kMaxShelfDb, kMaxShelfDb));
    m_left.setFilter(cDspBiquadFilter::kHighShelf, kShelfHz, kShelfQ, m_db);
    m_right.copyCoefficients(m_left);
}

void cPipeBrilliance::reset()
{
    m_left.reset();
    m_right.reset();
}

cDspEffectPipe::cDspEffectPipe() : cDspEffectLineSet(2)
{
    setName("Pipe Organ");
    m_output.setTime(0.035f);
    m_output.setTarget(1.0f);
    m_tremulant.setType(0);
}

void cDspEffectPipe::assignBuses()
{
    const cDspBusLine lines = busOf({ 0, 1 });
    setSourceBuses(lines);
    setInputBus(lines);
}

void cDspEffectPipe::reset()
{
    clearLines();
    m_output.reset();
    m_tremulant.reset();
    m_brilliance.reset();
    m_output.setStartToTarget();
}

void cDspEffectPipe::updateOutputLevel()
{
    // The gain depends on both expression values, so a change to either one recomputes it from the
    // stored pair.
    m_output.setTarget(expressionGain(m_expressionValue, m_expressionMinimum));
}

void cDspEffectPipe::setParameter(int id, int value)
{
    switch (id)
    {
    case kExpressionValue:
        m_expressionValue = std::clamp(value, 0, 127);
        updateOutputLevel();
        return;
    case kExpressionMinimum:
        m_expressionMinimum = std::clamp(value, 0, 127);
        updateOutputLevel();
        return;
    case kSendLevel:
        m_sendGain = squaredLevel(value);
        return;
    case kTremulantOn:
        m_tremulant.setOn(std::clamp(value, 0, 1) != 0);
        return;
    case kTremulantType:
        m_tremulant.setType(value);
        return;
    case kBrilliance:
        m_brilliance.setBrilliance(value);
        return;
    default:
        return;
    }
}

void cDspEffectPipe::render(cBlockBuffer** inputs, cBlockBuffer** outputs)
{
    const float* inLeft = readInput(inputs[0]);
    const float* inRight = readInput(inputs[1]);
    float* out[3] = { writeOutput(outputs[0]), writeOutput(outputs[1]), writeOutput(outputs[2]) };

    for (int i = 0; i < kDspBlockSize; ++i)
    {
        float left;
        float right;
        m_tremulant.process(inLeft[i], inRight[i], left, right);
        m_brilliance.process(left, right);
        // Stepped once per stereo sample, so both channels share one gain and the ramp keeps its
        // set duration.
        const float f = m_output.step();
        left *= f;
        right *= f;
        out[0][i] += left;
        out[1][i] += right;
        // The send is the mean of both channels after the output gain, so expression scales it
        // too: left 0.4 and right 0.2 send 0.3 × m_sendGain.
        out[2][i] += static_cast<float>(right * 0.5 + left * 0.5) * m_sendGain;
    }
}
