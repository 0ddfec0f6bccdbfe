/*
 * Builds the plainest instrument: one standard component and an effect host.
 */
#include "cPluginStandard.h"

#include "cPluginComponentStandard.h"

void cPluginStandard::createComponents()
{
    addComponent(new cPluginComponentStandard());
    setDspEffect(createDspEffect(kDspEffectEfxArray));
}
