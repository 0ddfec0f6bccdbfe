/*
 * Renders one organ oscillator as a pulse with sloped edges and adds it to five register lines.
 * setTone loads the voicing and computePitch derives from it the step counts and coefficients that
 * the sample loop needs, so computePitch has to follow each change of tone or tuning. The pulse is
 * computed on a grid with a whole number of steps per period; nextSample reads between two grid
 * steps, which keeps the pitch exact. alignTo places a voice on the grid from a frame count, so
 * voices started at different times keep a common phase.
 */
#include "cDspFarfisaVoice.h"

#include "cAudioProcessorThread.h"

#include <algorithm>
#include <cmath>

namespace
{
// One row per oscillator, notes 36 (C2) to 108 (C8): the divider's frequency to two decimals,
// the measured duty of its pulse, then slopes, output gain and level. The top octave's
// dividers have slow edges and a louder level.
constexpr cFarfisaOscillatorRow kOscillators[cDspFarfisaVoiceFactory::kVoiceCount] = {
    { 65.41f, 0.704f, 0.0f, 1.0f, -1.0f, 0.0f },   // 36
    { 69.30f, 0.674f, 0.0f, 1.0f, -1.0f, 0.0f },   // 37
    { 73.42f, 0.708f, 0.0f, 1.0f, -1.0f, 0.0f },   // 38
    { 77.78f, 0.680f, 0.0f, 1.0f, -1.0f, 0.0f },   // 39
    { 82.41f, 0.675f, 0.0f, 1.0f, -1.0f, 0.0f },   // 40
    { 87.31f, 0.679f, 0.0f, 1.0f, -1.0f, 0.0f },   // 41
    { 92.50f, 0.697f, 0.0f, 1.0f, -1.0f, 0.0f },   // 42
    { 98.00f, 0.687f, 0.0f, 1.0f, -1.0f, 0.0f },   // 43
    { 103.83f, 0.680f, 0.0f, 1.0f, -1.0f, 0.0f },  // 44
    { 110.00f, 0.689f, 0.0f, 1.0f, -1.0f, 0.0f },  // 45
    { 116.54f, 0.690f, 0.0f, 1.0f, -1.0f, 0.0f },  // 46
    { 123.47f, 0.697f, 0.0f, 1.0f, -1.0f, 0.0f },  // 47
    { 130.81f, 0.693f, 0.0f, 1.0f, -1.0f, 0.0f },  // 48
    { 138.59f, 0.709f, 0.0f, 1.0f, -1.0f, 0.0f },  // 49
    { 146.83f, 0.713f, 0.0f, 1.0f, -1.0f, 0.0f },  // 50
    { 155.56f, 0.718f, 0.0f, 1.0f, -1.0f, 0.0f },  // 51
    { 164.81f, 0.733f, 0.0f, 1.0f, -1.0f, 0.0f },  // 52
    { 174.61f, 0.713f, 0.0f, 1.0f, -1.0f, 0.0f },  // 53
    { 185.00f, 0.704f, 0.0f, 1.0f, -1.0f, 0.0f },  // 54
    { 196.00f, 0.711f, 0.0f, 1.0f, -1.0f, 0.0f },  // 55
    { 207.65f, 0.698f, 0.0f, 1.0f, -1.0f, 0.0f },  // 56
    { 220.00f, 0.717f, 0.0f, 1.0f, -1.0f, 0.0f },  // 57
    { 233.08f, 0.725f, 0.0f, 1.0f, -1.0f, 0.0f },  // 58
    { 246.94f, 0.728f, 0.0f, 1.0f, -1.0f, 0.0f },  // 59
    { 261.63f, 0.696f, 0.0f, 1.0f, -1.0f, 0.0f },  // 60
    { 277.18f, 0.718f, 0.0f, 1.0f, -1.0f, 0.0f },  // 61
    { 293.66f, 0.738f, 0.0f, 1.0f, -1.0f, 0.0f },  // 62
    { 311.13f, 0.735f, 0.0f, 1.0f, -1.0f, 0.0f },  // 63
    { 329.63f, 0.747f, 0.0f, 1.0f, -1.0f, 0.0f },  // 64
    { 349.23f, 0.739f, 0.0f, 1.0f, -1.0f, 0.0f },  // 65
    { 369.99f, 0.731f, 0.0f, 1.0f, -1.0f, 0.0f },  // 66
    { 392.00f, 0.748f, 0.0f, 1.0f, -1.0f, 0.0f },  // 67
    { 415.30f, 0.707f, 0.0f, 1.0f, -1.0f, 0.0f },  // 68
    { 440.00f, 0.734f, 0.0f, 1.0f, -1.0f, 0.0f },  // 69
    { 466.16f, 0.718f, 0.0f, 1.0f, -1.0f, 0.0f },  // 70
    { 493.88f, 0.745f, 0.0f, 1.0f, -1.0f, 0.0f },  // 71
    { 523.25f, 0.707f, 0.0f, 1.0f, -1.0f, 0.0f },  // 72
    { 554.37f, 0.724f, 0.0f, 1.0f, -1.0f, 0.0f },  // 73
    { 587.33f, 0.732f, 0.0f, 1.0f, -1.0f, 0.0f },  // 74
    { 622.25f, 0.744f, 0.0f, 1.0f, -1.0f, 0.0f },  // 75
    { 659.26f, 0.753f, 0.0f, 1.0f, -1.0f, 0.0f },  // 76
    { 698.46f, 0.761f, 0.0f, 1.0f, -1.0f, 0.0f },  // 77
    { 739.99f, 0.762f, 0.0f, 1.0f, -1.0f, 0.0f },  // 78
    { 783.99f, 0.754f, 0.0f, 1.0f, -1.0f, 0.0f },  // 79
    { 830.61f, 0.733f, 0.0f, 1.0f, -1.0f, 0.0f },  // 80
    { 880.00f, 0.745f, 0.0f, 1.0f, -1.0f, 0.0f },  // 81
    { 932.33f, 0.712f, 0.0f, 1.0f, -1.0f, 0.0f },  // 82
    { 987.77f, 0.776f, 0.0f, 1.0f, -1.0f, 0.0f },  // 83
    { 1046.50f, 0.761f, 0.0f, 1.0f, -1.0f, 0.0f }, // 84
    { 1108.73f, 0.744f, 0.0f, 1.0f, -1.0f, 0.0f }, // 85
    { 1174.66f, 0.732f, 0.0f, 1.0f, -1.0f, 0.0f }, // 86
    { 1244.51f, 0.769f, 0.0f, 1.0f, -1.0f, 0.0f }, // 87
    { 1318.51f, 0.753f, 0.0f, 1.0f, -1.0f, 0.0f }, // 88
    { 1396.91f, 0.754f, 0.0f, 1.0f, -1.0f, 0.0f }, // 89
    { 1479.98f, 0.754f, 0.0f, 1.0f, -1.0f, 0.0f }, // 90
    { 1567.98f, 0.742f, 0.0f, 1.0f, -1.0f, 0.0f }, // 91
    { 1661.22f, 0.759f, 0.0f, 1.0f, -1.0f, 0.0f }, // 92
    { 1760.00f, 0.745f, 0.0f, 1.0f, -1.0f, 0.0f }, // 93
    { 1864.66f, 0.731f, 0.0f, 1.0f, -1.0f, 0.0f }, // 94
    { 1975.53f, 0.755f, 0.0f, 1.0f, -1.0f, 0.0f }, // 95
    { 2093.00f, 0.739f, 0.0f, 1.0f, -1.0f, 0.0f }, // 96
    { 2217.46f, 0.477f, 0.1f, 0.7f, -1.0f, 2.9f }, // 97
    { 2349.32f, 0.463f, 0.1f, 0.7f, -1.0f, 2.9f }, // 98
    { 2489.02f, 0.526f, 0.1f, 0.7f, -1.0f, 2.9f }, // 99
    { 2637.02f, 0.472f, 0.1f, 0.7f, -1.0f, 2.9f }, // 100
    { 2793.83f, 0.477f, 0.1f, 0.7f, -1.0f, 2.9f }, // 101
    { 2959.96f, 0.491f, 0.1f, 0.7f, -1.0f, 2.9f }, // 102
    { 3135.96f, 0.500f, 0.1f, 0.7f, -1.0f, 2.9f }, // 103
    { 3322.44f, 0.500f, 0.1f, 0.7f, -1.0f, 2.9f }, // 104
    { 3520.00f, 0.500f, 0.1f, 0.7f, -1.0f, 2.9f }, // 105
    { 3729.31f, 0.500f, 0.1f, 0.7f, -1.0f, 2.9f }, // 106
    { 3951.07f, 0.500f, 0.1f, 0.7f, -1.0f, 2.9f }, // 107
    { 4186.01f, 0.504f, 0.1f, 0.7f, -1.0f, 2.9f }, // 108
};
} // namespace

