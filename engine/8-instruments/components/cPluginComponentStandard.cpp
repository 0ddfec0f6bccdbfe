/*
 * Passes key events to the keyed base class, adding only the tag whose zones sound.
 */
#include "cPluginComponentStandard.h"

cPluginComponentStandard::cPluginComponentStandard() : cPluginComponentKeyed("Standard")
{}

void cPluginComponentStandard::keyOn(int key, int velocity)
{
    startRecord(key, velocity, kComponentTag);
}

void cPluginComponentStandard::keyOff(int key, int velocity)
{
    keyOffFirst(key, velocity);
}
