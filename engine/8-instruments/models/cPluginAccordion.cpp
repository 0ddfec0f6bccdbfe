/*
 * Builds the accordion from its reed and sound-off noise components and creates its effect host.
 */
#include "cPluginAccordion.h"

#include "cPluginComponentReed.h"
#include "cPluginComponentSoundOffNoise.h"

void cPluginAccordion::createComponents()
{
    addComponent(new cPluginComponentReed());
    addComponent(new cPluginComponentSoundOffNoise());
    setDspEffect(createDspEffect(kDspEffectEfxArray));
}
