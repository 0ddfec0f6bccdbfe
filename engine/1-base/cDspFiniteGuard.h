#pragma once

#include <cstdint>

// Defence against a NaN or an infinity lodged in a recursive stage (a filter, a delay, a
// reverb network) that would keep it silent or non-finite for ever. The stage looks at its
// output or a few state values once a block and tells the guard; when they are not finite it
// clears its own state. The guard logs one warning per event: a run of such blocks in a row
// counts as one. Called on the audio thread: it neither allocates nor locks; the warning goes
// through cLog like the engine's other render-thread lines.
class cDspFiniteGuard
{
public:
    // True when the stage must clear its state now. stage names it in the warning.
    bool mustClear(bool finite, const char* stage);

    // Events seen so far (a run of non-finite blocks in a row is one).
    std::uint32_t getEventCount() const { return m_events; }

private:
    bool m_clearing = false;
    std::uint32_t m_events = 0;
};
