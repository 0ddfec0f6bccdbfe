#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// A slot for one object that instrument models share across the synth's channels. The slot
// never owns the object: its users create it, count themselves in and delete it.
class cSynthSharedObject
{
public:
    cSynthSharedObject() = default;
    virtual ~cSynthSharedObject() = default;

    void* m_object = nullptr;     // set by the first user; of a type only the users know
    std::int32_t m_userCount = 0; // incremented by each user that attaches
};

// Slots by name (case-sensitive). Slots are never removed, and each stays at the same address
// for the life of the map.
class cSynthSharedMap
{
public:
    cSynthSharedMap() = default;
    virtual ~cSynthSharedMap() = default;

    cSynthSharedMap(const cSynthSharedMap&) = delete;
    cSynthSharedMap& operator=(const cSynthSharedMap&) = delete;

    // An existing slot unchanged (found without copying the name), else a new empty one.
    cSynthSharedObject* getSharedObject(std::string_view name);

private:
    std::map<std::string, cSynthSharedObject, std::less<>> m_slots;
};
