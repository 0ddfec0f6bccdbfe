#include "cEfxThru.h"

cEfxThru::cEfxThru()
{
    setName("THRU");
}

void cEfxThru::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    // Element by element, so that in-place calls (input == output) are fine.
    for (int i = 0; i < frames; ++i)
    {
        outL[i] = inL[i];
        outR[i] = inR[i];
    }
}
