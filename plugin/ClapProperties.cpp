/*
 * Holds the flag that clap_properties objects copy, false until set.
 */
#include "ClapProperties.h"

bool clap_juce_extensions::clap_properties::building_clap = false;
