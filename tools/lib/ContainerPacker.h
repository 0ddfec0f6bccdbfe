#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Packs a plain file (a SoundFont bank or the sound-list XML) into the scrambled
// container that the engine reads with cFileX (.qvs banks, .qvl sound list).
class ContainerPacker
{
public:
    // The whole container must fit the engine's signed 32-bit file size.
    static constexpr std::int64_t kMaxPayloadSize = 0x7FFFFFFF - 32;

    // The container bytes: header, then plain scrambled from phase (0 to 4095).
    static std::vector<std::uint8_t> pack(const std::vector<std::uint8_t>& plain, std::uint32_t phase);

    // Reads input and replaces output with its container; false with a message on failure.
    static bool packFile(const juce::File& input, const juce::File& output, std::uint32_t phase, std::string& error);

    // The q8m-pack command line (arguments without the program name); returns the exit status.
    static int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
};
