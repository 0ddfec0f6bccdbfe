/*
 * Gives the tone-wheel manual its common part, null when memory runs out.
 */
#include "cPluginManualToneWheel.h"

#include "cPluginCommonToneWheel.h"

cPluginCommonBase* cPluginManualToneWheel::createCommon()
{
    return new (std::nothrow) cPluginCommonToneWheel();
}
