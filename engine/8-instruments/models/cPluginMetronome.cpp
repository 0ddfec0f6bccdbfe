/*
 * Builds the metronome from one component and its own kind of effect host.
 */
#include "cPluginMetronome.h"

#include "cPluginComponentMetronome.h"

void cPluginMetronome::createComponents()
{
    addComponent(new cPluginComponentMetronome());
    setDspEffect(createDspEffect(kDspEffectMetronome));
}
