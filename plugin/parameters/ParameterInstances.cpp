/*
 * Expands the parameter rows into single parameters, each with its own index, id, name and
 * address. forEach is the one walk that defines the order, and a single counter passed through its
 * helpers numbers the parameters as they are visited. The lists and the lookup by step are built
 * on that walk, while the counts are worked out separately and have to agree with it. Rows and
 * effect entries are held by pointer, so their storage must outlive the instances.
 */
#include "ParameterInstances.h"

#include "ParameterChoices.h"
#include "cEfxTable.h"

#include <algorithm>

namespace
{
using Visit = std::function<void(const ParameterInstance&)>;

// The octave number of MIDI key 0.
constexpr int kLowestOctave = -2;
constexpr int kNotesPerOctave = 12;

std::string withSlot(const char* pattern, int slot)
{
    std::string text = pattern;
    const std::size_t at = text.find("%d");
    // Only the first "%d" is replaced, and slots are shown from 1: slot 0 becomes "1". A pattern
    // without "%d" would give every slot the same text.
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(slot + 1));
    return text;
}

// A per-slot row names slot 1's effects page; the slot's own page is as far on.
EditorPlaces placesOfSlot(EditorPlaces places, int slot)
{
    const EditorPlaces page = placeBit(EditorPlace::efx1Page);
    // The shift relies on the page bits of the slots being consecutive, starting at efx1Page. The
    // row's other places are kept, and a row that names no such page is left alone.
    return (places & page) != 0 ? (places & ~page) | (page << slot) : places;
}

void visitRow(const ParameterRow& row, int& index, const Visit& visit)
{
    // One instance is reused for all repeats of the row, so whatever differs between repeats must
    // be set again in each turn. A visitor that keeps the instance has to copy it.
    ParameterInstance instance;
    instance.row = &row;
    instance.places = row.places;
    switch (row.repeat)
    {
    case ParameterRepeat::once:
        instance.index = index++;
        instance.id = row.id;
        instance.name = row.name;
        instance.address = row.address;
        visit(instance);
        break;
    case ParameterRepeat::perSlot:
        for (int slot = 0; slot < kEfxSlotCount; ++slot)
        {
            instance.index = index++;
            instance.id = withSlot(row.id, slot);
            instance.name = withSlot(row.name, slot);
            // Each slot has its own address block, so the same parameter lies one stride further
            // on in the next slot.
            instance.address = row.address + slot * kEfxSlotIdStride;
            instance.slot = slot;
            instance.places = placesOfSlot(row.places, slot);
            visit(instance);
        }
        break;
    case ParameterRepeat::perKey:
        for (int key = 0; key < kTemperamentKeyCount; ++key)
        {
            instance.index = index++;
            instance.id = row.id + std::to_string(key);
            // Key 60 is note 0 in group 5, and 5 - 2 = 3 gives "C3"; key 0 gives "C-2".
            instance.name =
                std::string(row.name) + " " + getNoteName(key) + std::to_string(key / kNotesPerOctave + kLowestOctave);
            instance.address = row.address + key;
            instance.key = key;
            visit(instance);
        }
        break;
    }
}

EditorPlaces placesOfEfxParameter(const cEfxTypeInfo& info, int slot, int index)
{
    const EditorPlaces page = placeBit(EditorPlace::efx1Page) << slot;
    // The type's two main parameters are shown on the right panel as well as on the slot's page. A
    // main index that matches no parameter adds nothing.
    const bool onRightPanel = index == info.mainParam1 || index == info.mainParam2;
    return page | (onRightPanel ? placeBit(EditorPlace::rightPanel) : 0u);
}