const cFarfisaOscillatorRow& farfisaOscillatorRow(int oscillator)
{
    // Oscillator 34 reads index 33, note 69 at 440 Hz; 0 reads the row of note 36 and 80 that of
    // note 108.
    return kOscillators[std::clamp(oscillator, 1, cDspFarfisaVoiceFactory::kVoiceCount) - 1];
}

cDspFarfisaVoice::cDspFarfisaVoice()
{
    setType(kToneType);
}

// Stores the voicing only; slopes, offset and steps stay those of the old tone until computePitch
// runs. A level of 2.9 dB becomes a factor of about 1.4, and the output gain of -1 in the table
// inverts the pulse.
void cDspFarfisaVoice::setTone(const cFarfisaOscillatorRow& row)
{
    m_frequency = row.frequency;
    m_duty = row.duty;
    m_riseFactor = row.rise;
    m_fallFactor = row.fall;
    m_outputGain = row.outputGain;
    m_level = std::pow(10.0f, row.levelDb / 20.0f);
}

// Leaves the step counter, phase and slope state alone, so a sounding voice can be retuned without
// restarting its wave.
void cDspFarfisaVoice::computePitch()
{
    const double rate = getEngineSampleRate();
    const double duty = m_duty;
    m_pitch = m_frequency * std::pow(2.0, m_tuningOffset / 12.0);
    const double period = 1.0 / m_pitch;
    // A factor 0 gives a coefficient 1: the edge jumps.
    m_rise = 1.0 / (duty * period * m_riseFactor * rate / kSlopeScale + 1.0);
    // The fall is scaled to the low part of the period. At 440 Hz, duty 0.734 and 44100 Hz that
    // part lasts about 26.7 frames, which gives a coefficient near 0.16.
    m_fall = 1.0 / ((1.0 - duty) * period * m_fallFactor * rate / kSlopeScale + 1.0);
    // A pulse between -1 and 1 has the mean 2 * duty - 1; 1.25 times that is subtracted, 0.585 for
    // duty 0.734 and nothing for duty 0.5.
    m_offset = (2.0 * duty - 1.0) * 1.25;
    m_levelSmoothing = 1.0 / (rate * kLevelSeconds / kSlopeScale + 1.0);
    // At 44100 Hz a 440 Hz tone lasts 100.23 frames: the grid gets 100 steps, 73 of them high at
    // duty 0.734. The increment of about 0.9977 steps per frame makes up for the rounding.
    m_periodSteps = std::max(1, static_cast<int>(std::lround(rate / m_pitch)));
    m_dutySteps = static_cast<int>(std::lround(m_periodSteps * duty));
    m_stepIncrement = m_pitch / (rate / m_periodSteps);
}

