/*
 * Turns factory presets into files: each preset becomes an XML parameter state in a file of its
 * own, and all of them together become one JSON database whose records refer to those files by
 * name. The two builders, stateXml and databaseText, work in memory only; write calls them and
 * puts their text on disk.
 */
#include "FactoryPresetWriter.h"

#include "DataFile.h"

namespace
{
juce::String textOf(const std::string& text)
{
    // Decoded as UTF-8 explicitly, because the plain juce::String constructor expects ASCII.
    return juce::String::fromUTF8(text.c_str());
}

juce::var recordOf(const FactoryPreset& preset, const juce::String& now)
{
    juce::StringArray tags;
    for (const std::string& tag : preset.m_tags)
        tags.add(textOf(tag));

    // Alphabetical, as the program writes its own database.
    auto* record = new juce::DynamicObject();
    record->setProperty("author", textOf(preset.m_author));
    record->setProperty("color", preset.m_color);
    record->setProperty("creation", now);
    record->setProperty("description", textOf(preset.m_description));
    record->setProperty("favorite", false);
    record->setProperty("filename", textOf(preset.m_fileName));
    record->setProperty("img", preset.m_img);
    record->setProperty("instrument", textOf(preset.m_instrument));
    record->setProperty("lastModified", now);
    record->setProperty("name", textOf(preset.m_name));
    record->setProperty("tags", tags.joinIntoString(", "));
    // The var shares ownership of the reference-counted object, so nothing here deletes it.
    return juce::var(record);
}
} // namespace

juce::String FactoryPresetWriter::databaseText(const std::vector<FactoryPreset>& presets, const juce::String& now)
{
    juce::Array<juce::var> records;
    for (const FactoryPreset& preset : presets)
        records.add(recordOf(preset, now));
    auto* document = new juce::DynamicObject();
    document->setProperty("presets", records);
    return juce::JSON::toString(juce::var(document));
}

std::unique_ptr<juce::XmlElement> FactoryPresetWriter::stateXml(const FactoryPreset& preset)
{
    auto state = std::make_unique<juce::XmlElement>(kStateType);
    for (const auto& [id, value] : preset.m_parameters)
    {
        juce::XmlElement* parameter = state->createNewChildElement("PARAM");
        parameter->setAttribute("id", textOf(id));
        parameter->setAttribute("value", value);
    }
    return state;
}

// Stops at the first file that fails, keeping the ones already replaced. In the database text CR
// LF is first reduced to LF, so that no line can end in CR CR LF.
bool FactoryPresetWriter::write(const std::vector<FactoryPreset>& presets, const juce::File& folder, std::string& error)
{
    for (const FactoryPreset& preset : presets)
    {
        const std::string text = stateXml(preset)->toString().toStdString();
        if (!DataFile::replace(folder.getChildFile(textOf(preset.m_fileName)), text.data(), text.size(), error))
            return false;
    }
    // The database comes after the preset files, so it is replaced only once each file it names
    // has been written. One time serves all its records.
    const juce::String now = juce::Time::getCurrentTime().toString(true, true, true, true);
    // CR LF line ends, as the program writes its own database.
    const std::string text = databaseText(presets, now).replace("\r\n", "\n").replace("\n", "\r\n").toStdString();
    return DataFile::replace(folder.getChildFile(kDatabaseName), text.data(), text.size(), error);
}
