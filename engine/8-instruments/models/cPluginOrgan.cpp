/*
 * Builds the organ from the standard main tone and a sound-off noise, then creates its effect
 * host.
 */
#include "cPluginOrgan.h"

#include "cPluginComponentSoundOffNoise.h"
#include "cPluginComponentStandard.h"

void cPluginOrgan::createComponents()
{
    addComponent(new cPluginComponentStandard());
    addComponent(new cPluginComponentSoundOffNoise());
    setDspEffect(createDspEffect(kDspEffectEfxArray));
}