// Needs the values of computePitch. With 100 steps and an increment of 0.9977, frame 1000 lies at
// step 997.7: the counter becomes 97 and the phase 97.7.
void cDspFarfisaVoice::alignTo(std::uint64_t frames)
{
    const double x = m_stepIncrement * static_cast<double>(frames);
    const double whole = std::floor(x);
    m_stepCounter = static_cast<int>(static_cast<std::int64_t>(whole) % m_periodSteps);
    m_phase = x - whole + m_stepCounter;
}

void cDspFarfisaVoice::reset()
{
    cDspVoice::reset();
    m_current = 0.0;
    m_previous = 0.0;
    // The level starts from 0, so the voice fades in through m_levelSmoothing over about 3 ms
    // instead of starting with a click.
    m_levelState = 0.0;
    alignTo(m_timeBase != nullptr ? m_timeBase->getVoiceFrameCounter() : 0);
}

int cDspFarfisaVoice::start(int /*thread*/)
{
    return m_finished ? 1 : 0;
}

// Moves the grid on by one step: the signal heads for 1 during the first m_dutySteps steps and for
// -1 during the rest. The old value is kept for the interpolation.
void cDspFarfisaVoice::step()
{
    // Written >=: a retuned voice may find its counter past the new period.
    if (++m_stepCounter >= m_periodSteps)
        m_stepCounter = 0;
    m_previous = m_current;
    if (m_stepCounter < m_dutySteps)
        m_current += (1.0 - m_current) * m_rise;
    else
        m_current += (-1.0 - m_current) * m_fall;
}

