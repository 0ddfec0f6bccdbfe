/*
 * Sums the input to mono, applies the vibrato and splits the result at 800 Hz into a horn and a
 * bass path, each with a modulated delay line and an amplitude LFO per side. Speed and brake
 * changes go through updateSpeed, which sets targets and starts one ramp per rotor. process
 * advances the ramps once per call, hands the new values to the lines and LFOs, and then runs the
 * frames. Ramp times therefore hold when each call carries kDspBlockSize frames.
 */
#include "cEfxRotary.h"

#include "cDspTables.h"
#include "cEfxType.h"

#include <algorithm>

namespace
{
struct VibratoSetting
{
    const char* name;
    float dry;
    float wet;
    float depth; // seconds
};

// Indexed directly by the vibrato type. The V rows are fully wet, the C rows mix dry and wet
// equally at the same depth.
constexpr VibratoSetting kVibratos[] = {
    { "V1", 0.0f, 1.0f, 0.00045f }, { "C1", 0.5f, 0.5f, 0.00045f }, { "V2", 0.0f, 1.0f, 0.00067f },
    { "C2", 0.5f, 0.5f, 0.00067f }, { "V3", 0.0f, 1.0f, 0.0009f },  { "C3", 0.5f, 0.5f, 0.0009f },
};

constexpr float kPi = static_cast<float>(kDspPi);
constexpr float kQuarterTurn = -kPi / 2.0f;
constexpr float kCrossover = 800.0f; // Hz
constexpr float kHornPeakHz = 2000.0f;
constexpr float kHornPeakDb = 12.0f;
constexpr float kHornPeakQ = 2.0f;
constexpr float kButterworthQ = 0.707f;
constexpr float kSlowDoppler = 0.002f; // seconds
constexpr float kFastDoppler = 0.001f;
constexpr float kHornSlowAm = 0.6f;
constexpr float kHornFastAm = 0.3f;
constexpr float kBassAm = 0.4f;
constexpr float kBassMix = 0.56f;
constexpr float kHornMix = 0.5f;
constexpr float kBlockFraction = 1.0f / kDspBlockSize;
} // namespace

// Converts the time to a number of process calls: with 64-frame blocks, 2.5 s at 48000 Hz would be
// 1875. The minimum of 1 avoids a division by zero and leaves stepRamp one call in which to reach
// the targets. Steps are taken from the current values, so a change in mid-ramp carries on without
// a jump.
void cEfxRotary::Rotor::startRamp(float seconds, float rate)
{
    const int blocks = std::max(1, static_cast<int>((seconds * rate) * kBlockFraction));
    const auto n = static_cast<float>(blocks);
    speedStep = (targetSpeed - speed) / n;
    amStep = (targetAm - am) / n;
    dopplerStep = (targetDoppler - doppler) / n;
    rampBlocks = blocks;
}

// Returns true while there are new values to apply, including the call that ends the ramp, and
// false afterwards.
bool cEfxRotary::Rotor::stepRamp()
{
    if (rampBlocks <= 0)
        return false;
    if (--rampBlocks == 0)
    {
        // The last step assigns the targets instead of adding, so rounding errors from the earlier
        // additions do not remain. A ramp of 3 blocks adds twice and then lands exactly.
        speed = targetSpeed;
        am = targetAm;
        doppler = targetDoppler;
    }
    else
    {
        speed += speedStep;
        am += amStep;
        doppler += dopplerStep;
    }
    return true;
}

void cEfxRotary::Rotor::settle()
{
    speed = targetSpeed;
    am = targetAm;
    doppler = targetDoppler;
    speedStep = 0.0f;
    amStep = 0.0f;
    dopplerStep = 0.0f;
    // One block rather than none: the next stepRamp then returns true, and process passes the
    // settled values on to the lines and LFOs.
    rampBlocks = 1;
}

cEfxRotary::cEfxRotary()
{
    setName("ROTARY");
}

const cEfxPrm* cEfxRotary::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kRotary, index);
}

