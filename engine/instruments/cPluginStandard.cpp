/*
 * Builds the model from a single component and the effect-array host.
 */
#include "instruments/cPluginStandard.h"

#include "instruments/cPluginComponentStandard.h"

void cPluginStandard::createComponents()
{
    addComponent(new cPluginComponentStandard());
    setDspEffect(createDspEffect(kDspEffectEfxArray));
}
