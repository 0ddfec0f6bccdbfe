#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Helpers the fuzz targets share: the invariant check, scratch files and the log set-up.
namespace fuzz
{
// Aborts (a crash libFuzzer reports with the input) when an invariant does not hold.
void require(bool condition);

// A path for scratch files of this process: "$TMPDIR/q8m-fuzz-NAME-PID" plus the suffix.
std::string scratchPath(const std::string& name, const std::string& suffix);

bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Every log line is formatted, so the fuzzers reach the formatting code as well (run with
// -close_fd_mask=2 to keep the lines off the terminal).
void enableAllLogLevels();

// Seed corpora: each seed a file name and its bytes, each kind a target's name and its seeds.
using Seeds = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;
struct SeedKind
{
    const char* name;
    Seeds (*seeds)();
};

// A seed writer's main: "PROGRAM TARGET FOLDER" writes the seeds of the kind named TARGET into
// FOLDER. 0 when they are written, 1 when a file could not be, 2 for a wrong call.
int writeSeeds(int argc, char** argv, const SeedKind* kinds, std::size_t count);
} // namespace fuzz

// The entry points libFuzzer calls.
extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
