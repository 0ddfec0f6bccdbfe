#include "cSynthSharedMap.h"

cSynthSharedObject* cSynthSharedMap::getSharedObject(std::string_view name)
{
    const auto found = m_slots.find(name);
    if (found != m_slots.end())
        return &found->second;
    // std::map nodes never move, so the slot's address is stable.
    return &m_slots.try_emplace(std::string(name)).first->second;
}
