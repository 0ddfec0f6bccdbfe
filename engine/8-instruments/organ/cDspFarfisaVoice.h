#pragma once

#include "cDspEffectOrgan.h"
#include "cDspVoice.h"

#include <cstdint>

class cAudioProcessorThread;

// One oscillator's voicing: frequency (Hz), duty, rise and fall factors of its slopes, output
// gain and level (dB).
struct cFarfisaOscillatorRow
{
    float frequency;
    float duty;
    float rise;
    float fall;
    float outputGain;
    float levelDb;
};

// A synthesised Farfisa tone, the voice of one divider-organ oscillator: a pulse of its duty
// whose edges rise and fall through one-pole slopes, written as one signal into the five
// register lines (16', 8', 4', 2 2/3', pedal) of the organ's effect host at a gain each. Every
// voice takes its phase from the engine's count of frames rendered while voices sound, so all
// of them run on one time base. It never ends by itself: the organ takes it out of the engine.
// Set up on the audio thread between blocks; rendered by the engine.
class cDspFarfisaVoice : public cDspVoice
{
public:
    static constexpr int kRegisterCount = 5;
    static constexpr int kToneType = 23;
    static constexpr double kSlopeScale = 5.0426553379615235;
    static constexpr double kLevelSeconds = 0.003;

    cDspFarfisaVoice();

    // One block into the register lines; 1 once finished (also without a mixer buffer or with
    // one of the five lines unassigned).
    int process(int thread) override;
    // Only whether it has finished.
    int start(int thread) override;
    // Silent state, phase aligned to the time base's frame count.
    void reset() override;

    // Frequency, duty, slopes, output gain and level 10^(dB / 20) from the row.
    void setTone(const cFarfisaOscillatorRow& row);
    void setTuningOffset(double semitones) { m_tuningOffset = semitones; }
    // The derived values from the voicing, the tuning offset and the engine rate.
    void computePitch();
    // Whose frame count reset aligns to; without one it aligns to 0.
    void setTimeBase(const cAudioProcessorThread* renderer) { m_timeBase = renderer; }
    // Step counter and phase at frame count frames of the common time base.
    void alignTo(std::uint64_t frames);
    void clearAge() { m_age = 0; }
    void clearFinished() { m_finished = false; }

    void setRegisterGain(int reg, float gain) { m_registerGains[reg] = gain; }
    float getRegisterGain(int reg) const { return m_registerGains[reg]; }
    float getFrequency() const { return m_frequency; }
    double getTuningOffset() const { return m_tuningOffset; }
    // The tuned frequency F' (Hz).
    double getPitch() const { return m_pitch; }
    int getPeriodSteps() const { return m_periodSteps; }
    int getDutySteps() const { return m_dutySteps; }
    double getStepIncrement() const { return m_stepIncrement; }
    double getRiseCoefficient() const { return m_rise; }
    double getFallCoefficient() const { return m_fall; }
    double getOffset() const { return m_offset; }
    float getLevel() const { return m_level; }
    float getOutputGain() const { return m_outputGain; }
    int getStepCounter() const { return m_stepCounter; }
    double getPhase() const { return m_phase; }

private:
    // The next sample before the register gains.
    float nextSample();
    void step();

    // Voicing.
    float m_frequency = 440.0f;
    float m_duty = 0.5f;
    float m_riseFactor = 0.0f;
    float m_fallFactor = 0.0f;
    float m_level = 1.0f;
    float m_outputGain = 1.0f;
    double m_tuningOffset = 0.0;
    // Derived.
    double m_pitch = 440.0;
    double m_rise = 1.0;
    double m_fall = 1.0;
    double m_offset = 0.0;
    int m_periodSteps = 1;
    int m_dutySteps = 0;
    double m_stepIncrement = 1.0;
    double m_levelSmoothing = 1.0;
    // Running state.
    int m_stepCounter = 0;
    double m_phase = 0.0;
    double m_current = 0.0;
    double m_previous = 0.0;
    double m_levelState = 0.0;
    float m_registerGains[kRegisterCount] = {};
    const cAudioProcessorThread* m_timeBase = nullptr;
};

// The voicing of oscillator n (1-73, note n + 35); n outside gives the nearest end.
const cFarfisaOscillatorRow& farfisaOscillatorRow(int oscillator);

// The 73 voices one Farfisa organ plays, one per oscillator. Made by the organ; its effect
// host keeps it once it runs, so the voices outlive the organ while the engine holds them.
class cDspFarfisaVoiceFactory : public cDspEffectBound
{
public:
    static constexpr int kVoiceCount = 73;

    // Voice n - 1 of oscillator n; null outside 1-73.
    cDspFarfisaVoice* getVoice(int oscillator)
    {
        return oscillator >= 1 && oscillator <= kVoiceCount ? &m_voices[oscillator - 1] : nullptr;
    }

private:
    cDspFarfisaVoice m_voices[kVoiceCount];
};
