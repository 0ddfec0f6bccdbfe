/*
 * Builds the harpsichord from the standard main tone and a release noise, then creates its effect
 * host.
 */
#include "cPluginHarpsichord.h"

#include "cPluginComponentOffNoise.h"
#include "cPluginComponentStandard.h"

void cPluginHarpsichord::createComponents()
{
    addComponent(new cPluginComponentStandard());
    addComponent(new cPluginComponentOffNoise());
    setDspEffect(createDspEffect(kDspEffectEfxArray));
}
