/*
 * Holds effect settings in two forms: a full table with a value and a presence flag per id, used
 * for editing, and a compact vector of the present entries, used for keeping them. Storing through
 * set has a side effect, as a block's type id first wipes that block's parameters and loads the
 * defaults of the new type. assign bypasses this, so getList brings back exactly what setList
 * took.
 */
#include "cXEffectPrm.h"

#include "cEfxCatalogue.h"
#include "cLog.h"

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
    if (prm.m_id < 0 || prm.m_id >= kIdCount)
    {
        cLog::getInstance()->print(cLog::kWarning, "Effect parameter id %d out of range", prm.m_id);
        return;
    }
    resetGroup(prm);
    m_values[static_cast<std::size_t>(prm.m_id)] = prm.m_value;
    m_present[static_cast<std::size_t>(prm.m_id)] = true;
}

void cXEffectPrmList::resetGroup(const cXEffectPrm& prm)
{
    for (const cXEffectGroup& group : kEffectGroups)
    {
        if (prm.m_id != group.typeId)
            continue;
        cLog* log = cLog::getInstance();
        log->print(cLog::kInfo, "Clear Parameter List (Group %c)", group.letter);
        // eraseRange includes both ends, hence the -1: group A clears 100 to 115.
        eraseRange(group.prmBase, group.prmBase + kGroupPrmCount - 1);
        log->print(cLog::kInfo, "Init Parameter List (Group %c)", group.letter);
        setTypeDefaults(group.prmBase, prm.m_value);
        return;
    }
}

void cXEffectPrmList::setTypeDefaults(int base, int type)
{
    // The defaults go back through set, which calls resetGroup again. That ends at once because
    // ids such as 100 + index are not type ids; a base that made one hit 0, 200 or 400 would reset
    // that block.
    const int count = cEfxCatalogue::getPrmCount(type);
    for (int i = 0; i < count; ++i)
        if (const cEfxPrm* descriptor = cEfxCatalogue::getPrm(type, i))
            set(cXEffectPrm(base + descriptor->getIndex(), descriptor->getDefault()));
}

void cXEffectPrmList::setDefault()
{
    clear();
    // i = 0 stores the type, which also loads the parameter defaults of type 0.
    for (const cXEffectGroup& group : kEffectGroups)
        for (int i = 0; i < 4; ++i)
            set(cXEffectPrm(group.typeId + i, kDefaultCommon[i]));
}

void cXEffectPrmList::merge(const cXEffectPrmList& other)
{
    // Ascending order matters: each type id (0, 200, 400) lies below its block's parameters (100,
    // 300, 500), so other's explicit parameters arrive after the type's defaults and overwrite
    // them.
    other.forEach([this](const cXEffectPrm& prm) { set(prm); });
}

void cXEffectPrmList::eraseRange(int low, int high)
{
    const int first = low > 0 ? low : 0;
    const int last = high < kIdCount - 1 ? high : kIdCount - 1;
    for (int id = first; id <= last; ++id)
        m_present[static_cast<std::size_t>(id)] = false;
}

void cXEffectPrmList::clear()
{
    // Old values stay in m_values, but readers test the flag first.
    m_present.fill(false);
}

void cXEffectPrmList::assign(const cXEffectPrm* entries, std::size_t count)
{
    clear();
    for (std::size_t i = 0; i < count; ++i)
    {
        const int id = entries[i].m_id;
        if (id < 0 || id >= kIdCount)
            continue;
        // If an id occurs twice in entries, the later one wins.
        m_values[static_cast<std::size_t>(id)] = entries[i].m_value;
        m_present[static_cast<std::size_t>(id)] = true;
    }
}

std::size_t cXEffectPrmList::getCount() const
{
    std::size_t count = 0;
    for (bool present : m_present)
        count += present ? 1u : 0u;
    return count;
}

std::vector<cXEffectPrm> cXEffectPrmList::getAll() const
{
    return getRange(0, kIdCount - 1);
}

std::vector<cXEffectPrm> cXEffectPrmList::getRange(int low, int high) const
{
    std::vector<cXEffectPrm> range;
    forEachInRange(low, high, [&range](const cXEffectPrm& prm) { range.push_back(prm); });
    return range;
}

void cXEffect::setList(const cXEffectPrmList& list)
{
    // Built aside and then moved in, so a failed allocation leaves the previous entries in place.
    std::vector<cXEffectPrm> entries;
    entries.reserve(list.getCount());
    list.forEach([&entries](const cXEffectPrm& prm) { entries.push_back(prm); });
    m_entries = std::move(entries);
}

void cXEffect::getList(cXEffectPrmList& list) const
{
    list.assign(m_entries.data(), m_entries.size());
}

cXEffectPrmList cXEffect::getList() const
{
    cXEffectPrmList list;
    getList(list);
    return list;
}