void cEfxRotary::init()
{
    m_vibratoOn = 0;
    m_vibratoType = 0;
    m_speed = 0;
    m_brake = 0;
    // Speeds are in Hz, rotations per minute divided by 60: 26 / 60 = 0.43333.
    m_horn.slowSpeed = 0.43333f; // 26 rotations per minute
    m_horn.fastSpeed = 6.4f;     // 384
    m_bass.slowSpeed = 0.56667f; // 34
    m_bass.fastSpeed = 6.15f;    // 369
    m_horn.toFast = 2.5f;
    m_horn.toSlow = 1.5f;
    m_horn.toBrake = 1.5f;
    m_bass.toFast = 9.0f;
    m_bass.toSlow = 7.0f;
    m_bass.toBrake = 7.0f;
    // These targets must be set before setupRotor, which takes its LFO frequencies from
    // targetSpeed.
    for (Rotor* rotor : { &m_horn, &m_bass })
    {
        rotor->targetSpeed = rotor->slowSpeed;
        rotor->phaseOffset = kQuarterTurn;
        rotor->targetDoppler = kSlowDoppler;
    }
    m_horn.targetAm = kHornSlowAm;
    m_bass.targetAm = kBassAm;
    m_hornLevel = 1.0f;

    m_vibrato.setDryLevel(1.0f);
    m_vibrato.setWetLevel(0.0f);
    m_vibrato.setFeedback(0.0f);
    m_vibrato.setMaxDelay(0.025f);
    m_vibrato.setDelay(0.0f);
    m_vibrato.setDepth(kVibratos[0].depth);
    m_vibrato.setLfoFrequency(7.0f);
    m_vibrato.setLfoShape(cDspLfo::kTri);
    m_vibrato.setLfoPhase(0.0f);
    m_vibratoDry = 1.0f;
    m_vibratoWet = 0.0f;
    m_vibratoDepth = kVibratos[0].depth;

    m_crossover.setFrequency(kCrossover);
    setupRotor(m_horn, m_hornRotors, m_hornAm);
    setupRotor(m_bass, m_bassRotors, m_bassAm);
    m_hornPeak.setFilter(cDspBiquadFilter::kPeaking, kHornPeakHz, kHornPeakQ, kHornPeakDb);
    m_hornLowPass.setFilter(cDspBiquadFilter::kLowPass, 5000.0f, kButterworthQ, 0.0f);
    m_bassLowPass.setFilter(cDspBiquadFilter::kLowPass, 4000.0f, kButterworthQ, 0.0f);
    // Comes last because it reads the speeds, the ramp times and the crossover's sample rate.
    updateSpeed();
}

void cEfxRotary::setupRotor(const Rotor& rotor, cDspModDelayLineSimple* lines, cDspLfo* amLfos)
{
    for (int side = 0; side < 2; ++side)
    {
        // Only the right side is shifted, so the two sides hear the rotor a quarter turn apart.
        const float offset = side == 0 ? 0.0f : rotor.phaseOffset;
        lines[side].setDepth(kSlowDoppler);
        lines[side].setLfoFrequency(rotor.targetSpeed);
        lines[side].setLfoShape(cDspLfo::kSuperFastSine);
        // Half a turn away from the amplitude LFO of the same side. applyRotor gives both the same
        // rate, so the distance holds as the speed changes.
        lines[side].setLfoPhase(kPi + offset);
        amLfos[side].setShape(cDspLfo::kSuperFastSine);
        amLfos[side].setPolarity(cDspLfo::kUnipolar);
        amLfos[side].setFrequency(rotor.targetSpeed);
        amLfos[side].setPhase(offset);
    }
}

void cEfxRotary::reset()
{
    m_vibrato.reset();
    m_crossover.reset();
    for (cDspModDelayLineSimple& line : m_hornRotors)
        line.reset();
    for (cDspLfo* lfo : { &m_hornAm[0], &m_hornAm[1], &m_bassAm[0], &m_bassAm[1] })
        lfo->reset();
    for (cDspBiquadFilter* filter : { &m_hornPeak, &m_hornLowPass, &m_bassLowPass })
        filter->reset();
    for (cDspModDelayLineSimple& line : m_bassRotors)
        line.reset();
    // Drops a running ramp and jumps to its targets, so playback after a reset starts at the
    // selected speed.
    m_horn.settle();
    m_bass.settle();
}

// Switched off means dry 1 and wet 0. The depth follows the type even then, so a type chosen while
// off applies once the vibrato is switched on.
void cEfxRotary::updateVibrato()
{
    const VibratoSetting& setting = kVibratos[m_vibratoType];
    m_vibratoDry = m_vibratoOn != 0 ? setting.dry : 1.0f;
    m_vibratoWet = m_vibratoOn != 0 ? setting.wet : 0.0f;
    m_vibratoDepth = setting.depth;
    m_vibrato.setDryLevel(m_vibratoDry);
    m_vibrato.setWetLevel(m_vibratoWet);
    m_vibrato.setDepth(m_vibratoDepth);
}

// The brake takes precedence over the speed switch. m_speed is kept while braking, so releasing
// the brake ramps back to the speed last selected. The bass amplitude depth is the same in all
// three states; the horn's is halved at fast speed.
void cEfxRotary::updateSpeed()
{
    m_bass.targetAm = kBassAm;
    float hornTime;
    float bassTime;
    if (m_brake != 0)
    {
        m_horn.targetSpeed = 0.0f;
        m_bass.targetSpeed = 0.0f;
        m_horn.targetAm = kHornSlowAm;
        m_horn.targetDoppler = m_bass.targetDoppler = kSlowDoppler;
        hornTime = m_horn.toBrake;
        bassTime = m_bass.toBrake;
    }
    else if (m_speed != 0)
    {
        m_horn.targetSpeed = m_horn.fastSpeed;
        m_bass.targetSpeed = m_bass.fastSpeed;
        m_horn.targetAm = kHornFastAm;
        m_horn.targetDoppler = m_bass.targetDoppler = kFastDoppler;
        hornTime = m_horn.toFast;
        bassTime = m_bass.toFast;
    }
    else
    {
        m_horn.targetSpeed = m_horn.slowSpeed;
        m_bass.targetSpeed = m_bass.slowSpeed;
        m_horn.targetAm = kHornSlowAm;
        m_horn.targetDoppler = m_bass.targetDoppler = kSlowDoppler;
        hornTime = m_horn.toSlow;
        bassTime = m_bass.toSlow;
    }
    m_horn.startRamp(hornTime, m_crossover.getSampleRate());
    m_bass.startRamp(bassTime, m_crossover.getSampleRate());
}

