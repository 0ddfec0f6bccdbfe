#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// One preset: what the preset browser shows of it and where its parameter state lives.
// A value type; two records are the same preset when name and type are equal.
class PresetData
{
public:
    enum Type
    {
        kFactory = 0,
        kUser = 1
    };

    // Empty texts, no tags and a new random id.
    PresetData() = default;

    // One entry of a preset database file; a missing key leaves the field's default
    // ("default" for the file name), a missing or null id gives a new random one.
    void fromVar(const juce::var& entry);

    // The record as the element "preset_data" that the plug-in state carries.
    std::unique_ptr<juce::XmlElement> toXml() const;
    // Reads a "preset_data" element into this record: missing texts become empty and missing
    // numbers 0, but a missing "instrument" and a missing "tags_data" leave those fields as
    // they were; a missing or null id gives a new random one.
    void fromXml(const juce::XmlElement& element);

    static constexpr const char* kXmlTag = "preset_data";

    juce::String name;
    juce::String description;
    juce::String author;
    juce::String filename;
    int type = kFactory;
    juce::StringArray tags;
    juce::String creation;
    juce::String lastModified;
    bool favorite = false;
    int img = 0;
    int color = 0;
    juce::String instrument;
    juce::Uuid id;

private:
    void setIdFromText(const juce::String& text);
};
