/*
 * Starts the click at key-on as one-shot voices and logs only when one started.
 */
#include "cPluginComponentMetronome.h"

#include "cLog.h"

void cPluginComponentMetronome::keyOn(int key, int velocity)
{
    if (startZones(key, velocity, kComponentTag, true) > 0)
        cLog::getInstance()->print(cLog::kInfo, "Plugin Component Metronome Voice ON: %d(%d)", key, velocity);
}
