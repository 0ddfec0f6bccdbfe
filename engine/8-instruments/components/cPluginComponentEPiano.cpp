/*
 * Starts a tagged record for each key-on, calling restrike first, provided the model has a preset;
 * key-offs go to the key's latest record.
 */
#include "cPluginComponentEPiano.h"

#include "cPluginBase.h"

cPluginComponentEPiano::cPluginComponentEPiano() : cPluginComponentKeyed("EPiano")
{}

void cPluginComponentEPiano::keyOn(int key, int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    restrike(key, velocity);
    startRecord(key, velocity, kComponentTag);
}

void cPluginComponentEPiano::keyOff(int key, int velocity)
{
    keyOffToLatest(key, velocity);
}
