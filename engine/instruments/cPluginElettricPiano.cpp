/*
 * Assembles the instrument from five sound components, added one after another to the model, and
 * then installs the effect-array host. The components' own behaviour and the key handling live
 * outside createComponents.
 */
#include "instruments/cPluginElettricPiano.h"

#include "instruments/cPluginComponentDamperNoise.h"
#include "instruments/cPluginComponentEPiano.h"
#include "instruments/cPluginComponentEpOffNoise.h"
#include "instruments/cPluginComponentKeyOffNoise.h"
#include "instruments/cPluginComponentUndersound.h"

void cPluginElettricPiano::createComponents()
{
    addComponent(new cPluginComponentEPiano());
    addComponent(new cPluginComponentEpOffNoise());
    addComponent(new cPluginComponentDamperNoise());
    addComponent(new cPluginComponentKeyOffNoise());
    addComponent(new cPluginComponentUndersound());
    setDspEffect(createDspEffect(kDspEffectEfxArray));
}
