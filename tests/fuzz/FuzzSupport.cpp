#include "FuzzSupport.h"

#include "cLog.h"

#include <cstdio>
#include <cstdlib>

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

void enableAllLogLevels()
{
    for (int level = cLog::kInfo; level <= cLog::kError; ++level)
        cLog::getInstance()->enableLevel(level, true);
}
} // namespace fuzz
