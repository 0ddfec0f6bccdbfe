#pragma once

#include <cstdint>

// Conversions from SoundFont units into the linear quantities of the voice, the piano's damper
// and resonance constants, and the engine's random source. (The class name is spelled so.)
class cXConveter
{
public:
    static float centibelsToGain(std::int32_t centibels);
    // Sustain in 0.1 % of attenuation to a linear level 0..1.
    static float sustainToLevel(std::int32_t permille);
    static float absoluteCentsToHz(std::int32_t cents);
    // -32768 and below is the instant time 0.
    static float timecentsToSeconds(std::int32_t timecents);
    // Sine-law pan, -500 (left) .. 500 (right).
    static float panToLeft(std::int32_t pan);
    static float panToRight(std::int32_t pan);

    // A controller-64 value above it holds the dampers down for the keyboard state.
    static int getDamperOnThreshold();
    static int getHalfDamperThreshold();
    static int getResonanceMaxVoices();
    // Damper level 0..5 of a controller-64 value 0..127.
    static int getDamperLevel(int cc64);
    // Whether the key's damper is off its string at this controller-64 value.
    static bool isDamperLifted(int key, int cc64);

    // The next value of the calling thread's own generator: seeded randomly on the thread's
    // first call, then seed = (seed * 0x5DEECE66D + 11) mod 2^48; the upper 32 of the 48 bits.
    static int getRandom();
    // Test seam: restarts the calling thread's generator from a seed.
    static void setRandomSeed(std::uint64_t seed);
};
