/*
 * Starts one-shot voices at key-off without looking at pedals or earlier key-ons.
 */
#include "cPluginComponentOffNoise.h"

#include "cLog.h"

void cPluginComponentOffNoise::keyOff(int key, int velocity)
{
    if (startZones(key, velocity, kComponentTag, true) > 0)
        cLog::getInstance()->print(cLog::kInfo, "Plugin Component OffNoise Voice ON: %d(%d)", key, velocity);
}
