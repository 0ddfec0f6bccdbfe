/*
 * Builds the piano from eight components and creates its effect host. The order of the
 * addComponent calls is the order in which the components are called: the main tone comes first,
 * the layers and noises follow, and the undersound ends the chain.
 */
#include "cPluginPiano.h"

#include "cPluginComponentDamperNoise.h"
#include "cPluginComponentHammerNoise.h"
#include "cPluginComponentKeyOffNoise.h"
#include "cPluginComponentMarivel.h"
#include "cPluginComponentPiano.h"
#include "cPluginComponentResonanceRealPro.h"
#include "cPluginComponentStaccato.h"
#include "cPluginComponentUndersound.h"

void cPluginPiano::createComponents()
{
    addComponent(new cPluginComponentPiano());
    addComponent(new cPluginComponentMarivel());
    addComponent(new cPluginComponentKeyOffNoise());
    addComponent(new cPluginComponentDamperNoise());
    addComponent(new cPluginComponentHammerNoise());
    addComponent(new cPluginComponentStaccato());
    addComponent(new cPluginComponentResonanceRealPro());
    addComponent(new cPluginComponentUndersound());
    setDspEffect(createDspEffect(kDspEffectEfxArray));
}
