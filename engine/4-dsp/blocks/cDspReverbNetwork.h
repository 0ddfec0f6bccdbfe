#pragma once

#include "cDspLpfCombFilter.h"
#include "cDspBase.h"

// The Schroeder-Moorer network with the Freeverb tuning that every reverb of the engine
// runs: per side eight low-pass-feedback combs in parallel, then four all-passes in series;
// the right side's filters are 23 samples longer than the left's.
class cDspReverbNetwork : public cDspBase
{
public:
    static constexpr int kSides = 2; // 0 left, 1 right
    static constexpr int kCombCount = 8;
    static constexpr int kAllPassCount = 4;

    // Sizes and tunes every filter for the engine rate: combs undamped without feedback,
    // all-passes at feedback 0.5. Allocates; call during initialisation.
    void setupDelays();
    // Comb feedback (room size) and loop damping of every comb.
    void setRoomAndDamp(float room, float damp);
    // Zeroes every buffer, position and comb filter state.
    void clear();
    // Every buffer and comb filter state is zero: on silence the network then gives silence
    // and stays as it is, wherever its positions stand.
    bool isClear() const;
    // No comb filter state is NaN or infinite. A non-finite sample that enters the network
    // reaches every comb's state within the longest comb delay; a look at the sixteen states
    // once a block finds it without reading the buffers.
    bool isFinite() const;

    void process(float x, float& left, float& right);

    // The direct and crossed output gains for a stereo width 0..1 at a wet level
    // (formed in double, stored as floats).
    struct Wets
    {
        float direct;
        float crossed;
    };
    static Wets wetsFor(float width, double level);

    const cDspLpfCombFilter& getComb(int side, int index) const { return m_combs[side][index]; }
    const cDspAllPassFilter& getAllPass(int side, int index) const { return m_allPasses[side][index]; }

private:
    cDspLpfCombFilter m_combs[kSides][kCombCount];
    cDspAllPassFilter m_allPasses[kSides][kAllPassCount];
};
