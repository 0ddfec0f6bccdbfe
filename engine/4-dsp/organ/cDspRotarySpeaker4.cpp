/*
 * Splits the input at 800 Hz and gives each band two swept delay lines, the first heard on the
 * left and the second on the right, with a level oscillator for each. Speed changes arrive through
 * onSpeedChange, which starts depth glides beside the speed glides of the base class. updateBlock
 * advances them all and hands speed and Doppler depth to the bands, while process reads the horn
 * level depth straight from its glide. Both bands are also mixed in unmodulated, equally on both
 * sides.
 */
#include "cDspRotarySpeaker4.h"

#include "cDspTables.h"

namespace
{
constexpr float kSlowHornAmplitude = 0.6f;
constexpr float kFastHornAmplitude = 0.3f;
constexpr float kSlowDoppler = 0.002f; // seconds
constexpr float kFastDoppler = 0.001f; // seconds
constexpr float kCrossoverHz = 800.0f;

float mix(double a, float x)
{
    return static_cast<float>(a * x);
}
} // namespace

void cDspRotarySpeaker4::Band::init(float hz, float secondPhase)
{
    // The lines' LFOs are unipolar from construction.
    line1.setDepth(kSlowDoppler);
    line1.setLfoFrequency(hz);
    line1.setLfoShape(cDspLfo::kSuperFastSine);
    // The line starts half a turn from its level oscillator, so the delay modulation is lowest
    // when the level is highest, as for a source that is loudest when nearest.
    line1.setLfoPhase(static_cast<float>(kDspPi));
    line2.setDepth(kSlowDoppler);
    line2.setLfoFrequency(hz);
    line2.setLfoShape(cDspLfo::kSuperFastSine);
    // With the second phase at -π/2 this is π/2, which keeps the same half-turn offset from
    // amplitude2.
    line2.setLfoPhase(static_cast<float>(secondPhase + kDspPi));
    for (cDspLfo* lfo : { &amplitude1, &amplitude2 })
    {
        lfo->setShape(cDspLfo::kSuperFastSine);
        lfo->setPolarity(cDspLfoBase::kUnipolar);
        lfo->setFrequency(hz);
    }
    amplitude1.setPhase(0.0f);
    amplitude2.setPhase(secondPhase);
}

// All four oscillators must get the same frequency, or the offsets set in init would drift apart.
void cDspRotarySpeaker4::Band::setSpeed(float hz, float dopplerDepth)
{
    line1.setLfoFrequency(hz);
    line2.setLfoFrequency(hz);
    line1.setDepth(dopplerDepth);
    line2.setDepth(dopplerDepth);
    amplitude1.setFrequency(hz);
    amplitude2.setFrequency(hz);
}

void cDspRotarySpeaker4::Band::reset()
{
    line1.reset();
    line2.reset();
    amplitude1.reset();
    amplitude2.reset();
}

cDspRotarySpeaker4::cDspRotarySpeaker4()
    : m_hornSecondPhase(static_cast<float>(-kDspPi / 2.0)), m_bassSecondPhase(static_cast<float>(-kDspPi / 2.0))
{
    const float hornTarget = m_fast == 1 ? m_hornFast : m_hornSlow;
    const float bassTarget = m_fast == 1 ? m_bassFast : m_bassSlow;
    m_hornSpeed.start(hornTarget, 0);
    m_bassSpeed.start(bassTarget, 0);
    // These start values match the depth that Band::init gives the lines, so the first updateBlock
    // causes no jump.
    m_hornAmplitude.start(kSlowHornAmplitude, 0);
    m_hornDoppler.start(kSlowDoppler, 0);
    m_bassDoppler.start(kSlowDoppler, 0);

    m_crossover.setFrequency(kCrossoverHz);
    m_horn.init(hornTarget, m_hornSecondPhase);
    m_bass.init(bassTarget, m_bassSecondPhase);
    m_hornResonance.setFilter(cDspBiquadFilter::kPeaking, m_hornResonanceHz, m_hornResonanceQ, m_hornResonanceDb);
    m_hornLowPass.setFilter(cDspBiquadFilter::kLowPass, 5000.0f, 0.707f, 0.0f);
    m_bassLowPass.setFilter(cDspBiquadFilter::kLowPass, 4000.0f, 0.707f, 0.0f);
}

