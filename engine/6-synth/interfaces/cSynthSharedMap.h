#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// A slot for one object that instrument models share across the synth's channels. The slot
// never owns the object: its users create it, count themselves in and delete it. The object is
// reached through its own type only: a slot that holds another type answers null.
class cSynthSharedObject
{
    // Keeps set's type from being deduced: each user names the type it stores.
    template <class T>
    struct cSharedType
    {
        using type = T;
    };

public:
    cSynthSharedObject() = default;
    virtual ~cSynthSharedObject() = default;

    // The object, when the slot holds one of type T; null when it is empty or holds another type.
    template <class T>
    T* get() const
    {
        return m_type == typeKey<T>() ? static_cast<T*>(m_object) : nullptr;
    }

    // Set by the first user, naming the type it is read as (set<T>); null empties the slot.
    template <class T>
    void set(typename cSharedType<T>::type* object)
    {
        m_object = object;
        m_type = object != nullptr ? typeKey<T>() : nullptr;
    }

    void clear()
    {
        m_object = nullptr;
        m_type = nullptr;
    }
    bool isEmpty() const { return m_object == nullptr; }

    std::int32_t m_userCount = 0; // incremented by each user that attaches

private:
    // One address per stored type.
    template <class T>
    static const void* typeKey()
    {
        static const char key = 0;
        return &key;
    }

    void* m_object = nullptr;
    const void* m_type = nullptr;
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
