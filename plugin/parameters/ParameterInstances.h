#pragma once

#include "ParameterTable.h"

#include <functional>
#include <string>
#include <vector>

struct cEfxParamInfo;

// One parameter as the rows make it: its row (null for a slot's effect parameter), host index,
// id, name, where its value goes (the address with the slot's or the key's offset) and where the
// editor shows it.
struct ParameterInstance
{
    const ParameterRow* row = nullptr;
    int index = 0;
    std::string id;
    std::string name;
    int address = 0;
    int slot = -1;
    int key = -1;
    // A slot's effect parameter: its effect type, index and entry of the effect table.
    int efxType = -1;
    int efxIndex = -1;
    const cEfxParamInfo* efx = nullptr;
    EditorPlaces places = 0;

    SyncStep step() const { return row != nullptr ? row->step : SyncStep::efxParameters; }
};

// The parameters of a set of families in host order, the slots' effect parameters (from the
// effect table) between the fixed families and the temperament.
namespace ParameterInstances
{
void forEach(const ParameterFamilies& families, const std::function<void(const ParameterInstance&)>& visit);

// Every parameter in host order.
std::vector<ParameterInstance> makeAll(const ParameterFamilies& families = getParameterFamilies());

// The parameters of one synchronisation step in send order (by address); an effect slot's type
// and switch are at position slot, a key tuning at position key.
std::vector<ParameterInstance> inStep(SyncStep step, const ParameterFamilies& families = getParameterFamilies());

// The id of the parameter at a position of a step; empty when there is none.
std::string idInStep(SyncStep step, int position, const ParameterFamilies& families = getParameterFamilies());

// The effect parameters of one slot: the parameters of every type of the effect table.
int countEfxParametersPerSlot();
// Every parameter of the families.
int countParameters(const ParameterFamilies& families = getParameterFamilies());

// "EFX" + slot + "type" + type + "param" + index, slot counted from 0.
std::string getEfxParameterId(int slot, int type, int index);
// "temperament_N" + key.
std::string getTemperamentKeyId(int key);
} // namespace ParameterInstances
