/*
 * Runs the same-note check before starting the new strike, which is therefore not checked itself.
 */
#include "cPluginComponentHammerNoise.h"

#include "cPluginBase.h"

void cPluginComponentHammerNoise::keyOn(int key, int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    checkPolyphonyOnSameNote(key, velocity);
    startStrike(key, velocity);
}
