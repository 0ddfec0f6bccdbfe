/*
 * Follows the damper from connect through controlChange and lets keyOn pass to the strike layer
 * only while it is up.
 */
#include "cPluginComponentStaccato.h"

#include "cPluginBase.h"
#include "CMidiChannel.h"
#include "cSynthInterfaces.h"

void cPluginComponentStaccato::connect(cPluginBase* plugin)
{
    m_plugin = plugin;
    forgetAll();
    cPluginContainer* container = plugin != nullptr ? plugin->getContainer() : nullptr;
    // A pedal already down at connect is read from the channel; without a container it counts as
    // up.
    m_damper =
        container != nullptr && cMidiCC::isPedalDown(container->getMidiChannel()->getController(cMidiCC::kDamper));
}

void cPluginComponentStaccato::keyOn(int key, int velocity)
{
    if (m_damper)
        return;
    checkPolyphonyOnSameNote(key, velocity);
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    startStrike(key, velocity);
}

void cPluginComponentStaccato::controlChange(int cc, int value)
{
    if (cc == cMidiCC::kDamper)
        m_damper = cMidiCC::isPedalDown(value);
}