void visitEfxParameters(int& next, const Visit& visit)
{
    const cEfxTable table;
    // All types of one slot come before the next slot, so adding a parameter to a type shifts the
    // index of everything visited after it.
    for (int slot = 0; slot < kEfxSlotCount; ++slot)
        for (int type = 0; type < cEfxTable::kTypeCount; ++type)
        {
            const cEfxTypeInfo& info = table.getEfxType(type);
            for (int index = 0; index < info.count; ++index)
            {
                ParameterInstance instance;
                instance.index = next++;
                instance.id = ParameterInstances::getEfxParameterId(slot, type, index);
                instance.name = "EFX" + std::to_string(slot + 1) + " " + info.name + ":" + info.params[index].name;
                // The type is not part of the address, so parameters of different types with the
                // same index share one address within a slot. The id includes the type and keeps
                // them apart. The row stays null, which makes step() report efxParameters.
                instance.address = slot * kEfxSlotIdStride + kEfxFirstParamId + index;
                instance.slot = slot;
                instance.efxType = type;
                instance.efxIndex = index;
                instance.efx = &info.params[index];
                instance.places = placesOfEfxParameter(info, slot, index);
                visit(instance);
            }
        }
}

const ParameterRow* findKeyRow(const ParameterFamilies& families)
{
    for (const ParameterRow& row : families.temperament)
        if (row.repeat == ParameterRepeat::perKey)
            return &row;
    return nullptr;
}
} // namespace

void ParameterInstances::forEach(const ParameterFamilies& families, const Visit& visit)
{
    // The counter runs on through all three groups, so their order here decides each index. A row
    // inserted in a fixed family moves everything behind it.
    int index = 0;
    for (std::size_t i = 0; i < families.fixedCount; ++i)
        for (const ParameterRow& row : families.fixed[i])
            visitRow(row, index, visit);
    visitEfxParameters(index, visit);
    for (const ParameterRow& row : families.temperament)
        visitRow(row, index, visit);
}

std::vector<ParameterInstance> ParameterInstances::makeAll(const ParameterFamilies& families)
{
    std::vector<ParameterInstance> all;
    forEach(families, [&all](const ParameterInstance& instance) { all.push_back(instance); });
    return all;
}

std::vector<ParameterInstance> ParameterInstances::inStep(SyncStep step, const ParameterFamilies& families)
{
    std::vector<ParameterInstance> found;
    forEach(families, [&found, step](const ParameterInstance& instance) {
        // The instance keeps its index from the full walk; its position in this list is a separate
        // number.
        if (instance.step() == step)
            found.push_back(instance);
    });
    // Parameters of different effect types can share an address, so the sort has to be stable to
    // keep them in walk order.
    std::stable_sort(found.begin(), found.end(),
                     [](const ParameterInstance& a, const ParameterInstance& b) { return a.address < b.address; });
    return found;
}

std::string ParameterInstances::idInStep(SyncStep step, int position, const ParameterFamilies& families)
{
    // The whole step is rebuilt and sorted on each call, so makeAll or inStep suits a loop over
    // many positions better.
    const std::vector<ParameterInstance> found = inStep(step, families);
    return position >= 0 && position < static_cast<int>(found.size()) ? found[static_cast<std::size_t>(position)].id
                                                                      : std::string();
}

int ParameterInstances::countEfxParametersPerSlot()
{
    const cEfxTable table;
    int count = 0;
    for (int type = 0; type < cEfxTable::kTypeCount; ++type)
        count += table.getEfxType(type).count;
    return count;
}

int ParameterInstances::countParameters(const ParameterFamilies& families)
{
    // Every slot has the parameters of all types: with types of 3 and 5 parameters, each slot
    // would add 8. The total has to equal the number of visits forEach makes, so a new kind of
    // repeat must be counted too.
    int count = kEfxSlotCount * countEfxParametersPerSlot();
    for (std::size_t i = 0; i < families.fixedCount; ++i)
        count += ::countParameters(families.fixed[i]);
    return count + ::countParameters(families.temperament);
}

std::string ParameterInstances::getEfxParameterId(int slot, int type, int index)
{
    // The slot is written from 0 here, while names and per-slot row ids show it from 1, so the
    // first slot's ids start with "EFX0".
    return "EFX" + std::to_string(slot) + "type" + std::to_string(type) + "param" + std::to_string(index);
}

std::string ParameterInstances::getTemperamentKeyId(int key)
{
    // The id prefix comes from the first per-key temperament row, as in visitRow, so both build
    // the same id. The key is not range-checked, and the result is empty when there is no such
    // row.
    const ParameterRow* row = findKeyRow(getParameterFamilies());
    return row != nullptr ? row->id + std::to_string(key) : std::string();
}
