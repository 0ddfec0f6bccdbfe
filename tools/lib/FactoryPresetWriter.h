#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One factory preset: its record in the preset database and the parameter values its file sets.
struct FactoryPreset
{
    std::string m_name;
    std::string m_description;
    std::string m_author;
    std::string m_fileName; // in the factory preset folder, with the ".qvb" extension
    std::string m_instrument;
    std::vector<std::string> m_tags;
    int m_img = 0;
    int m_color = 0;
    // Parameter id and value. Parameters a preset does not name keep their values when it is
    // loaded, so a preset names everything that makes its sound.
    std::vector<std::pair<std::string, double>> m_parameters;
};

// Writes the factory preset folder: the database "presets.qvdb" and one preset file per preset.
class FactoryPresetWriter
{
public:
    static constexpr const char* kDatabaseName = "presets.qvdb";
    static constexpr const char* kStateType = "Q8M_Parameters";

    // {"presets": [...]}, keys in alphabetical order; creation and modification times are now.
    static juce::String databaseText(const std::vector<FactoryPreset>& presets, const juce::String& now);

    // The parameter state of a preset file: one "PARAM" child per parameter.
    static std::unique_ptr<juce::XmlElement> stateXml(const FactoryPreset& preset);

    // Writes every preset file, then the database. False with a message.
    static bool write(const std::vector<FactoryPreset>& presets, const juce::File& folder, std::string& error);
};
