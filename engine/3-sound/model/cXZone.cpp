/*
 * Collects an instrument's zones and prepares them for quick searches at note-on. Adding or
 * clearing drops the sorted state, so finalise has to run after the last add; until then a search
 * starts at zone 0.
 */
#include "cXZone.h"

#include <algorithm>
#include <iterator>

cXInstrumentZoneList::cXInstrumentZoneList() : cXOwningList("Wrong Instrument Index!!!")
{
    std::fill(std::begin(m_firstZone), std::end(m_firstZone), kNoZone);
}

void cXInstrumentZoneList::add(cXInstrumentZone* zone)
{
    if (zone == nullptr)
        return;
    cXOwningList::add(zone);
    // A tag outside 0..34 stays on the zone but raises no flag, so hasComponent answers false for
    // it.
    if (zone->m_component >= 0 && zone->m_component < cXComponent::kTagCount)
        m_hasComponent[zone->m_component] = true;
    m_sorted = false;
}

void cXInstrumentZoneList::clear()
{
    cXOwningList::clear();
    m_sorted = false;
}

bool cXInstrumentZoneList::hasComponent(int tag) const
{
    return tag >= 0 && tag < cXComponent::kTagCount && m_hasComponent[tag];
}

void cXInstrumentZoneList::finalise()
{
    if (m_sorted)
        return;
    if (m_elements.size() > static_cast<std::size_t>(kMaxSortedZones))
    {
        m_sorted = false; // searched from zone 0 without the early stop
        return;
    }

    std::sort(m_elements.begin(), m_elements.end(),
              [](const auto& a, const auto& b) { return a->m_keyLow < b->m_keyLow; });

    std::fill(std::begin(m_firstZone), std::end(m_firstZone), kNoZone);
    for (std::size_t i = 0; i < m_elements.size(); ++i)
    {
        const cXInstrumentZone& zone = *m_elements[i];
        const int low = std::max(zone.m_keyLow, kFirstIndexedKey);
        const int high = std::min(zone.m_keyHigh, kLastIndexedKey);
        for (int key = low; key <= high; ++key)
        {
            std::uint8_t& entry = m_firstZone[key - kFirstIndexedKey];
            // Entries start at 255, so the lowest zone index wins: zones 3 and 7 both holding key
            // 60 leave 3.
            if (i < entry)
                entry = static_cast<std::uint8_t>(i);
        }
    }
    m_sorted = true;
}

int cXInstrumentZoneList::getFirstZone(int key) const
{
    if (!m_sorted || key < kFirstIndexedKey)
        return 0;
    // Keys above the index start where key 108 does (a zone only above 108 is then missed).
    if (key > kLastIndexedKey)
        return m_firstZone[kIndexedKeyCount - 1];
    // For a key without a zone this is 255, past the end of any list shorter than 256, so the
    // search loop ends at once.
    return m_firstZone[key - kFirstIndexedKey];
}
