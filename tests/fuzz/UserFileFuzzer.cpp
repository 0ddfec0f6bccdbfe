// Feeds user velocity-curve and temperament files to their readers (the first byte chooses
// which): what a file gives stays in range, and survives a write and a second read unchanged.
#include "FuzzSupport.h"

#include "cTemperament.h"
#include "cVelocityCompander.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Both paths are set once at start-up and reused for each input, so one input's files overwrite
// the last one's.
std::string g_filePath;
std::string g_copyPath;

void removeFiles()
{
    std::remove(g_filePath.c_str());
    std::remove(g_copyPath.c_str());
}

// A curve that loads must also save, load again as the same points, and give a usable velocity
// map.
void checkVelocityCurve()
{
    const cVelocityCompander compander;
    cVelocityCompander::Points points {};
    const int result = compander.loadUserFile(g_filePath, points);
    fuzz::require(result == 0 || result == -1 || result == -2);
    if (result != 0)
    {
        // Unreadable files give the linear curve.
        fuzz::require(points == cVelocityCompander::kLinearPoints);
        return;
    }
    fuzz::require(std::all_of(points.begin(), points.end(), [](std::uint8_t p) { return p <= 127; }));
    cVelocityCompander::Points copy {};
    fuzz::require(compander.saveUserFile(g_copyPath, points) == 0);
    fuzz::require(compander.loadUserFile(g_copyPath, copy) == 0 && copy == points);
    const cVelocityCompander::VelocityMap map = compander.makeVelocityMap(points);
    // A point may be 0 but a mapped velocity may not, because MIDI reads a note-on with velocity 0
    // as a note-off.
    fuzz::require(std::all_of(map.begin(), map.end(), [](std::uint8_t v) { return v >= 1 && v <= 127; }));
}

void checkTemperament()
{
    const cTemperament temperament;
    cTemperament::Tuning tuning {};
    const int result = temperament.loadUserFile(g_filePath, tuning);
    fuzz::require(result == 0 || result == -1 || result == -2);
    // Checked before the result is looked at, so the limits hold for a failed load too.
    fuzz::require(std::all_of(tuning.begin(), tuning.end(), [](std::int16_t offset) {
        return offset >= -cTemperament::kMaxUserOffset && offset <= cTemperament::kMaxUserOffset;
    }));
    if (result != 0)
    {
        fuzz::require(std::all_of(tuning.begin(), tuning.end(), [](std::int16_t offset) { return offset == 0; }));
        return;
    }
    cTemperament::Tuning copy {};
    fuzz::require(temperament.saveUserFile(g_copyPath, tuning) == 0);
    fuzz::require(temperament.loadUserFile(g_copyPath, copy) == 0 && copy == tuning);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_filePath = fuzz::scratchPath("user-file", ".xml");
    g_copyPath = fuzz::scratchPath("user-file-copy", ".xml");
    // Registered after the path strings were constructed, so the handler runs before they are
    // destroyed.
    std::atexit(removeFiles);
    fuzz::enableAllLogLevels();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The empty input has to go first: data[0] would not exist and size - 1 would wrap around. An
    // input of one byte tests an empty file.
    if (size == 0 || !fuzz::writeFile(g_filePath, data + 1, size - 1))
        return 0;
    // Only the parity counts: 0 or 2 picks the velocity curve, 1 or 3 the temperament.
    if (data[0] % 2 == 0)
        checkVelocityCurve();
    else
        checkTemperament();
    return 0;
}
