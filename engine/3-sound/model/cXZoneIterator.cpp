/*
 * Walks a preset's zones to find which ones sound for a key, velocity and component, and folds the
 * matching levels into one voice zone. The position is a pair of indices: begin sets it, next
 * continues the search from it, and both are -1 once the walk is over. getVoiceZone reads the pair
 * without moving it, so it is called between begin or next and the following step.
 */
#include "cXZoneIterator.h"

#include "cXInstrument.h"
#include "cXPreset.h"
#include "cLog.h"

#include <algorithm>
#include <cstring>

namespace
{
// Preset level: a local zone overrides its global zone, and the result adds to the instrument
// level. Done entry by entry instead of through a scratch list, so nothing is allocated.
void addPresetModulators(cXModulatorList& voice, const cXPresetZone* global, const cXPresetZone& local)
{
    const cXModulatorList& localList = local;
    // A global modulator that the local zone restates is left out, because add sums amounts of one
    // identity: global 100 and local 40 raise the voice by 40, not 140.
    if (global != nullptr)
        for (const cXModulator& modulator : static_cast<const cXModulatorList&>(*global))
            if (localList.find(modulator.m_key) == nullptr)
                voice.add(modulator);
    voice.add(localList);
}

void intersect(cXZone& zone, const cXZone& other)
{
    // The higher lower bound and the lower upper bound remain: keys 0-60 with 48-127 give 48-60.
    zone.m_keyLow = std::max(zone.m_keyLow, other.m_keyLow);
    zone.m_keyHigh = std::min(zone.m_keyHigh, other.m_keyHigh);
    zone.m_velocityLow = std::max(zone.m_velocityLow, other.m_velocityLow);
    zone.m_velocityHigh = std::min(zone.m_velocityHigh, other.m_velocityHigh);
}
} // namespace

cXVoiceZone::cXVoiceZone()
{
    reserve(kModulatorCapacity);
    setName("Voice");
}

void cXVoiceZone::clear()
{
    m_keyLow = 0;
    m_keyHigh = 127;
    m_velocityLow = 0;
    m_velocityHigh = 127;
    cXGeneratorList::clear();
    cXModulatorList::clear();
}

void cXVoiceZone::setName(const char* name)
{
    // strncpy writes no terminator when the name has 20 characters or more, so the last byte is
    // set separately.
    std::strncpy(m_name, name, kNameLength);
    m_name[kNameLength] = '\0';
}

cXZoneIterator::cXZoneIterator(const cXPreset* preset, int key, int velocity, int component)
    : m_preset(preset), m_key(key), m_velocity(velocity), m_component(component)
{}

void cXZoneIterator::begin()
{
    // -1 means that no instrument zone has been taken yet, so the search begins at the key index.
    find(0, -1);
}

bool cXZoneIterator::find(int presetZoneIndex, int instrumentZoneIndex)
{
    if (m_preset != nullptr)
    {
        const cXPresetZoneList& presetZones = m_preset->m_zoneList;
        const int start = std::max(presetZoneIndex, 0);
        for (int p = start; p < presetZones.getCount(); ++p)
        {
            const cXPresetZone* presetZone = presetZones.get(p);
            if (!presetZone->containsKey(m_key) || !presetZone->containsVelocity(m_velocity) ||
                presetZone->m_instrument == nullptr)
                continue;
            const cXInstrumentZoneList& zones = presetZone->m_instrument->m_zoneList;
            if (!zones.hasComponent(m_component))
                continue;

            // The last zone taken counts only in the preset zone the search resumes in.
            const int taken = p == start ? instrumentZoneIndex : -1;
            // Resuming from (2, 5) tries zone 6 of preset zone 2, then goes on to preset zone 3
            // from its own first zone for the key.
            const int first = taken < 0 ? zones.getFirstZone(m_key) : taken + 1;
            for (int j = first; j < zones.getCount(); ++j)
            {
                const cXInstrumentZone* zone = zones.get(j);
                if (zone->m_keyLow > m_key)
                {
                    if (zones.m_sorted)
                        break; // sorted by lower key: no later zone holds the key
                    // In an unsorted list a later zone may still start low enough, so just this
                    // one is skipped.
                    continue;
                }
                if (zone->m_keyHigh >= m_key && zone->containsVelocity(m_velocity) && zone->m_component == m_component)
                {
                    m_presetZoneIndex = p;
                    m_instrumentZoneIndex = j;
                    return true;
                }
            }
        }
    }
    m_presetZoneIndex = -1;
    m_instrumentZoneIndex = -1;
    return false;
}

void cXZoneIterator::next()
{
    // Without this test a finished walk would start over: find would raise preset zone -1 to 0 and
    // use the key index again.
    if (!isEnd())
        find(m_presetZoneIndex, m_instrumentZoneIndex);
}

bool cXZoneIterator::isEnd() const
{
    return m_presetZoneIndex == -1 || m_instrumentZoneIndex == -1;
}

void cXZoneIterator::getVoiceZone(cXVoiceZone& zone) const
{
    zone.clear();
    const cXPresetZone* presetZone = nullptr;
    const cXInstrumentZone* instrumentZone = nullptr;
    if (!isEnd() && m_preset != nullptr)
    {
        presetZone = m_preset->m_zoneList.get(m_presetZoneIndex);
        if (presetZone != nullptr && presetZone->m_instrument != nullptr)
            instrumentZone = presetZone->m_instrument->m_zoneList.get(m_instrumentZoneIndex);
    }
    // The zone was already cleared at this point, so on failure it has full ranges and no
    // generators, but still its former sample, name and tag.
    if (instrumentZone == nullptr)
    {
        cLog::getInstance()->print(cLog::kError, "Invalid iterator value cXZoneIterator.");
        return;
    }

    const cXInstrument& instrument = *presetZone->m_instrument;
    const cXInstrumentZone* instrumentGlobal = instrument.m_globalZone.get();
    const cXPresetZone* presetGlobal = m_preset->m_globalZone.get();

    // Generators: instrument levels override, preset levels add.
    if (instrumentGlobal != nullptr)
        zone.merge(static_cast<const cXGeneratorList&>(*instrumentGlobal));
    zone.merge(static_cast<const cXGeneratorList&>(*instrumentZone));
    // The two preset levels are combined apart from the voice first, so the local zone can
    // override the global one before their result is added. Adding both directly would sum them.
    cXGeneratorList presetLevel;
    if (presetGlobal != nullptr)
        presetLevel.merge(static_cast<const cXGeneratorList&>(*presetGlobal));
    presetLevel.merge(static_cast<const cXGeneratorList&>(*presetZone));
    zone.add(presetLevel);

    // Modulators: an instrument-level one replaces a default of the same identity.
    zone.merge(m_useDefaultModulators ? cXModulatorListDefault : cXModulatorListDisable);
    if (instrumentGlobal != nullptr)
        zone.merge(static_cast<const cXModulatorList&>(*instrumentGlobal));
    zone.merge(static_cast<const cXModulatorList&>(*instrumentZone));
    addPresetModulators(zone, presetGlobal, *presetZone);

    zone.m_sample = instrumentZone->m_sample;
    zone.setName(instrument.m_name.c_str());
    // Global zones' ranges are already in their local zones (the reader starts them there).
    intersect(zone, *presetZone);
    intersect(zone, *instrumentZone);
    zone.m_component = m_component;
}
