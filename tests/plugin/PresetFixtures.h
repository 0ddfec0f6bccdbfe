#pragma once

#include "TestDataFolder.h"

#include "plugin/ErrorMessage.h"
#include "plugin/PluginProcessor.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

namespace q8m_test
{
// One preset of a test database: its record's name and file, the parameters (plain values by
// id) in which its state differs from the layout's defaults, and its picture and colour numbers.
struct PresetFixture
{
    std::string name;
    std::string filename;
    std::map<std::string, float> values;
    int img = 0;
    int color = 0;
};

// The default parameter state with the given values, as a preset file holds it.
std::unique_ptr<juce::XmlElement> makePresetState(const std::map<std::string, float>& values);

// The factory database of the installation listing these presets in order, with their files.
bool writeFactoryPresets(const TestDataFolder& install, const std::vector<PresetFixture>& presets);
// The same for the user database in the user folder.
bool writeUserPresets(const TestDataFolder& install, const std::vector<PresetFixture>& presets);

// Counts what a processor tells its bus and its host while the counter lives.
class ProcessorWatcher
    : public GlobalMessages::Listener
    , public juce::AudioProcessorListener
{
public:
    explicit ProcessorWatcher(AudioPluginAudioProcessor& processor);
    ~ProcessorWatcher() override;

    int programMessages = 0;      // GlobalMessages::programChanged
    int hostProgramChanges = 0;   // updateHostDisplay marking a program change
    int hostParameterChanges = 0; // parameters set notifying the host

    void handleGlobalMessage(const GlobalMessages::Message& message) override;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++hostParameterChanges; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override;

private:
    AudioPluginAudioProcessor& m_processor;
};

// Collects what showErrorMessage is given while it lives, instead of showing alerts.
class ErrorMessageLog
{
public:
    ErrorMessageLog();
    ~ErrorMessageLog();

    ErrorMessageLog(const ErrorMessageLog&) = delete;
    ErrorMessageLog& operator=(const ErrorMessageLog&) = delete;

    // The texts so far; the log starts empty again.
    std::vector<std::string> take();

private:
    std::vector<std::string> m_texts;
    ErrorMessageSink m_previous;
};
} // namespace q8m_test
