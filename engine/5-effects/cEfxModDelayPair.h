#pragma once

#include "cDspDelayLine.h"
#include "cDspTables.h"

// One stereo pair of LFO-modulated delay lines with the parameter setters the chorus-like
// types share (vibrato, flanger, chorus, the two choruses of the serial and multi chorus, the
// tremulant's vibrato). The setters take clamped integer parameter values and write the INFO
// line; a suffix ("", "1", "2") follows the log name. The channels never mix. Audio thread.
class cEfxModDelayPair
{
public:
    // What init gives both lines, in seconds, Hz and gains; only the LFO phases differ.
    struct Start
    {
        float dry;
        float wet;
        float feedback;
        float maxDelay;
        float delay;
        float depth;
        float lfoHz;
        float leftPhase;  // radians
        float rightPhase; // radians
    };

    // Seconds of depth at intensity 100: the vibratos' and the choruses' scales.
    static constexpr double kVibratoDepthSeconds = 0.01;
    static constexpr double kChorusDepthSeconds = 0.02;

    void init(const Start& start);
    void reset();
    void process(float inL, float inR, float& outL, float& outR)
    {
        m_left.process(&inL, &outL);
        m_right.process(&inR, &outR);
    }

    // v × 0.05 Hz on both lines.
    void setRate(int v, const char* suffix);
    // v × 0.01 × secondsPerUnit of depth on both lines.
    void setDepth(int v, double secondsPerUnit, const char* suffix);
    // v × 0.02 feedback gain on both lines.
    void setFeedback(int v, const char* suffix);
    // v ms of centre delay on both lines.
    void setPreDelay(int v, const char* suffix);
    // v × 10 degrees of the right line's LFO phase.
    void setPhase(int v, const char* suffix);

    void setLevels(float dry, float wet);
    void setModulationOn(bool on);
    void setCrossfadeTime(float seconds);
    void setLfoFrequency(float hz);
    void setDepthSeconds(float seconds);

private:
    cDspModDelayLineIntp m_left;
    cDspModDelayLineIntp m_right;
};

// The chorus's start: 7 ms centre and 5 ms depth at 0.6 Hz, dry and wet 0.707, the right LFO half a
// cycle behind.
inline constexpr cEfxModDelayPair::Start kEfxChorusStart { 0.707f, 0.707f, 0.0f,
                                                           0.13f,  0.007f, 0.005f,
                                                           0.6f,   0.0f,   static_cast<float>(kDspPi) };
