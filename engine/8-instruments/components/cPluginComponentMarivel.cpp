/*
 * Starts one-shot voices at key-on and keeps no reference to them.
 */
#include "cPluginComponentMarivel.h"

#include "cLog.h"

void cPluginComponentMarivel::keyOn(int key, int velocity)
{
    if (startZones(key, velocity, kComponentTag, true) > 0)
        cLog::getInstance()->print(cLog::kInfo, "Plugin Component Marivel Voice ON: %d(%d)", key, velocity);
}
