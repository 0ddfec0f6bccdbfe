#include "cPluginClassic.h"

#include "cPluginComponentClassic.h"

void cPluginClassic::createComponents()
{
    addComponent(new cPluginComponentClassic());
    // One classic host serves every classic model of the engine.
    setDspEffect(getSharedDspEffect(getContainer(), kDspEffectClassic));
}
