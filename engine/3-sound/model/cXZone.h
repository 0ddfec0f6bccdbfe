#pragma once

#include "cXGenerator.h"
#include "cXModulator.h"
#include "cXOwningList.h"

#include <cstdint>

class cXInstrument;
class cXSample;

// Inclusive key and velocity ranges.
class cXZone
{
public:
    cXZone() = default;
    virtual ~cXZone() = default;

    bool containsKey(int key) const { return key >= m_keyLow && key <= m_keyHigh; }
    bool containsVelocity(int velocity) const { return velocity >= m_velocityLow && velocity <= m_velocityHigh; }

    int m_keyLow = 0;
    int m_keyHigh = 127;
    int m_velocityLow = 0;
    int m_velocityHigh = 127;
};

// The tag that says which sound component of an instrument model plays a zone (0..34).
class cXComponent
{
public:
    static constexpr int kTagCount = 35;

    cXComponent() = default;
    virtual ~cXComponent() = default;

    int m_component = 0;
};

class cXInstrumentZone
    : public cXZone
    , public cXComponent
    , public cXGeneratorList
    , public cXModulatorList
{
public:
    using cXGeneratorList::add;
    using cXGeneratorList::merge;
    using cXGeneratorList::set;
    using cXModulatorList::add;
    using cXModulatorList::merge;
    using cXModulatorList::set;

    cXSample* m_sample = nullptr; // not owned; null when the zone names none
};

class cXPresetZone
    : public cXZone
    , public cXGeneratorList
    , public cXModulatorList
{
public:
    using cXGeneratorList::add;
    using cXGeneratorList::merge;
    using cXGeneratorList::set;
    using cXModulatorList::add;
    using cXModulatorList::merge;
    using cXModulatorList::set;

    cXInstrument* m_instrument = nullptr; // not owned; null when the zone names none
};

class cXPresetZoneList : public cXOwningList<cXPresetZone>
{
public:
    cXPresetZoneList() : cXOwningList("Wrong Instrument Index!!!") {}
};

// An instrument's zones. Once finalised (at most 256 zones), they are sorted by lower key and
// indexed per key 21..108, so a note-on starts its scan at the first zone that can hold the key.
class cXInstrumentZoneList : public cXOwningList<cXInstrumentZone>
{
public:
    static constexpr int kFirstIndexedKey = 21;
    static constexpr int kLastIndexedKey = 108;
    static constexpr int kIndexedKeyCount = kLastIndexedKey - kFirstIndexedKey + 1;
    static constexpr int kMaxSortedZones = 256;
    // No zone holds the key; in an instrument of exactly 256 zones also the index of the last one.
    static constexpr std::uint8_t kNoZone = 255;

    cXInstrumentZoneList();

    void add(cXInstrumentZone* zone);
    void clear();
    bool hasComponent(int tag) const;
    // Sorts and builds the key index; called once per instrument after its zones are added.
    void finalise();
    // Where a search for the key starts.
    int getFirstZone(int key) const;

    bool m_sorted = false;
    std::uint8_t m_firstZone[kIndexedKeyCount];       // valid while m_sorted
    bool m_hasComponent[cXComponent::kTagCount] = {}; // kept by clear
};
