/*
 * Reads instrument type and sub-type out of a preset's global zone, and finds or re-addresses
 * presets in a font's list.
 */
#include "cXPreset.h"

void cXPreset::setGlobalZone(cXPresetZone* zone)
{
    m_globalZone.reset(zone);
}

int cXPreset::getGlobalGenerator(std::uint32_t id) const
{
    return m_globalZone ? m_globalZone->get(id).m_value : 0;
}

int cXPreset::getPluginType() const
{
    return getGlobalGenerator(kXGenPresetPluginType);
}

int cXPreset::getPluginSubType() const
{
    return getGlobalGenerator(kXGenPresetPluginSub);
}

cXPreset* cXPresetList::find(const cXProgram& program) const
{
    for (const auto& preset : m_elements)
        if (preset->m_program == program)
            return preset.get();
    return nullptr;
}

void cXPresetList::setBankLsb(std::uint16_t bankLsb)
{
    // After this, find matches these presets only under the new LSB; program number and bank MSB
    // stay as they were.
    for (const auto& preset : m_elements)
        preset->m_program.m_bankLsb = bankLsb;
}
