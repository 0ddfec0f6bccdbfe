/*
 * Turns preset entries into the JSON text the assistant sends. Each entry becomes one object, and
 * the objects keep the order of the list inside the array "presets".
 */
#include "PresetCatalogue.h"

#include "ServiceJson.h"

namespace
{
Json catalogueObjectOf(const CatalogueEntry& entry)
{
    Json object = Json::object();
    const auto addText = [&object](const char* key, const juce::String& text) {
        if (text.isNotEmpty())
            object[key] = text.toStdString();
    };
    addText("author", entry.author);
    addText("description", entry.description);
    if (entry.favorite)
        object["favorite"] = true;
    if (!entry.id.isNull())
        object["id"] = entry.id.toString().toStdString();
    addText("instrument", entry.instrument);
    // Written even when empty, so each object has a name, unlike the texts that go through
    // addText.
    object["name"] = entry.name.toStdString();
    // The tags "warm" and "soft" become the one text "warm, soft"; no tags join to an empty text,
    // which addText drops.
    addText("tags", entry.tags.joinIntoString(", "));
    return object;
}
} // namespace

juce::String PresetCatalogue::getPresetCatalogue() const
{
    return writePresetCatalogue(getCatalogueEntries());
}

juce::String writePresetCatalogue(const std::vector<CatalogueEntry>& entries)
{
    Json presets = Json::array();
    for (const CatalogueEntry& entry : entries)
        presets.push_back(catalogueObjectOf(entry));
    Json document = Json::object();
    document["presets"] = std::move(presets);
    return textOf(compactJson(document));
}
