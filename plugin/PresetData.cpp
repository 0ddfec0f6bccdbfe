/*
 * Converts a preset record between memory and its two stored forms: entries of the JSON database
 * are read here, while the XML element of the plug-in state is both read and written. Both readers
 * assign the fields in place and finish by settling the id, so a record that has been read never
 * holds a null one.
 */
#include "PresetData.h"

namespace
{
// Must equal the default that PresetDatabase.cpp uses when it looks up entries, or an entry
// without a file name would no longer match its record.
constexpr const char* kDefaultFilename = "default";

constexpr const char* kTagsTag = "tags_data";
constexpr const char* kTagTag = "tag";

juce::String textOf(const juce::var& entry, const char* key, const juce::String& fallback = {})
{
    // A JSON null arrives as void and counts as missing; an empty string does not, so an empty
    // file name stays empty.
    const juce::var& value = entry[key];
    return value.isVoid() ? fallback : value.toString();
}
} // namespace

void PresetData::fromVar(const juce::var& entry)
{
    name = textOf(entry, "name");
    description = textOf(entry, "description");
    author = textOf(entry, "author");
    filename = textOf(entry, "filename", kDefaultFilename);
    creation = textOf(entry, "creation");
    lastModified = textOf(entry, "lastModified");
    instrument = textOf(entry, "instrument");
    // PresetDatabase replaces this with the type of the database file being read.
    type = static_cast<int>(entry.getProperty("type", 0));
    img = static_cast<int>(entry.getProperty("img", 0));
    color = static_cast<int>(entry.getProperty("color", 0));
    favorite = static_cast<bool>(entry.getProperty("favorite", false));

    // addTokens appends, so old tags go first. "pad, warm" splits into "pad" and " warm"; the trim
    // removes the space.
    tags.clear();
    tags.addTokens(textOf(entry, "tags"), ",", {});
    tags.trim();

    setIdFromText(textOf(entry, "id"));
}

std::unique_ptr<juce::XmlElement> PresetData::toXml() const
{
    auto element = std::make_unique<juce::XmlElement>(kXmlTag);
    element->setAttribute("name", name);
    element->setAttribute("description", description);
    element->setAttribute("author", author);
    element->setAttribute("filename", filename);
    element->setAttribute("type", type);
    element->setAttribute("creation", creation);
    element->setAttribute("lastModified", lastModified);
    element->setAttribute("favorite", favorite ? "yes" : "no");
    element->setAttribute("img", img);
    element->setAttribute("color", color);
    element->setAttribute("instrument", instrument);
    element->setAttribute("id", id.toString());

    if (!tags.isEmpty())
    {
        // One child per tag, so a tag containing a comma stays whole here.
        juce::XmlElement* tagList = element->createNewChildElement(kTagsTag);
        for (const juce::String& tag : tags)
            tagList->createNewChildElement(kTagTag)->setAttribute("name", tag);
    }
    return element;
}

void PresetData::fromXml(const juce::XmlElement& element)
{
    name = element.getStringAttribute("name");
    description = element.getStringAttribute("description");
    author = element.getStringAttribute("author");
    filename = element.getStringAttribute("filename");
    creation = element.getStringAttribute("creation");
    lastModified = element.getStringAttribute("lastModified");
    type = element.getIntAttribute("type");
    img = element.getIntAttribute("img");
    color = element.getIntAttribute("color");
    favorite = element.getBoolAttribute("favorite");
    instrument = element.getStringAttribute("instrument", instrument);
    setIdFromText(element.getStringAttribute("id"));

    if (const juce::XmlElement* tagList = element.getChildByName(kTagsTag))
    {
        tags.clear();
        for (const juce::XmlElement* tag : tagList->getChildWithTagNameIterator(kTagTag))
            tags.add(tag->getStringAttribute("name"));
    }
}

void PresetData::setIdFromText(const juce::String& text)
{
    // Text without hex digits parses to the null id instead of failing, hence the second check.
    id = text.isNotEmpty() ? juce::Uuid(text) : juce::Uuid();
    if (id.isNull())
        id = juce::Uuid();
}
