/*
 * Builds temp names from a prefix, the process id and a counter.
 */
#include "support/TempName.h"

#include <atomic>
#include <unistd.h>

juce::String uniqueTempName(const juce::String& prefix)
{
    // The process id keeps parallel processes apart; the atomic counter keeps calls within one
    // process apart, across threads too.
    static std::atomic<int> counter { 0 };
    return prefix + "-" + juce::String(static_cast<int>(::getpid())) + "-" + juce::String(counter.fetch_add(1));
}

juce::File createUniqueTempFolder(const juce::String& prefix)
{
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getNonexistentChildFile(uniqueTempName(prefix), "", false);
    folder.createDirectory();
    return folder;
}
