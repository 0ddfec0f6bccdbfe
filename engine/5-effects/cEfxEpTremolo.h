#pragma once

#include "cDspTremolo.h"
#include "cEfx.h"

#include <cstdint>

// Effect type 1: the electric piano's stereo tremolo, the left and right channels taking
// turns dipping in level. Parameters: 0 speed (v × 0.05 Hz), 1 intensity (v %).
class cEfxEpTremolo : public cEfx
{
public:
    static constexpr float kRiseSeconds = 0.05f;
    static constexpr float kFallSeconds = 0.18f;

    cEfxEpTremolo();
    ~cEfxEpTremolo() override = default;

    // Descriptor of parameter index, or null outside the table.
    static const cEfxPrm* getPrm(int index);

    void init() override;
    void reset() override;
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int index, int value) override;

    const cDspTremolo& getTremolo() const { return m_tremolo; }

private:
    cDspTremolo m_tremolo;
    // Used by init only: a fresh tremolo runs at these until its slot passes in the parameters.
    float m_startSpeed = 3.7f;
    float m_startIntensity = 0.95f;
    std::uint8_t m_active = 1;
};
