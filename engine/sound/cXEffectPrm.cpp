/*
 * Keeps effect settings ordered by id and makes each effect type bring its own parameter defaults.
 * set first passes a setting through resetGroup, which for a block's type id clears that block's
 * parameters and refills them through setTypeDefaults, which calls set again. Because of this, a
 * type must be stored before parameters that should differ from its defaults.
 */
#include "sound/cXEffectPrm.h"

#include "effects/cEfxType.h"
#include "synth/cLog.h"

namespace
{
// One group per effect block: its type id and the base of its parameter ids.
struct cXEffectGroup
{
    int typeId;
    int prmBase;
    char letter;
};

constexpr cXEffectGroup kEffectGroups[] = {
    { 0, 100, 'A' },
    { 200, 300, 'B' },
    { 400, 500, 'C' },
};

constexpr int kGroupPrmCount = 16;

// Per block: type Thru, switched on, level 127, send level 0 (type, switch, level, send).
constexpr int kDefaultCommon[] = { 0, 1, 127, 0 };
} // namespace

void cXEffectPrmList::set(const cXEffectPrm& prm)
{
    // The nested calls end here because parameter ids (100, 300 or 500 plus an index) are not type
    // ids.
    resetGroup(prm);
    m_map[prm.m_id] = prm;
}

void cXEffectPrmList::resetGroup(const cXEffectPrm& prm)
{
    for (const cXEffectGroup& group : kEffectGroups)
    {
        if (prm.m_id != group.typeId)
            continue;
        cLog* log = cLog::getInstance();
        log->print(cLog::kInfo, "Clear Parameter List (Group %c)", group.letter);
        // Both bounds are inclusive: storing id 200 erases 300 to 315, so nothing of the old type
        // survives if the new one has fewer parameters.
        eraseRange(group.prmBase, group.prmBase + kGroupPrmCount - 1);
        log->print(cLog::kInfo, "Init Parameter List (Group %c)", group.letter);
        setTypeDefaults(group.prmBase, prm.m_value);
        return;
    }
}

void cXEffectPrmList::setTypeDefaults(int base, int type)
{
    // Only adds or overwrites; clearing is left to resetGroup. Indexes without a descriptor are
    // skipped.
    const int count = cEfxType::getPrmCount(type);
    for (int i = 0; i < count; ++i)
        if (const cEfxPrm* descriptor = cEfxType::getPrm(type, i))
            set(cXEffectPrm(base + descriptor->getIndex(), descriptor->getDefault()));
}

void cXEffectPrmList::setDefault()
{
    m_map.clear();
    for (const cXEffectGroup& group : kEffectGroups)
        for (int i = 0; i < 4; ++i)
            set(cXEffectPrm(group.typeId + i, kDefaultCommon[i]));
}

void cXEffectPrmList::merge(const cXEffectPrmList& other)
{
    // Id order puts a block's type before its parameters (200 before 300), so the defaults it
    // loads are then overwritten by other's explicit values.
    for (const auto& entry : other.m_map)
        set(entry.second);
}

void cXEffectPrmList::eraseRange(int low, int high)
{
    // A reversed range could hand erase a first iterator beyond its last, which is undefined.
    if (low > high)
        return;
    m_map.erase(m_map.lower_bound(low), m_map.upper_bound(high));
}

void cXEffectPrmList::clear()
{
    m_map.clear();
}

std::vector<cXEffectPrm> cXEffectPrmList::getAll() const
{
    std::vector<cXEffectPrm> all;
    all.reserve(m_map.size());
    for (const auto& entry : m_map)
        all.push_back(entry.second);
    return all;
}

std::vector<cXEffectPrm> cXEffectPrmList::getRange(int low, int high) const
{
    std::vector<cXEffectPrm> range;
    if (low > high)
        return range;
    for (auto it = m_map.lower_bound(low); it != m_map.end() && it->first <= high; ++it)
        range.push_back(it->second);
    return range;
}
