/*
 * Builds the solo instrument from one component and creates its effect host.
 */
#include "cPluginSolo.h"

#include "cPluginComponentSolo.h"

void cPluginSolo::createComponents()
{
    addComponent(new cPluginComponentSolo());
    setDspEffect(createDspEffect(kDspEffectEfxArray));
}
