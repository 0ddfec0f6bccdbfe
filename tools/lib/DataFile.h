#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes the installed data files: whole files only, never half ones.
class DataFile
{
public:
    // Replaces the file's content: written beside it and moved over it, so a failed write
    // leaves the previous file. False with a message.
    static bool replace(const juce::File& file, const void* data, std::size_t size, std::string& error);

    // The same, scrambled into the container first when the file's extension is one of the
    // container extensions (.qvs banks, .qvl sound list; any case).
    static bool replaceOrPack(const juce::File& file, const std::vector<std::uint8_t>& plain, std::string& error);

    static bool isContainerName(const juce::File& file);
};
