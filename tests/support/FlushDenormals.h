#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Flush-to-zero and denormals-are-zero for the scope, as the processor's audio callback runs.
class FlushDenormals
{
public:
#if defined(__SSE__)
    FlushDenormals() : m_saved(_mm_getcsr())
    {
        _mm_setcsr(m_saved | kFlushBits);
    }
    ~FlushDenormals()
    {
        _mm_setcsr(m_saved);
    }

private:
    static constexpr unsigned kFlushBits = 0x8040; // FTZ | DAZ
    unsigned m_saved;
#endif
};
