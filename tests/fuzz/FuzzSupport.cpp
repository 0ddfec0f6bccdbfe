/*
 * Gives the fuzz programs a check that aborts, scratch paths, file writing that reports success,
 * and a driver for seed writers. The driver finds a target's seed builder by name, runs it and
 * hands each result to the file writer. It stops at the first write that fails.
 */
#include "FuzzSupport.h"

#include "cLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace fuzz
{
void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string scratchPath(const std::string& name, const std::string& suffix)
{
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The process id keeps fuzzers running side by side off each
    // other's files.
    return std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") + "/q8m-fuzz-" + name + "-" +
           std::to_string(static_cast<long>(getpid())) + suffix;
}

bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, size, 1, file) == 1;
    return std::fclose(file) == 0 && written;
}

int writeSeeds(int argc, char** argv, const SeedKind* kinds, std::size_t count)
{
    const SeedKind* kind = nullptr;
    // Without exactly two arguments no entry matches and kind stays null, which leads to the usage
    // message; argv[1] is read only after the argc test.
    for (std::size_t i = 0; i < count; ++i)
        kind = argc == 3 && std::strcmp(argv[1], kinds[i].name) == 0 ? &kinds[i] : kind;
    if (kind == nullptr)
    {
        std::fprintf(stderr, "usage: %s TARGET FOLDER\n", argc > 0 ? argv[0] : "seed writer");
        return 2;
    }
    const Seeds seeds = kind->seeds();
    if (seeds.empty())
    {
        std::fprintf(stderr, "no seeds for %s\n", kind->name);
        return 1;
    }
    const std::string folder = argv[2];
    for (const auto& [name, bytes] : seeds)
    {
        if (!writeFile(folder + "/" + name, bytes.data(), bytes.size()))
        {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}

void enableAllLogLevels()
{
    for (int level = cLog::kInfo; level <= cLog::kError; ++level)
        cLog::getInstance()->enableLevel(level, true);
}
} // namespace fuzz
