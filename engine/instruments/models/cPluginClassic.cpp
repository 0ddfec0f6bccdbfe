/*
 * Builds the model from a single component and the kDspEffectClassic host.
 */
#include "cPluginClassic.h"

#include "cPluginComponentClassic.h"

void cPluginClassic::createComponents()
{
    addComponent(new cPluginComponentClassic());
    setDspEffect(createDspEffect(kDspEffectClassic));
}
