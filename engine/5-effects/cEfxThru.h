#pragma once

#include "cEfx.h"

// Effect type 0: passes the signal unchanged. Also what the factory makes for a number
// it does not know. Has no parameters.
class cEfxThru : public cEfx
{
public:
    cEfxThru();
    ~cEfxThru() override = default;

    void init() override {}
    void reset() override {}
    void close() override {}
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void setParameter(int /*index*/, int /*value*/) override {}
};
