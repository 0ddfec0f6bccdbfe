/*
 * Renders the pipe organ's stereo pair block by block and turns numbered parameters into the gains
 * and filter settings used there. The tremulant writes the pair into m_left and m_right, then each
 * sample passes the shelf filters and the output fade before it is added to the outputs, with a
 * mono reverb send taken last. The expression value and minimum are both kept, so that either can
 * change alone and the gain is still worked out from the two.
 */
#include "cDspEffectPipe.h"

#include <algorithm>

namespace
{
constexpr cPipeTremulant::Type kTypes[cPipeTremulant::kTypeCount] = {
    { 66, 24, 5 }, { 72, 29, 4 }, { 78, 24, 5 }, { 84, 30, 4 }, { 90, 24, 5 }, { 96, 30, 4 },
};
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
    m_tremulant.init();
    setOn(false);
}

cPipeTremulant::~cPipeTremulant()
{
    m_tremulant.close();
}

void cPipeTremulant::setOn(bool on)
{
    m_on = on;
    m_tremulant.setSwitch(on);
}

void cPipeTremulant::setType(int type)
{
    m_type = std::clamp(type, 0, kTypeCount - 1);
    const Type& t = typeOf(m_type);
    m_tremulant.setParameter(cEfxTremulant::kSpeed, t.rate);
    m_tremulant.setParameter(cEfxTremulant::kTremoloIntensity, t.amplitude);
    m_tremulant.setParameter(cEfxTremulant::kVibratoIntensity, t.pitch);
}

cPipeBrilliance::cPipeBrilliance()
{
    setBrilliance(0);
}

void cPipeBrilliance::setBrilliance(int db)
{
    m_db = static_cast<float>(std::clamp(db, -kMaxShelfDb, kMaxShelfDb));
    m_left.setFilter(cDspBiquadFilter::kHighShelf, kShelfHz, kShelfQ, m_db);
    // One design serves both channels, so it is worked out once and copied; each filter still runs
    // on its own channel's samples.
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
    // The tremulant's constructor leaves m_type at 0 without passing that type's rate and depths
    // to the effect, so it is done here.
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
        // Clamping first makes negative values count as off: -1 becomes 0, while 64 becomes 1.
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

    m_tremulant.process(inLeft, inRight, m_left, m_right, kDspBlockSize);
    for (int i = 0; i < kDspBlockSize; ++i)
    {
        float left = m_left[i];
        float right = m_right[i];
        m_brilliance.process(left, right);
        const float f = m_output.step();
        left *= f;
        right *= f;
        out[0][i] += left;
        out[1][i] += right;
        // The send is the mean of the pair after brilliance and expression, so a lower output gain
        // also lowers the reverb: 0.4 and 0.2 send 0.3 × m_sendGain.
        out[2][i] += static_cast<float>(right * 0.5 + left * 0.5) * m_sendGain;
    }
}
