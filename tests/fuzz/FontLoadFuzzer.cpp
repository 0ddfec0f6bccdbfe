// Feeds mutated and truncated sound banks to the bank loader, plain and as scrambled containers.
#include "FuzzSupport.h"

#include "cXZoneIterator.h"
#include "cXfont.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
std::string g_plainPath;
std::string g_containerPath;

constexpr char kContainerMagic[] = "QVSF";
constexpr int kProbeKeys[] = { 0, 60, 127 };

void removeFiles()
{
    std::remove(g_plainPath.c_str());
    std::remove(g_containerPath.c_str());
}

using fuzz::require;

// What the synth relies on in a loaded font: every zone links what it plays, and every sample
// point a voice may read lies inside the sample words.
void checkFont(const cXfont& font)
{
    const cXSampleData& data = font.m_sampleData;
    require((data.m_count == 0) == (data.m_samples == nullptr));
    for (int i = 0; i < font.m_instrumentList.getCount(); ++i)
    {
        const cXInstrument* instrument = font.m_instrumentList.get(i);
        for (int z = 0; z < instrument->m_zoneList.getCount(); ++z)
        {
            const cXSample* sample = instrument->m_zoneList.get(z)->m_sample;
            require(sample != nullptr && sample->m_sampleData == &data);
            require(static_cast<std::uint64_t>(sample->m_start) + sample->m_end <= data.m_count);
            require(sample->m_loopStart <= sample->m_loopEnd && sample->m_loopEnd <= sample->m_end);
        }
    }
    for (int p = 0; p < font.m_presetList.getCount(); ++p)
    {
        const cXPreset* preset = font.m_presetList.get(p);
        for (int z = 0; z < preset->m_zoneList.getCount(); ++z)
            require(preset->m_zoneList.get(z)->m_instrument != nullptr);

        // A note-on's road through the zones.
        for (int key : kProbeKeys)
        {
            cXZoneIterator iterator(preset, key, 100, 0);
            cXVoiceZone zone;
            for (iterator.begin(); !iterator.isEnd(); iterator.next())
            {
                iterator.getVoiceZone(zone);
                require(zone.m_sample != nullptr);
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_plainPath = fuzz::scratchPath("font", ".sf2");
    g_containerPath = fuzz::scratchPath("font", ".qvs");
    std::atexit(removeFiles);
    fuzz::enableAllLogLevels();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool container = size >= 4 && std::memcmp(data, kContainerMagic, 4) == 0;
    const std::string& path = container ? g_containerPath : g_plainPath;
    if (!fuzz::writeFile(path, data, size))
        return 0;
    cXfont font;
    if (font.load(path) == 0)
        checkFont(font);
    return 0;
}
