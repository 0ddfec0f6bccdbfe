/*
 * Passes a raw zone pointer into the instrument's ownership; null leaves none.
 */
#include "cXInstrument.h"

void cXInstrument::setGlobalZone(cXInstrumentZone* zone)
{
    m_globalZone.reset(zone);
}
