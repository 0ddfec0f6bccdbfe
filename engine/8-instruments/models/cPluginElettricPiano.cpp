/*
 * Builds the electric piano from five components and creates its effect host. The order of the
 * addComponent calls is the order in which the components are called, so the main tone has to stay
 * first.
 */
#include "cPluginElettricPiano.h"

#include "cPluginComponentDamperNoise.h"
#include "cPluginComponentEPiano.h"
#include "cPluginComponentEpOffNoise.h"
#include "cPluginComponentKeyOffNoise.h"
#include "cPluginComponentUndersound.h"

void cPluginElettricPiano::createComponents()
{
    addComponent(new cPluginComponentEPiano());
    addComponent(new cPluginComponentEpOffNoise());
    addComponent(new cPluginComponentDamperNoise());
    addComponent(new cPluginComponentKeyOffNoise());
    addComponent(new cPluginComponentUndersound());
    setDspEffect(createDspEffect(kDspEffectEfxArray));
}
