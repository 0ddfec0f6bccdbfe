// Feeds sound lists to their reader, as plain XML (input starting with '<') or as the scrambled
// container, and checks that a list it reads survives a write and a second read unchanged.
#include "FuzzSupport.h"

#include "SoundListWriter.h"
#include "cSoundInfo.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
std::string g_xmlPath;
std::string g_containerPath;
std::string g_copyPath;

void removeFiles()
{
    for (const std::string* path : { &g_xmlPath, &g_containerPath, &g_copyPath })
        std::remove(path->c_str());
}

bool sameTones(const cSoundInfo& a, const cSoundInfo& b)
{
    if (a.m_tones.size() != b.m_tones.size() || a.m_soundfonts.size() != b.m_soundfonts.size())
        return false;
    for (std::size_t i = 0; i < a.m_tones.size(); ++i)
    {
        const cSoundInfo::cToneInfo& x = a.m_tones[i];
        const cSoundInfo::cToneInfo& y = b.m_tones[i];
        if (x.m_name != y.m_name || x.m_id != y.m_id || x.m_pc != y.m_pc || x.m_cc00 != y.m_cc00 ||
            x.m_cc32 != y.m_cc32 || x.m_soundfont != y.m_soundfont || x.m_group != y.m_group)
            return false;
        for (std::size_t e = 0; e < x.m_effects.size(); ++e)
            if (x.m_effects[e].m_type != y.m_effects[e].m_type || x.m_effects[e].m_prm != y.m_effects[e].m_prm)
                return false;
    }
    for (std::size_t i = 0; i < a.m_soundfonts.size(); ++i)
        if (a.m_soundfonts[i].m_filename != b.m_soundfonts[i].m_filename ||
            a.m_soundfonts[i].m_block != b.m_soundfonts[i].m_block)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_xmlPath = fuzz::scratchPath("sound-list", ".xml");
    g_containerPath = fuzz::scratchPath("sound-list", ".qvl");
    g_copyPath = fuzz::scratchPath("sound-list-copy", ".xml");
    std::atexit(removeFiles);
    fuzz::enableAllLogLevels();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = size > 0 && data[0] == '<' ? g_xmlPath : g_containerPath;
    if (!fuzz::writeFile(path, data, size))
        return 0;
    cSoundInfo list;
    if (list.load(juce::File(path)) != 0)
        return 0;

    // Text that is no UTF-8 is read as best it can be, not kept byte for byte.
    if (!juce::CharPointer_UTF8::isValidString(reinterpret_cast<const char*>(data), static_cast<int>(size)))
        return 0;
    std::string error;
    fuzz::require(SoundListWriter::write(list, juce::File(g_copyPath), error));
    cSoundInfo copy;
    fuzz::require(copy.load(juce::File(g_copyPath)) == 0);
    fuzz::require(sameTones(list, copy));
    return 0;
}
