/*
 * Builds the test instrument from one component and the thru host.
 */
#include "cPluginTest.h"

#include "cPluginComponentTest.h"

void cPluginTest::createComponents()
{
    addComponent(new cPluginComponentTest());
    setDspEffect(createDspEffect(kDspEffectThru));
}
