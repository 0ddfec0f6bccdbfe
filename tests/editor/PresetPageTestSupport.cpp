/*
 * Sets up preset folders on disk for the preset page tests, reads back what a save left there, and
 * handles the alerts the pages raise. One parameter, the reverb send, marks whose state is loaded
 * or stored: the folder writer puts it into each state file, and the readers take it from a user
 * file or from the live parameter tree, giving NaN when it is not found. For an alert the order
 * matters: fetch it with shownAlert, describe it if needed, then answer it, since a successful
 * answer ends with the alert deleted. The two listener classes register for exactly their own
 * lifetime, so each must be destroyed before the object it listens to.
 */
#include "PresetPageTestSupport.h"

#include "support/MessagePump.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace q8m_test
{
namespace
{
constexpr const char* kReverbSend = "revSend";
// Bounds the wait for an answered alert to go; it goes with the next messages delivered.
constexpr std::chrono::milliseconds kAlertWait { 10000 };

juce::var entryOf(const PresetEntry& preset)
{
    // The returned var takes a reference to this counted object, so nothing here deletes it.
    auto* entry = new juce::DynamicObject();
    entry->setProperty("name", juce::String(preset.name));
    entry->setProperty("filename", juce::String(preset.filename));
    entry->setProperty("author", juce::String(preset.author));
    entry->setProperty("description", juce::String(preset.description));
    entry->setProperty("instrument", juce::String(preset.instrument));
    entry->setProperty("tags", juce::String(preset.tags));
    return juce::var(entry);
}

// Looks at direct children only and compares the whole name, case included; the first match wins.
juce::TextButton* buttonNamed(juce::AlertWindow& alert, const std::string& name)
{
    for (juce::Component* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            if (button->getName().toStdString() == name)
                return button;
    return nullptr;
}
} // namespace

bool writePresetFolder(const juce::File& folder, const std::vector<PresetEntry>& presets)
{
    // Creating a folder that already exists counts as success, so a test may write into the same
    // folder again.
    if (!folder.createDirectory())
        return false;
    juce::Array<juce::var> entries;
    for (const PresetEntry& preset : presets)
    {
        entries.add(entryOf(preset));
        // State files are written before the database, so a failure here returns with the database
        // file untouched, though state files of earlier entries stay behind.
        if (!makePresetState({ { kReverbSend, preset.reverbSend } })->writeTo(folder.getChildFile(preset.filename)))
            return false;
    }
    auto* document = new juce::DynamicObject();
    document->setProperty("presets", entries);
    return folder.getChildFile("presets.qvdb").replaceWithText(juce::JSON::toString(juce::var(document)));
}

juce::File factoryPresetFolder(const TestDataFolder& install)
{
    return install.getDataFolder().getChildFile("Preset");
}

juce::File userPresetFolder(const TestDataFolder& install)
{
    return install.getUserFolder().getChildFile("Preset");
}

std::vector<juce::var> readUserDatabase(const TestDataFolder& install)
{
    const juce::File file = userPresetFolder(install).getChildFile("presets.qvdb");
    std::vector<juce::var> entries;
    if (!file.existsAsFile())
        return entries;
    // Text that does not parse gives a void var, whose "presets" is no array, so a broken database
    // reads as empty, just like a missing one.
    const juce::var document = juce::JSON::parse(file);
    if (const juce::Array<juce::var>* listed = document["presets"].getArray())
        entries.assign(listed->begin(), listed->end());
    return entries;
}

std::vector<std::string> namesIn(const std::vector<juce::var>& entries)
{
    std::vector<std::string> names;
    for (const juce::var& entry : entries)
        names.push_back(entry["name"].toString().toStdString());
    return names;
}

// NaN equals nothing, itself included, so a missing file, unreadable XML or an absent parameter
// fails any EXPECT_FLOAT_EQ on the result.
float reverbSendOfUserFile(const TestDataFolder& install, const juce::String& filename)
{
    const std::unique_ptr<juce::XmlElement> state = juce::parseXML(userPresetFolder(install).getChildFile(filename));
    if (state != nullptr)
        for (const juce::XmlElement* parameter : state->getChildWithTagNameIterator("PARAM"))
            if (parameter->getStringAttribute("id") == kReverbSend)
                return static_cast<float>(parameter->getDoubleAttribute("value"));
    return std::numeric_limits<float>::quiet_NaN();
}

float reverbSendOf(EditorController& controller)
{
    // The parameter holds a normalised 0 to 1 value; it is converted back to the units that
    // setReverbSend and the preset files use.
    const juce::RangedAudioParameter* parameter = controller.getParameterTree().getParameter(kReverbSend);
    return parameter == nullptr ? std::numeric_limits<float>::quiet_NaN()
                                : parameter->convertFrom0to1(parameter->getValue());
}

void setReverbSend(EditorController& controller, float value)
{
    if (juce::RangedAudioParameter* parameter = controller.getParameterTree().getParameter(kReverbSend))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

std::vector<std::string> namesOf(const juce::Array<PresetData>& records)
{
    std::vector<std::string> names;
    for (const PresetData& record : records)
        names.push_back(record.name.toStdString());
    return names;
}

// Press and current position are the same, as are the two times, so the event reads as a double
// click without a drag.
juce::MouseEvent doubleClickAt(juce::Component& component, juce::Point<float> position)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &component, &component, now, position, now, 2, false);
}

juce::AlertWindow* shownAlert()
{
    // The cast also gives null when something other than an alert is modal.
    return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
}

AlertSeen describe(juce::AlertWindow& alert)
{
    AlertSeen seen;
    seen.title = alert.getName().toStdString();
    // The alert describes itself to screen readers as its title and message.
    seen.message = alert.getDescription().fromFirstOccurrenceOf(alert.getName() + ". ", false, false).toStdString();
    seen.icon = alert.getAlertType();
    // The buttons as the user reads them, left to right.
    std::vector<const juce::TextButton*> buttons;
    for (juce::Component* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            buttons.push_back(button);
    // Child order need not match the layout, so the x positions decide.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->getX() < b->getX(); });
    for (const juce::TextButton* button : buttons)
        seen.buttons.push_back(button->getName().toStdString());
    return seen;
}

bool answer(juce::AlertWindow& alert, const std::string& button)
{
    juce::TextButton* found = buttonNamed(alert, button);
    if (found == nullptr || !found->onClick)
        return false;
    // The answer reaches the page just before the alert is deleted.
    const juce::Component::SafePointer<juce::AlertWindow> shown(&alert);
    // Runs the button's handler directly; the alert itself goes only once messages are delivered,
    // and the safe pointer turns null at that moment. After a true result the caller's alert
    // reference is dangling.
    found->onClick();
    return runMessagesUntil([&shown] { return shown == nullptr; }, kAlertWait);
}

// Empty when no button is registered for Escape.
std::string escapeButtonOf(juce::AlertWindow& alert)
{
    for (juce::Component* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            if (button->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)))
                return button->getName().toStdString();
    return {};
}

// A ChangeBroadcaster merges change messages sent before a delivery, so the count is of
// deliveries, not of sends.
BroadcastCounter::BroadcastCounter(juce::ChangeBroadcaster& broadcaster) : m_broadcaster(broadcaster)
{
    m_broadcaster.addChangeListener(this);
}

BroadcastCounter::~BroadcastCounter()
{
    m_broadcaster.removeChangeListener(this);
}

PresetListWatcher::PresetListWatcher(GlobalMessages& bus) : m_bus(bus)
{
    m_bus.addListener(this);
}

PresetListWatcher::~PresetListWatcher()
{
    m_bus.removeListener(this);
}

// Other message types on the bus leave the count alone.
void PresetListWatcher::handleGlobalMessage(const GlobalMessages::Message& message)
{
    presetListMessages += message.type == GlobalMessages::presetListChanged ? 1 : 0;
}
} // namespace q8m_test
