/*
 * Splits the mono input into a horn and a bass band, feeds each band to four rotors at different
 * angles and sums them into left and right with fixed weights. The constructor sets up filters and
 * rotors at the speed the flags select. After that updateBlock moves the rotor speeds once per
 * block, and process only reads what it left behind. The inherited output fade blends the result
 * with the dry input.
 */
#include "cDspRotarySpeaker3.h"

#include "cDspTables.h"

namespace
{
constexpr double kPi = kDspPi;
constexpr float kCombMaxDelay = 0.025f;

struct CombSetting
{
    float delay; // seconds
    float feedback;
    float damping;
};

constexpr CombSetting kHornCombs[cDspRotarySpeaker3::kRotors] = {
    { 0.00023323615f, 0.0f, 0.6f },
    { 0.0018658892f, 0.5f, 0.6f },
    { 0.0072886297f, 0.3f, 0.8f },
    { 0.00090379006f, 0.5f, 0.6f },
};

constexpr CombSetting kBassCombs[cDspRotarySpeaker3::kRotors] = {
    { 0.00023323615f, 0.0f, 0.6f },
    { 0.0012536444f, 0.5f, 0.6f },
    { 0.0072886297f, 0.5f, 0.8f },
    { 0.001516035f, 0.5f, 0.8f },
};

struct RotorSetting
{
    float phase; // radians
    float amplitudeDepth;
    float lowHz;
    float highHz;
};

// The horns sit a quarter turn apart. With depth 0.75 a level runs from 0.25 to 1, and the
// exponent of 16 keeps it near 0.25 until the horn almost faces the listener: at m = 0.5 the power
// is only about 0.000015.
constexpr RotorSetting kHornRotors[cDspRotarySpeaker3::kRotors] = {
    { 0.0f, 0.75f, 750.0f, 4500.0f },
    { static_cast<float>(kPi / 2.0), 0.75f, 750.0f, 4500.0f },
    { static_cast<float>(kPi), 0.75f, 750.0f, 3000.0f },
    { static_cast<float>(-kPi / 2.0), 0.75f, 750.0f, 4500.0f },
};

constexpr RotorSetting kBassRotors[cDspRotarySpeaker3::kRotors] = {
    { static_cast<float>(kPi / 3.0), 0.94f, 300.0f, 2200.0f },
    { static_cast<float>(3.0 * kPi / 2.0), 0.94f, 300.0f, 2000.0f },
    { 3.2724924f, 0.7f, 300.0f, 2200.0f },
    { 6.1522856f, 0.8f, 300.0f, 2200.0f },
};

// Level exponents of the four bass rotors.
constexpr int kBassExponents[cDspRotarySpeaker3::kRotors] = { 4, 2, 3, 3 };

void setComb(cDspLpfCombFilter& comb, const CombSetting& setting)
{
    comb.setMaxDelay(kCombMaxDelay);
    comb.setDelay(setting.delay);
    comb.setFeedback(setting.feedback);
    comb.setDamp(setting.damping);
}

// The array references carry their length, so a table with a different number of rows does not
// compile.
template <typename tRotor>
void initRotors(tRotor (&rotors)[cDspRotarySpeaker3::kRotors],
                const RotorSetting (&settings)[cDspRotarySpeaker3::kRotors],
                cDspLpfCombFilter (&combs)[cDspRotarySpeaker3::kRotors],
                const CombSetting (&combSettings)[cDspRotarySpeaker3::kRotors], float hz, float lineDepth)
{
    for (int i = 0; i < cDspRotarySpeaker3::kRotors; ++i)
    {
        tRotor& rotor = rotors[i];
        // initRotor writes its own depth, filter range, speed and phase, so it has to come before
        // the setters below or it would overwrite them.
        rotor.initRotor();
        rotor.setAmplitudeDepth(settings[i].amplitudeDepth);
        rotor.setLineDepth(lineDepth);
        rotor.setFilterRange(settings[i].lowHz, settings[i].highHz);
        rotor.setRotorSpeed(hz);
        rotor.setRotorPhase(settings[i].phase);
        setComb(combs[i], combSettings[i]);
    }
}

// The product is formed in double and rounded to float once. A float weight would change the last
// bits of the result.
float mix(double a, float x)
{
    return static_cast<float>(a * x);
}
} // namespace

float wrapRotorAngle(float angle)
{
    // Turns are removed one at a time in double, so the cost grows with the size of the angle;
    // callers pass at most a few turns.
    double a = angle;
    while (a > kPi)
        a -= 2.0 * kPi;
    while (a < -kPi)
        a += 2.0 * kPi;
    return static_cast<float>(a);
}

void cDspRotaryCrossover::init()
{
    m_highPass.setFilter(2, 100.0f, 1.0f, 0.0f);
    m_lowPass.setFilter(1, 500.0f, 0.707f, 0.0f);
    m_hornHighPass.setFilter(1, 500.0f);
}

void cDspRotaryCrossover::reset()
{
    m_highPass.reset();
    m_lowPass.reset();
    m_hornHighPass.reset();
}

cDspRotarySpeaker3::cDspRotarySpeaker3()
{
    initFilters();
    initHorn();
    initBass();
}

