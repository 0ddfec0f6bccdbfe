#pragma once

// The machine benchmark figures come from, printed beside them: the CPU's model as the
// system names it, its vendor, family and model numbers, and its L1 data cache per core.

#include <unistd.h>

#include <fstream>
#include <string>

// The value of the first "name : value" line of /proc/cpuinfo, empty when there is none.
inline std::string benchCpuInfo(const std::string& name)
{
    std::ifstream file("/proc/cpuinfo");
    for (std::string line; std::getline(file, line);)
    {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || line.compare(0, name.size(), name) != 0 ||
            line.find_first_not_of(" \t", name.size()) != colon)
            continue;
        const std::size_t value = line.find_first_not_of(' ', colon + 1);
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return {};
}

// For example "AMD EPYC (AuthenticAMD, family 25, model 1), L1 data cache 32 KiB per core".
inline std::string benchMachine()
{
    const std::string model = benchCpuInfo("model name");
    const long bytes = sysconf(_SC_LEVEL1_DCACHE_SIZE);
    return (model.empty() ? std::string("unknown CPU") : model) + " (" + benchCpuInfo("vendor_id") + ", family " +
           benchCpuInfo("cpu family") + ", model " + benchCpuInfo("model") + "), L1 data cache " +
           (bytes > 0 ? std::to_string(bytes / 1024) + " KiB" : std::string("unknown")) + " per core";
}
