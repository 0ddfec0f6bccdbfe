/*
 * Draws a random click level at each key-on and each release and plays it as voices that no record
 * keeps. A key-on appends a record even when the click is silent, because that record is what
 * later brings the release click through onRelease.
 */
#include "cPluginComponentOrganClick.h"

#include "cPluginBase.h"
#include "cXConveter.h"
#include "cLog.h"

#include <algorithm>

namespace
{
// 26 of the 49 entries are 0, so slightly more than half of the strikes are silent. Random number
// 30 picks entry 30, level 40.
constexpr int kKeyOnClicks[49] = {
    0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0, 20, 20, 20, 20, 40, 40, 40, 40, 60, 60, 60, 60, 100, 100, 100, 100, 127, 127, 127, 127, 127, 127, 127,
};
// Number 30 gives only 20 here.
constexpr int kKeyOffClicks[50] = {
    0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0, 20, 20, 20, 20, 20, 20, 40, 40, 40, 40, 40, 40, 100, 100, 100, 100, 100, 127, 127, 127, 127, 127, 127, 127,
};

template <std::size_t N>
int clickLevel(const int (&table)[N], std::uint32_t random)
{
    // The random number is taken unsigned, so the index is never negative.
    return std::clamp(table[random % N], 0, 127);
}
} // namespace

int cPluginComponentOrganClick::keyOnClickLevel(std::uint32_t random)
{
    return clickLevel(kKeyOnClicks, random);
}

int cPluginComponentOrganClick::keyOffClickLevel(std::uint32_t random)
{
    return clickLevel(kKeyOffClicks, random);
}

void cPluginComponentOrganClick::keyOn(int key, int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    playClick(key, true);
    appendRecord(key, velocity);
}

void cPluginComponentOrganClick::playClick(int key, bool keyOn)
{
    // Checked again because onRelease comes here without passing through keyOn.
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    const auto random = static_cast<std::uint32_t>(cXConveter::getRandom());
    const int level = keyOn ? keyOnClickLevel(random) : keyOffClickLevel(random);
    if (level == 0)
        return;
    // Without a record list the voices belong to nobody, so releasing the key cannot end them.
    startZoneVoices(m_plugin, key, level, keyOn ? kKeyOnTag : kKeyOffTag, true, nullptr);
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Organ ClickOff on: %d(%d)", key, level);
}
