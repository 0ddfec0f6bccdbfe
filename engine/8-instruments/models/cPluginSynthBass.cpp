/*
 * Builds the synth bass from one component and creates its effect host.
 */
#include "cPluginSynthBass.h"

#include "cPluginComponentSynthBass.h"

void cPluginSynthBass::createComponents()
{
    addComponent(new cPluginComponentSynthBass());
    setDspEffect(createDspEffect(kDspEffectEfxArray));
}
