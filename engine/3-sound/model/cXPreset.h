#pragma once

#include "cXControlList.h"
#include "cXEffectPrm.h"
#include "cXOwningList.h"
#include "cXProgram.h"
#include "cXZone.h"

#include <memory>
#include <string>

class cXfont;

class cXPreset
{
public:
    cXPreset() = default;
    virtual ~cXPreset() = default;

    // Deletes the previous global zone and keeps this one.
    void setGlobalZone(cXPresetZone* zone);
    // The instrument type (generator 29 of the global zone); 0 without a global zone.
    int getPluginType() const;
    // The instrument sub-type (generator 61 of the global zone); 0 without a global zone.
    int getPluginSubType() const;

    std::string m_name; // at most 20 characters
    cXProgram m_program;
    std::unique_ptr<cXPresetZone> m_globalZone;
    cXPresetZoneList m_zoneList;
    cXEffect m_effect;
    cXControlList m_controlList;
    cXfont* m_font = nullptr; // the owning font, not owned

private:
    int getGlobalGenerator(std::uint32_t id) const;
};

class cXPresetList : public cXOwningList<cXPreset>
{
public:
    cXPresetList() : cXOwningList("Wrong Preset Index!!!") {}

    // The first preset, in list order, at this program address; null when none.
    cXPreset* find(const cXProgram& program) const;
    // Writes the bank LSB of every preset's program address.
    void setBankLsb(std::uint16_t bankLsb);
};