void cEfxRotary::applyRotor(const Rotor& rotor, cDspModDelayLineSimple* lines, cDspLfo* amLfos)
{
    for (int side = 0; side < 2; ++side)
    {
        lines[side].setLfoFrequency(rotor.speed);
        amLfos[side].setFrequency(rotor.speed);
        lines[side].setDepth(rotor.doppler);
    }
}

// Advances the LFOs of both sides by one sample, so it has to run exactly once per frame for each
// rotor.
void cEfxRotary::runRotor(float x, float am, cDspModDelayLineSimple* lines, cDspLfo* amLfos, float* taps)
{
    for (int side = 0; side < 2; ++side)
    {
        const float delayed = lines[side].process(x, lines[side].getLfo().next());
        // With the LFO between 0 and 1 the gain lies between 1 - am and 1: a depth of 0.6 swings
        // from 0.4 to 1, a depth of 0.3 from 0.7 to 1.
        taps[side] = delayed * (am * amLfos[side].next() + (1.0f - am));
    }
}

void cEfxRotary::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    // Leaves before the ramps are stepped, so an empty call does not use up a ramp block.
    if (frames <= 0)
        return;
    // Once a ramp has ended this is skipped, and the lines and LFOs keep the values they were last
    // given.
    if (m_horn.stepRamp())
        applyRotor(m_horn, m_hornRotors, m_hornAm);
    if (m_bass.stepRamp())
        applyRotor(m_bass, m_bassRotors, m_bassAm);

    for (int i = 0; i < frames; ++i)
    {
        float m = static_cast<float>(0.5 * inL[i] + 0.5 * inR[i]);
        m_vibrato.process(&m, &m);
        const float lo = m_crossover.processLow(m);
        const float hi = m_crossover.processHigh(m);
        const float h = m_hornLowPass.process(m_hornPeak.process(hi)) * m_hornLevel;
        float horn[2];
        runRotor(h, m_horn.am, m_hornRotors, m_hornAm, horn);
        const float b = m_bassLowPass.process(lo);
        float bass[2];
        runRotor(b, m_bass.am, m_bassRotors, m_bassAm, bass);
        // The filtered bass and horn signals also reach both outputs unmodulated, with the same
        // weights as the rotor taps. The moving taps beat against this still part.
        const double direct = static_cast<double>(kBassMix) * b + static_cast<double>(kHornMix) * h;
        outL[i] = static_cast<float>(kBassMix * static_cast<double>(bass[0]) + kHornMix * static_cast<double>(horn[0]) +
                                     direct);
        outR[i] = static_cast<float>(kBassMix * static_cast<double>(bass[1]) + kHornMix * static_cast<double>(horn[1]) +
                                     direct);
    }
    m_crossover.settle();
    for (cDspBiquadFilter* filter : { &m_hornPeak, &m_hornLowPass, &m_bassLowPass })
        filter->settle();
}

void cEfxRotary::setParameter(int index, int value)
{
    const cEfxPrm* prm = getPrm(index);
    if (prm == nullptr)
        return;
    const int v = prm->clamp(value);
    switch (index)
    {
    case kSpeed:
        m_speed = v != 0 ? 1 : 0;
        updateSpeed();
        logParameter("EFX_PRM_SPEED: (%d) %s", v, v != 0 ? "SPEED_FAST" : "SPEED_SLOW");
        break;
    case kBrake:
        m_brake = v != 0 ? 1 : 0;
        updateSpeed();
        logParameter("EFX_PRM_BRAKE: (%d) %s", v, v != 0 ? "BRAKE_ON" : "BRAKE_OFF");
        break;
    case kVibratoSwitch:
        m_vibratoOn = v != 0 ? 1 : 0;
        updateVibrato();
        logParameter("EFX_PRM_VIBRATO_ONOFF: (%d) %s", v, v != 0 ? "VIBRATO_ON" : "VIBRATO_OFF");
        break;
    default:
        // The clamp has to keep v within 0 to 5, since it indexes kVibratos both in updateVibrato
        // and in the log line.
        m_vibratoType = v;
        updateVibrato();
        logParameter("EFX_PRM_VIBRATO_TYPE: (%d) %s", v, kVibratos[v].name);
        break;
    }
}
