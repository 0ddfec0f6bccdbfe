/*
 * Builds the organ from a standard main tone, a click and a percussion, added in calling order,
 * and creates its effect host.
 */
#include "cPluginHammond.h"

#include "cPluginComponentOrganClick.h"
#include "cPluginComponentOrganPercussion.h"
#include "cPluginComponentStandard.h"

void cPluginHammond::createComponents()
{
    addComponent(new cPluginComponentStandard());
    addComponent(new cPluginComponentOrganClick());
    addComponent(new cPluginComponentOrganPercussion());
    setDspEffect(createDspEffect(kDspEffectEfxArray));
}
