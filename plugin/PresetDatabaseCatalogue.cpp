/*
 * Copies the preset list into the catalogue's form, one entry per record, so an entry's position
 * in the result equals the record's index in presets. The id travels along with the descriptive
 * fields.
 */
#include "PresetDatabase.h"

namespace
{
CatalogueEntry catalogueEntryOf(const PresetData& record)
{
    CatalogueEntry entry;
    entry.name = record.name;
    entry.author = record.author;
    entry.description = record.description;
    entry.instrument = record.instrument;
    entry.tags = record.tags;
    entry.favorite = record.favorite;
    entry.id = record.id;
    return entry;
}
} // namespace

std::vector<CatalogueEntry> PresetDatabase::getCatalogueEntries() const
{
    std::vector<CatalogueEntry> entries;
    entries.reserve(static_cast<std::size_t>(presets.size()));
    for (const PresetData& record : presets)
        entries.push_back(catalogueEntryOf(record));
    return entries;
}
