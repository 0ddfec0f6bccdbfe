/*
 * Compares each block's verdict with the previous one: only a change from finite to non-finite is
 * counted and logged.
 */
#include "cDspFiniteGuard.h"

#include "cLog.h"

bool cDspFiniteGuard::mustClear(bool finite, const char* stage)
{
    const bool wasClearing = m_clearing;
    m_clearing = !finite;
    if (finite)
        return false;
    if (!wasClearing)
    {
        ++m_events;
        cLog::getInstance()->print(cLog::kWarning, "%s: NaN or infinity in the signal, state cleared", stage);
    }
    return true;
}
