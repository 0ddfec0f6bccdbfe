#pragma once

#include "cFileX.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

// Builds scrambled containers for tests: valid ones, and ones with chosen header fields.
class ContainerWriter
{
public:
    // The header exactly as given; the payload is scrambled with the header's phase and placed
    // at its payload offset (keep it small; zero bytes fill a gap after the header). The payload size field is
    // written as given, so it may disagree with plain.size().
    static std::vector<std::uint8_t> build(const cFileXHeader& header, const std::vector<std::uint8_t>& plain);

    // A valid container of plain, right after the header.
    static std::vector<std::uint8_t> build(const std::vector<std::uint8_t>& plain, std::uint32_t phase = 0);

    static bool write(const juce::File& file, const std::vector<std::uint8_t>& plain, std::uint32_t phase = 0);

    static bool writeBytes(const juce::File& file, const std::vector<std::uint8_t>& bytes);

    static std::vector<std::uint8_t> bytesOf(const std::string& text);
};