void cDspRotarySpeaker3::initFilters()
{
    m_crossover.init();
    m_hornResonance.setFilter(6, m_hornResonanceHz, m_hornResonanceQ, m_hornResonanceDb);
    m_hornLowPass.setFilter(1, 8000.0f, 0.707f, 0.0f);
    m_bassLowPass.setFilter(1, 2000.0f, 0.707f, 0.0f);
}

void cDspRotarySpeaker3::initHorn()
{
    const float target = m_fast == 1 ? m_hornFast : m_hornSlow;
    // Zero blocks makes the glide jump to the target, so it agrees with the speed given to the
    // rotors on the next line and nothing spins up from standstill.
    m_hornSpeed.start(target, 0);
    initRotors(m_horn, kHornRotors, m_hornCombs, kHornCombs, target, m_hornDepth);
}

void cDspRotarySpeaker3::initBass()
{
    const float target = m_fast == 1 ? m_bassFast : m_bassSlow;
    m_bassSpeed.start(target, 0);
    initRotors(m_bass, kBassRotors, m_bassCombs, kBassCombs, target, m_bassDepth);
}

void cDspRotarySpeaker3::reset()
{
    m_outputFade.reset();
    m_crossover.reset();
    m_hornResonance.reset();
    m_hornLowPass.reset();
    m_bassLowPass.reset();
    for (int i = 0; i < kRotors; ++i)
    {
        m_horn[i].reset();
        m_bass[i].reset();
        m_hornCombs[i].clear();
        m_bassCombs[i].clear();
    }
    // This moves only the glides. The rotors take the settled speeds at the next updateBlock,
    // because settle makes the following step report a change.
    settleSpeeds();
}

void cDspRotarySpeaker3::setHornSpeed(float hz)
{
    for (cDspRotaryHorn& rotor : m_horn)
        rotor.setRotorSpeed(hz);
}

void cDspRotarySpeaker3::setBassSpeed(float hz)
{
    for (cDspRotaryBass& rotor : m_bass)
        rotor.setRotorSpeed(hz);
}

void cDspRotarySpeaker3::updateBlock()
{
    // step returns false once a glide has arrived, which spares the four rotors of a band from
    // having their oscillators set again in every block.
    if (m_hornSpeed.step())
        setHornSpeed(m_hornSpeed.getCurrent());
    if (m_bassSpeed.step())
        setBassSpeed(m_bassSpeed.getCurrent());
}

void cDspRotarySpeaker3::process(const float* in, float* outLeft, float* outRight)
{
    const float x = *in;
    const float bassBand = m_crossover.bass(x);
    const float hornBand = m_hornLowPass.process(m_hornResonance.process(m_crossover.horn(x)));
    const float h = hornBand * m_hornInputGain;

    // The four horns get the same input; they differ only by angle and filter range.
    const float r1 = m_horn[0].process(h);
    const float r2 = m_horn[1].process(h);
    const float r3 = m_horn[2].process(h);
    const float r4 = m_horn[3].process(h);
    // Horn comb 1 is set up but not heard.
    const float c2 = m_hornCombs[1].process(r2);
    const float c3 = m_hornCombs[2].process(r3);
    const float c4 = m_hornCombs[3].process(r4);
    // Rotors 1 and 3 are equally loud on both sides. Rotor 2 leans left and rotor 4 right, 0.8
    // against 0.5, and the comb output of each goes to the side where its direct sound is weaker.
    const float hornLeft = mix(0.8, r2) + mix(0.8, r1) + mix(0.6, c3) + mix(0.5, r4) + mix(0.4, c4);
    const float hornRight = mix(0.5, r2) + mix(0.8, r1) + mix(0.6, c3) + mix(0.8, r4) + mix(0.4, c2);

    const float o = m_bassLowPass.process(bassBand);
    const float b1 = m_bass[0].process(o, kBassExponents[0]);
    const float b2 = m_bass[1].process(o, kBassExponents[1]);
    const float b3 = m_bass[2].process(o, kBassExponents[2]);
    const float b4 = m_bass[3].process(o, kBassExponents[3]);
    // Bass combs 2 and 4 are set up but not heard.
    const float d1 = m_bassCombs[0].process(b1);
    // The bass reflections cross over as well: rotor 3 is heard directly on the right and its comb
    // on the left, rotor 1 the other way round.
    const float d3 = m_bassCombs[2].process(b3);

    // Stepped once for both channels; a second call per sample would double the fade speed and
    // give the sides different gains.
    const float g = stepOutput();
    // At full fade bass rotor 1 reaches the left output with 0.85 × 0.8 × 1.6 = 1.088, and horn
    // rotor 2 with 0.8 × 0.7 × 1.6 = 0.896.
    const float bassLeft = (mix(0.71, b2) + mix(0.85, b1) + mix(0.1, d3)) * 0.8f;
    const float bassRight = (mix(0.85, b4) + mix(0.95, b3) + mix(0.1, d1)) * 0.8f;
    *outLeft = (bassLeft + mix(0.7, hornLeft)) * 1.6f * g + (1.0f - g) * x;
    *outRight = (bassRight + mix(0.7, hornRight)) * 1.6f * g + (1.0f - g) * x;
}
