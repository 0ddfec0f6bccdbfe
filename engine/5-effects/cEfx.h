#pragma once

#include "cEfxPrm.h"
#include "cRtMemory.h"

// Base of the insert effect types that an effect slot runs on a stereo stream of blocks.
// Calling order: init once, reset before the first process, then setParameter and
// process interleaved (never at the same time), close, delete.
class cEfx : public cRtObject
{
public:
    cEfx();
    virtual ~cEfx();

    virtual bool usesInputFade();
    // Fixed start values; the table defaults arrive later as parameter changes from the owner.
    virtual void init() = 0;
    // Back to silence: delay memories, filter states, LFO phases and ramps; parameters stay.
    virtual void reset() = 0;
    virtual void close() = 0;
    // Renders frames stereo samples (nothing for frames <= 0). Inputs and outputs may be the same arrays.
    virtual void process(const float* inL, const float* inR, float* outL, float* outR, int frames) = 0;
    // Clamps, converts, logs and applies one parameter; an index outside the type's table is ignored.
    virtual void setParameter(int index, int value) = 0;
    // Seconds the effect keeps sounding after its input fell silent.
    virtual float getTailTime();

    void setName(const char* name);
    const cRtString& getName() const { return m_name; }

protected:
    // The INFO line of a parameter change; each format begins with "EFX_PRM_".
    static void logParameter(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;

private:
    cRtString m_name;
};
