#pragma once

#include <juce_core/juce_core.h>

// A temp-folder child name no other test process picks: ctest runs tests in parallel,
// and a name that is merely free at the moment of asking can be taken by another process.
juce::String uniqueTempName(const juce::String& prefix);

// A fresh, empty folder under the system temp folder.
juce::File createUniqueTempFolder(const juce::String& prefix);
