/*
 * Builds preset folders on disk for tests and records what a processor and the error sink report.
 * Both folder writers share one routine, which saves a state file per fixture and then the index
 * that lists them. The watcher and the log attach in their constructors and detach in their
 * destructors, so each observes only during its own lifetime.
 */
#include "PresetFixtures.h"

#include "plugin/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <utility>

namespace q8m_test
{
namespace
{
bool writePresets(const juce::File& folder, const std::vector<PresetFixture>& presets)
{
    // An existing folder counts as success, so presets can be written into the same place again.
    if (!folder.createDirectory())
        return false;
    juce::Array<juce::var> entries;
    for (const PresetFixture& preset : presets)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty("name", juce::String(preset.name));
        entry->setProperty("filename", juce::String(preset.filename));
        entry->setProperty("img", preset.img);
        entry->setProperty("color", preset.color);
        // The var takes a counted reference to the raw object, so nothing here deletes it.
        entries.add(juce::var(entry));
        if (!makePresetState(preset.values)->writeTo(folder.getChildFile(preset.filename)))
            return false;
    }
    auto* document = new juce::DynamicObject();
    document->setProperty("presets", entries);
    // The index goes last: a state file that fails to write returns false before the index is
    // touched.
    return folder.getChildFile("presets.qvdb").replaceWithText(juce::JSON::toString(juce::var(document)));
}
} // namespace

std::unique_ptr<juce::XmlElement> makePresetState(const std::map<std::string, float>& values)
{
    // The parameter tree's own form: one "PARAM" per parameter with its id and plain value.
    auto state = std::make_unique<juce::XmlElement>(ParameterLayout::kStateType);
    // Ids are erased from this copy as parameters claim them, so whatever remains matches no
    // parameter.
    std::map<std::string, float> unused = values;
    const AudioPluginAudioProcessor processor;
    for (juce::AudioProcessorParameter* parameter : processor.getParameters())
    {
        // The reference cast throws std::bad_cast if a parameter is not ranged.
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&>(*parameter);
        const std::string id = ranged.paramID.toStdString();
        const auto given = unused.find(id);
        juce::XmlElement* entry = state->createNewChildElement("PARAM");
        entry->setAttribute("id", ranged.paramID);
        // Given values are plain, but getDefaultValue() is normalised and needs converting: on a
        // linear 0 to 10 range, a default of 0.5 is written as 5.
        entry->setAttribute("value",
                            given != unused.end() ? given->second : ranged.convertFrom0to1(ranged.getDefaultValue()));
        if (given != unused.end())
            unused.erase(given);
    }
    // A leftover id fails the running test without stopping it, and the state is still returned.
    for (const auto& [id, value] : unused)
        ADD_FAILURE() << "no parameter " << id;
    return state;
}

bool writeFactoryPresets(const TestDataFolder& install, const std::vector<PresetFixture>& presets)
{
    return writePresets(install.getDataFolder().getChildFile("Preset"), presets);
}

bool writeUserPresets(const TestDataFolder& install, const std::vector<PresetFixture>& presets)
{
    return writePresets(install.getUserFolder().getChildFile("Preset"), presets);
}

// Holds the processor by reference, so the processor must outlive the watcher.
ProcessorWatcher::ProcessorWatcher(AudioPluginAudioProcessor& processor) : m_processor(processor)
{
    m_processor.getGlobalMessages().addListener(this);
    m_processor.addListener(this);
}

ProcessorWatcher::~ProcessorWatcher()
{
    m_processor.removeListener(this);
    m_processor.getGlobalMessages().removeListener(this);
}

void ProcessorWatcher::handleGlobalMessage(const GlobalMessages::Message& message)
{
    programMessages += message.type == GlobalMessages::programChanged ? 1 : 0;
}

void ProcessorWatcher::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details)
{
    hostProgramChanges += details.programChanged ? 1 : 0;
}

// The sink captures this, so the log must stay at one address while installed.
ErrorMessageLog::ErrorMessageLog()
    : m_previous(setErrorMessageSink([this](const juce::String& text) { m_texts.push_back(text.toStdString()); }))
{}

ErrorMessageLog::~ErrorMessageLog()
{
    // Puts back the earlier sink, so nested logs must end in reverse order of creation.
    setErrorMessageSink(std::move(m_previous));
}

std::vector<std::string> ErrorMessageLog::take()
{
    // Leaves the log empty, so a second call returns only texts that arrived since the first.
    return std::exchange(m_texts, {});
}
} // namespace q8m_test
