#pragma once

#include "cDspBiquadFilter.h"
#include "cDspDelayLine.h"
#include "cDspLfo.h"
#include "cEfx.h"

// Effect type 11: a rotating speaker. The mono sum passes an optional vibrato/chorus line
// (V1 to C3), splits at 800 Hz into a horn and a bass band, and each band's two rotor taps
// (left and right, a quarter turn apart) add Doppler delay and amplitude modulation. Slow,
// fast and brake move the rotor speeds along linear ramps of fixed duration, counted in
// blocks. Audio thread.
class cEfxRotary : public cEfx
{
public:
    enum Parameter
    {
        kSpeed = 0,         // 0 slow, 1 fast
        kBrake = 1,         // 1 stops both rotors
        kVibratoSwitch = 2, // 1 switches the vibrato stage on
        kVibratoType = 3    // 0 V1, 1 C1, 2 V2, 3 C2, 4 V3, 5 C3
    };

    // One rotor's speed, AM depth and Doppler depth, each heading for its target in steps of
    // one block.
    struct Rotor
    {
        float slowSpeed = 0.0f; // Hz (rotations per second)
        float fastSpeed = 0.0f;
        float targetSpeed = 0.0f;
        float phaseOffset = 0.0f;   // radians, right tap against left
        float targetDoppler = 0.0f; // seconds
        float targetAm = 0.0f;      // 0..1
        float speed = 0.0f;
        float speedStep = 0.0f;
        float am = 0.0f;
        float amStep = 0.0f;
        float doppler = 0.0f;
        float dopplerStep = 0.0f;
        int rampBlocks = 0;  // blocks left
        float toFast = 0.0f; // ramp times, seconds
        float toSlow = 0.0f;
        float toBrake = 0.0f;

        // A ramp of the given time from the current values to the targets.
        void startRamp(float seconds, float rate);
        // One block of the ramp; true while it ran (the block's values changed).
        bool stepRamp();
        // The current values at their targets; the next block applies them.
        void settle();
    };

    cEfxRotary();
    ~cEfxRotary() override = default;

    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

    const Rotor& getHorn() const { return m_horn; }
    const Rotor& getBass() const { return m_bass; }
    float getVibratoDry() const { return m_vibratoDry; }
    float getVibratoWet() const { return m_vibratoWet; }
    float getVibratoDepth() const { return m_vibratoDepth; }

private:
    void updateVibrato();
    void updateSpeed();
    // The rotor's current speed and Doppler depth into its lines and AM oscillators.
    static void applyRotor(const Rotor& rotor, cDspModDelayLineSimple* lines, cDspLfo* amLfos);
    static void setupRotor(const Rotor& rotor, cDspModDelayLineSimple* lines, cDspLfo* amLfos);
    // The two taps of a band: its rotor lines with their Doppler, then the AM gains.
    static void runRotor(float x, float am, cDspModDelayLineSimple* lines, cDspLfo* amLfos, float* taps);

    int m_vibratoOn = 0;
    int m_vibratoType = 0;
    int m_speed = 0;
    int m_brake = 0;
    Rotor m_horn;
    Rotor m_bass;
    float m_hornLevel = 1.0f;
    float m_vibratoDry = 1.0f;
    float m_vibratoWet = 0.0f;
    float m_vibratoDepth = 0.0f;
    cDspModDelayLineIntp m_vibrato;
    cDspCrossover m_crossover;
    cDspModDelayLineSimple m_hornRotors[2]; // left, right
    cDspLfo m_hornAm[2];
    cDspLfo m_bassAm[2];
    cDspBiquadFilter m_hornPeak;
    cDspBiquadFilter m_hornLowPass;
    cDspBiquadFilter m_bassLowPass;
    cDspModDelayLineSimple m_bassRotors[2];
};
