#include "cSynthSharedMap.h"

cSynthSharedObject* cSynthSharedMap::getSharedObject(const std::string& name)
{
    // std::map nodes never move, so the slot's address is stable.
    return &m_slots.try_emplace(name).first->second;
}
