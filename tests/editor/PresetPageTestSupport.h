#pragma once

#include "EditorTestSupport.h"
#include "PluginEditor.h"
#include "PresetFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace q8m_test
{
// One preset of a test database with the fields the preset pages show; its state differs from
// the defaults by the reverb send, which tells whose parameters are loaded.
struct PresetEntry
{
    std::string name;
    std::string filename;
    float reverbSend = 0.0f;
    std::string author;
    std::string description;
    std::string instrument;
    std::string tags; // as the database file holds them: comma separated
};

// The database and preset files of one folder ("Preset" of the data or the user folder).
bool writePresetFolder(const juce::File& folder, const std::vector<PresetEntry>& presets);
juce::File factoryPresetFolder(const TestDataFolder& install);
juce::File userPresetFolder(const TestDataFolder& install);

// The user database file as it stands: its entries in order, none when there is no file.
std::vector<juce::var> readUserDatabase(const TestDataFolder& install);
std::vector<std::string> namesIn(const std::vector<juce::var>& entries);
// The reverb send a preset file of the user folder holds; NaN when the file has none.
float reverbSendOfUserFile(const TestDataFolder& install, const juce::String& filename);

float reverbSendOf(EditorController& controller);
void setReverbSend(EditorController& controller, float value);

// The names of the records, in order.
std::vector<std::string> namesOf(const juce::Array<PresetData>& records);

// A double click at a point of the component.
juce::MouseEvent doubleClickAt(juce::Component& component, juce::Point<float> position);

// An alert the pages show, as the user sees it.
struct AlertSeen
{
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
};

// The alert on show (the modal component), or null.
juce::AlertWindow* shownAlert();
AlertSeen describe(juce::AlertWindow& alert);
// Presses the named button of the alert and delivers messages until the alert is gone, so the
// page has heard the answer. False when the alert has no such button or stays.
bool answer(juce::AlertWindow& alert, const std::string& button);
// The name of the button Escape presses.
std::string escapeButtonOf(juce::AlertWindow& alert);

// Counts the change messages of a broadcaster (delivered by dispatchPendingMessages or the queue).
class BroadcastCounter : public juce::ChangeListener
{
public:
    explicit BroadcastCounter(juce::ChangeBroadcaster& broadcaster);
    ~BroadcastCounter() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;

private:
    juce::ChangeBroadcaster& m_broadcaster;
};

// Counts the preset-list messages of a bus.
class PresetListWatcher : public GlobalMessages::Listener
{
public:
    explicit PresetListWatcher(GlobalMessages& bus);
    ~PresetListWatcher() override;
    void handleGlobalMessage(const GlobalMessages::Message& message) override;
    int presetListMessages = 0;

private:
    GlobalMessages& m_bus;
};
} // namespace q8m_test