// Stop counts as not fast, so the depths move to their slow values while the rotors run down.
// Using the block counts of the speed glides makes depth and speed arrive together. The bass level
// depth does not take part and stays at 0.4.
void cDspRotarySpeaker4::onSpeedChange(const SpeedChange& change)
{
    const bool fast = change.mode == kFast;
    m_hornAmplitude.start(fast ? kFastHornAmplitude : kSlowHornAmplitude, change.hornBlocks);
    m_hornDoppler.start(fast ? kFastDoppler : kSlowDoppler, change.hornBlocks);
    m_bassDoppler.start(fast ? kFastDoppler : kSlowDoppler, change.bassBlocks);
}

void cDspRotarySpeaker4::reset()
{
    m_outputFade.reset();
    m_crossover.reset();
    m_horn.reset();
    m_hornResonance.reset();
    m_hornLowPass.reset();
    m_bassLowPass.reset();
    m_bass.reset();
    // The glides land on their targets here, but the lines keep their old speed and depth until
    // the next updateBlock pushes them.
    settleSpeeds();
    m_hornAmplitude.settle();
    m_hornDoppler.settle();
    m_bassDoppler.settle();
}

void cDspRotarySpeaker4::updateBlock()
{
    // The results are stored before they are combined. Calling the steps inside the || would skip
    // the later glides for as long as the first one moves.
    const bool hornSpeed = m_hornSpeed.step();
    const bool hornAmplitude = m_hornAmplitude.step();
    const bool hornDoppler = m_hornDoppler.step();
    if (hornSpeed || hornAmplitude || hornDoppler)
        m_horn.setSpeed(m_hornSpeed.getCurrent(), m_hornDoppler.getCurrent());
    const bool bassSpeed = m_bassSpeed.step();
    const bool bassDoppler = m_bassDoppler.step();
    if (bassSpeed || bassDoppler)
        m_bass.setSpeed(m_bassSpeed.getCurrent(), m_bassDoppler.getCurrent());
}

void cDspRotarySpeaker4::process(const float* in, float* outLeft, float* outRight)
{
    const float x = *in;
    const float low = m_crossover.processLow(x);
    const float high = m_crossover.processHigh(x);
    const float h = m_hornLowPass.process(m_hornResonance.process(high)) * m_hornInputGain;

    // The line's oscillator is advanced by hand here, exactly once per sample like the level
    // oscillators, which keeps the two in step.
    const float r1 = m_horn.line1.process(h, m_horn.line1.getLfo().next());
    const float r2 = m_horn.line2.process(h, m_horn.line2.getLfo().next());
    const float a1 = m_horn.amplitude1.next();
    const float a2 = m_horn.amplitude2.next();
    // At the slow depth of 0.6 the horn level swings between 0.4 and 1, at the fast depth of 0.3
    // between 0.7 and 1.
    const float depth = m_hornAmplitude.getCurrent();
    const float hornLeft = r1 * (depth * a1 + (1.0f - depth));
    const float hornRight = r2 * ((1.0f - depth) + depth * a2);

    const float bassIn = m_bassLowPass.process(low);
    const float q1 = m_bass.line1.process(bassIn, m_bass.line1.getLfo().next());
    const float q2 = m_bass.line2.process(bassIn, m_bass.line2.getLfo().next());
    const float b1 = m_bass.amplitude1.next();
    const float b2 = m_bass.amplitude2.next();

    const float g = stepOutput();
    // The undelayed bands go to both sides; against the moving delays they add a sweeping
    // interference to the pitch change.
    const float plain = mix(0.56, bassIn) + mix(0.5, h);
    const float bassDepth = m_bassAmplitudeDepth;
    const float left = mix(0.56, (bassDepth * b1 + (1.0f - bassDepth)) * q1) + plain + mix(0.5, hornLeft);
    const float right = mix(0.56, ((1.0f - bassDepth) + bassDepth * b2) * q2) + plain + mix(0.5, hornRight);
    *outLeft = left * g + (1.0f - g) * x;
    *outRight = right * g + (1.0f - g) * x;
}
