#pragma once

#include "cDspBiquadFilter.h"
#include "cDspDelayLine.h"
#include "cDspLfo.h"
#include "cDspVcf.h"

#include <cstdint>

// The tone-wheel organ's vibrato and chorus: a short delay swept at 6.8894 Hz that darkens as
// it grows, mixed with the dry signal and brightened by a 1700 Hz shelf. Modes 0, 2, 4 are
// vibrato of three depths, 1, 3, 5 chorus. Audio thread.
class cDspScanner
{
public:
    static constexpr float kRateHz = 6.8894f;
    static constexpr float kMaxDelaySeconds = 0.01f;

    struct Mode
    {
        float dry;
        float wet;
        float depth; // seconds
        float shelfDb;
    };

    cDspScanner();
    virtual ~cDspScanner() = default;

    // Mix over 52 ms, depth through one 0.2 s cross-fade of the taps, shelf over 512 samples.
    void setMode(int mode);
    void reset();
    void process(const float* in, float* out);

    // The settings of a mode; any number outside 0..5 is the plain delayed signal.
    static Mode modeSettings(int mode);

    float getDepth() const { return m_depth; }
    const cDspTapCrossfade& getCrossfade() const { return m_crossfade; }

private:
    struct Tap
    {
        float centre = 0.0f; // seconds
        float depth = 0.0f;  // seconds
    };

    Tap requestedTap() const { return { m_centre, m_depth * m_modulation }; }
    float readTap(const Tap& tap, float m) const { return m_line.readAtTime(tap.centre + m * tap.depth); }

    cDspFade m_wet;
    cDspFade m_dry;
    float m_centre = 0.0f; // seconds
    Tap m_tapA;
    Tap m_tapB;
    float m_depth = 0.0f; // seconds
    float m_modulation = 1.0f;
    cDspDelayLine m_line;
    cDspLfoSmoothSine m_lfo;
    cDspTapCrossfade m_crossfade;
    cDspVcf m_brightness;
    cDspBiquadFilter m_shelf;
};
