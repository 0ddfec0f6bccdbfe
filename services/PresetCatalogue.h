#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One preset as the assistant describes it to the AI service: what a user may ask for by name,
// tags or description. Type, file, times, image and colour stay out.
struct CatalogueEntry
{
    juce::String name;
    juce::String author;
    juce::String description;
    juce::String instrument;
    juce::StringArray tags;
    bool favorite = false;
    juce::Uuid id = juce::Uuid::null(); // the null id is left out
};

// What the assistant needs of the preset list: every preset the user can choose, in list order.
// The plug-in side implements it over its preset database. Message thread.
class PresetCatalogue
{
public:
    virtual ~PresetCatalogue() = default;

    virtual std::vector<CatalogueEntry> getCatalogueEntries() const = 0;

    // The entries as the compact JSON text sent with every request.
    juce::String getPresetCatalogue() const;
};

// {"presets":[...]}: one object per entry with its keys in ascending order, empty texts, no
// tags, an unmarked favourite and the null id left out; compact, non-ASCII text as UTF-8.
juce::String writePresetCatalogue(const std::vector<CatalogueEntry>& entries);
