#pragma once

#include "cXZone.h"

class cXPreset;

// The zone a voice plays: the four zone levels of one (preset zone, instrument zone) pair
// combined. Its storage is fixed once constructed, so refilling it at note-on does not
// touch the heap (within the reserved modulator room).
class cXVoiceZone
    : public cXZone
    , public cXComponent
    , public cXGeneratorList
    , public cXModulatorList
{
public:
    static constexpr int kNameLength = 20; // as the bank's names
    // The eight defaults plus the zone levels' own modulators.
    static constexpr int kModulatorCapacity = 64;

    cXVoiceZone();

    using cXGeneratorList::add;
    using cXGeneratorList::merge;
    using cXGeneratorList::set;
    using cXModulatorList::add;
    using cXModulatorList::merge;
    using cXModulatorList::set;

    // Ranges back to 0-127, generators and modulators emptied; sample, name and tag stay.
    void clear();
    void setName(const char* name);

    cXSample* m_sample = nullptr; // not owned
    char m_name[kNameLength + 1]; // "Voice" until filled, then the instrument's name
};

// Walks the (preset zone, instrument zone) pairs of a preset that hold a key and velocity and
// whose instrument zone carries a component tag. Lives on the stack of one note-on.
class cXZoneIterator
{
public:
    cXZoneIterator(const cXPreset* preset, int key, int velocity, int component);
    ~cXZoneIterator() = default;

    void begin();
    // Searches on from a position: i is the last instrument zone already taken in preset zone p.
    bool find(int presetZoneIndex, int instrumentZoneIndex);
    void next();
    bool isEnd() const;
    // Fills the voice zone from the current pair.
    void getVoiceZone(cXVoiceZone& zone) const;

    const cXPreset* m_preset;
    int m_key;
    int m_velocity;
    int m_component;
    int m_presetZoneIndex = -1;
    int m_instrumentZoneIndex = -1;
    bool m_useDefaultModulators = true;
};
