#pragma once

#include "cDspLfo.h"
#include "cDspBase.h"
#include "cRtMemory.h"

#include <cstdint>

// A circular sample buffer with a cubic-interpolated read.
class cDspDelayLine : public cDspBase
{
public:
    static constexpr std::uint32_t kMaxLength = 480000; // samples

    cDspDelayLine();

    void write(float x);
    // Catmull-Rom read at samples + 2 back from the write index (0 gives the sample 2 back).
    float read(float samples) const;
    float readAtTime(float seconds) const { return read(seconds * m_sampleRate); }
    // The sample k back, k clamped to 1..length; 1 is the one written last.
    float tap(std::uint32_t k) const;

    // Stored in samples, 1..length.
    void setDelay(float seconds);
    float getDelay() const { return static_cast<float>(m_delay) / m_sampleRate; }
    std::uint32_t getDelaySamples() const { return m_delay; }

    void clear();
    // Reallocates (1..kMaxLength samples, zeroed); the stored delay is left as it is.
    void setMaxDelay(float seconds);
    std::uint32_t getLength() const { return m_length; }

private:
    cRtVector<float> m_buffer; // real-time memory: lines are sized while playing
    std::uint32_t m_length = 0;
    std::uint32_t m_writeIndex = 0;
    std::uint32_t m_delay = 0;
};

// The cross-fade between two taps A and B: a change fades from the tap in use to the other one.
// A change requested during a fade waits until the fade has ended.
class cDspTapCrossfade
{
public:
    enum State : std::uint32_t
    {
        kTapA = 0,
        kTapB = 1,
        kFadeToB = 2,
        kFadeToA = 3
    };
    enum Take
    {
        kTakeNone,
        kTakeA,
        kTakeB
    };

    cDspTapCrossfade();

    void setTime(float seconds) { m_fade.setTime(seconds); }
    void requestChange() { m_changePending = true; }
    // Advances the ramp one sample.
    void step() { m_fade.step(); }

    // Weight of tap B, 0..1.
    float getPosition() const { return m_fade.getCurrent(); }
    std::uint32_t getState() const { return m_state; }
    bool isChangePending() const { return m_changePending; }

    // y for tap outputs a and b; only the taps the state needs are read.
    template <typename ReadA, typename ReadB>
    float mix(ReadA readA, ReadB readB) const
    {
        const float g = getPosition();
        switch (m_state)
        {
        case kTapA:
            return readA();
        case kTapB:
            return readB();
        default:
            return (1.0f - g) * readA() + g * readB();
        }
    }

    // After the sample's read: starts a pending change (the returned tap takes the new
    // setting) or ends a fade that has arrived.
    Take advance();
    // advance, and a tap that a change starts on takes setting().
    template <typename tTap, typename tSetting>
    void advance(tTap& tapA, tTap& tapB, tSetting setting)
    {
        switch (advance())
        {
        case kTakeA:
            tapA = setting();
            break;
        case kTakeB:
            tapB = setting();
            break;
        case kTakeNone:
            break;
        }
    }

    // At rest on tap A with no change pending, the ramp at 0, so the next change fades in full.
    void settle();

private:
    cDspFade m_fade;
    std::uint32_t m_state = kTapA;
    bool m_changePending = false;
};

// Fixed-tap delay whose delay changes cross-fade from the old tap to the new one.
// Per sample the owner writes the input and steps the cross-fade, before or after read.
class cDspDelayLineIntp : public cDspBase
{
public:
    cDspDelayLineIntp();

    float read();
    void write(float x) { m_line.write(x); }
    void stepCrossfade() { m_crossfade.step(); }

    void setDelay(float seconds);
    // The latest requested delay.
    float getDelay() const { return m_line.getDelay(); }
    void setMaxDelay(float seconds) { m_line.setMaxDelay(seconds); }
    // Zeroes the buffer and puts both taps on the latest requested delay, without a fade.
    void clear();

    const cDspTapCrossfade& getCrossfade() const { return m_crossfade; }

private:
    cDspDelayLine m_line;
    cDspTapCrossfade m_crossfade;
    std::uint32_t m_newDelay = 0;
    std::uint32_t m_tapA = 0;
    std::uint32_t m_tapB = 0;
};

// LFO-modulated delay with wet, dry and feedback ramps (chorus, flanger, vibrato).
// The read position sweeps from the centre delay up to centre + depth; every change of
// delay, depth or modulation goes through one cross-fade between two taps.
class cDspModDelayLineIntp : public cDspBase
{
public:
    cDspModDelayLineIntp();

    void process(const float* in, float* out);

    void setDelay(float seconds);
    void setDepth(float seconds);
    void setModulationOn(bool on);
    void setWetLevel(float gain) { m_wet.setTarget(gain); }
    void setDryLevel(float gain) { m_dry.setTarget(gain); }
    void setFeedback(float gain) { m_feedback.setTarget(gain); }
    void setCrossfadeTime(float seconds) { m_crossfade.setTime(seconds); }
    void setMaxDelay(float seconds) { m_line.setMaxDelay(seconds); }

    void setLfoShape(int shape) { m_lfo.setShape(shape); }
    void setLfoFrequency(float hz) { m_lfo.setFrequency(hz); }
    void setLfoPhase(float angle) { m_lfo.setPhase(angle); }

    void reset();

private:
    struct Tap
    {
        float centre = 0.0f; // seconds
        float depth = 0.0f;  // seconds
    };

    // The requested centre and depth, kept inside the buffer so the sweep is never cut off.
    Tap requestedTap() const;
    float readTap(const Tap& tap, float modulation) const;

    cDspFade m_wet;
    cDspFade m_dry;
    cDspFade m_feedback;
    float m_centre = 0.0f; // seconds
    float m_depth = 0.0f;  // seconds
    float m_modulation = 1.0f;
    Tap m_tapA;
    Tap m_tapB;
    cDspDelayLine m_line;
    cDspLfo m_lfo;
    cDspTapCrossfade m_crossfade;
};

// The rotors' short modulated delay: 512 samples, linear read, modulation from the caller.
class cDspModDelayLineSimple : public cDspBase
{
public:
    static constexpr std::uint32_t kLength = 512;

    cDspModDelayLineSimple();

    // modulation 0..1 scales the depth: 0 returns x itself, 1 x delayed by depth.
    float process(float x, float modulation);

    void setDepth(float seconds) { m_depth = seconds; }
    void setLfoShape(int shape) { m_lfo.setShape(shape); }
    void setLfoFrequency(float hz) { m_lfo.setFrequency(hz); }
    void setLfoPhase(float angle) { m_lfo.setPhase(angle); }
    // The owner draws the modulation from this LFO where the rotor runs on its own.
    cDspLfo& getLfo() { return m_lfo; }

    void reset();

private:
    float m_depth = 0.0f; // seconds
    float m_buffer[kLength] = {};
    std::uint32_t m_writeIndex = 0;
    cDspLfo m_lfo;
};
