/*
 * Flattens the engine's effect catalogue into fixed arrays of types and parameters and answers
 * lookups from them. The arrays are filled once, on the first lookup, and shared by every
 * cEfxTable object, since the class itself holds no data. getManualValue goes through getEfxType,
 * so both clamp the type the same way.
 */
#include "cEfxTable.h"

#include "ParameterDisplayText.h"
#include "cEfxCatalogue.h"

#include <algorithm>

static_assert(cEfxTable::kTypeCount == cEfxCatalogue::kShownTypeCount, "the table offers the shown types");
// Keeps the inner fill loop within params[type]; entries past a type's count stay zero.
static_assert(cEfxTable::kMaxParams >= cEfxCatalogue::kMaxPrmCount, "every parameter of a type has an entry");
static_assert(static_cast<int>(kPrmDisplayTypeCount) == static_cast<int>(kEfxDisplayCount),
              "the texts know every display of the catalogue");

namespace
{
// The catalogue's shown columns, gathered once per type.
struct cEfxTableRows
{
    cEfxParamInfo params[cEfxTable::kTypeCount][cEfxTable::kMaxParams] {};
    cEfxTypeInfo types[cEfxTable::kTypeCount] {};

    cEfxTableRows()
    {
        for (int type = 0; type < cEfxTable::kTypeCount; ++type)
        {
            const cEfxCatalogueType& shown = *cEfxCatalogue::getType(type);
            for (int index = 0; index < shown.count; ++index)
                params[type][index] = entry(shown.rows[index]);
            // The type row points into this same object's params, so the table must stay where it
            // was built; a copy would still point into the first one.
            types[type] = { shown.shownName,  params[type],     shown.count,
                            shown.mainParam1, shown.mainParam2, shown.manualParam };
        }
    }

    static cEfxParamInfo entry(const cEfxCatalogueRow& row)
    {
        return { row.minimum, row.maximum, row.getShownDefault(), row.shownName, row.display };
    }
};

// Built on first use (thread-safe static initialisation), read-only afterwards.
const cEfxTableRows& rows()
{
    static const cEfxTableRows table;
    return table;
}
} // namespace

const cEfxTypeInfo& cEfxTable::getEfxType(int type) const
{
    return rows().types[std::clamp(type, 0, kTypeCount - 1)];
}

bool cEfxTable::getManualValue(int type, int controllerValue, int& paramIndex, int& value) const
{
    const cEfxTypeInfo& row = getEfxType(type);
    // On false both outputs keep the caller's values.
    if (row.manualParam < 0 || row.manualParam >= row.count)
        return false;

    // Rounded to the nearest step of the entry's range.
    const cEfxParamInfo& entry = row.params[row.manualParam];
    // Adding 64, about half of 127, makes the integer division round: a range 0..15 with
    // controller 64 gives 1024 / 127 = 8.
    const int scaled = ((entry.max - entry.min) * controllerValue + 64) / 127;
    paramIndex = row.manualParam;
    value = std::clamp(entry.min + scaled, entry.min, entry.max);
    return true;
}