float cDspFarfisaVoice::nextSample()
{
    m_phase += m_stepIncrement;
    auto i = static_cast<std::int64_t>(m_phase);
    // The cast truncates towards zero, but the phase can be negative just after a wrap: -0.7 has
    // to give -1, not 0.
    if (m_phase < static_cast<double>(i))
        --i;
    // Steps until the counter is one ahead of i, so m_previous belongs to step i and m_current to
    // step i + 1. Depending on the phase, a frame may need no step or more than one.
    while (m_stepCounter <= i)
    {
        step();
        if (m_stepCounter == 0)
        {
            // Phase and i wrap together with the counter: at phase 99.3 of 100 they become -0.7
            // and -1, and the fraction stays 0.3.
            m_phase -= m_periodSteps;
            i -= m_periodSteps;
        }
    }
    m_levelState += (m_level - m_levelState) * m_levelSmoothing;
    const double frac = m_phase - static_cast<double>(i);
    const double wave = (1.0 - frac) * m_previous + frac * m_current - m_offset;
    return static_cast<float>(wave * m_levelState * m_outputGain);
}

// Adds to the lines rather than overwriting them, since other voices write there too. The five
// lines are looked up before the first sample, so a missing one ends the voice without a partly
// rendered block.
int cDspFarfisaVoice::process(int thread)
{
    float* lines[kRegisterCount] = {};
    for (int r = 0; r < kRegisterCount; ++r)
    {
        const int line = m_busLine[r];
        cBlockBuffer* block =
            m_mixerBuffer != nullptr && line != -1 ? m_mixerBuffer->getThreadBlock(line, thread, 0) : nullptr;
        if (block == nullptr)
        {
            m_finished = true;
            return 1;
        }
        // A register at gain 0 adds nothing: its line is left to the other voices.
        if (m_registerGains[r] != 0.0f)
            lines[r] = block->beginWrite();
    }
    for (int i = 0; i < kDspBlockSize; ++i)
    {
        // Computed even when each register is at gain 0, so that phase and slopes keep running.
        const float sample = nextSample();
        for (int r = 0; r < kRegisterCount; ++r)
        {
            if (lines[r] != nullptr)
                lines[r][i] += sample * m_registerGains[r];
        }
    }
    m_age += kDspBlockSize;
    return m_finished ? 1 : 0;
}
