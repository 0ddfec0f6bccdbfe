#pragma once

#include "AIAssistantModel.h"
#include "PresetCatalogue.h"
#include "ServiceSettings.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace q8m_test
{
// Bounds every wait of the service tests; a working request takes a small part of it.
constexpr std::chrono::milliseconds kServiceWait { 10000 };

// A fixed list of presets.
class FixedCatalogue : public PresetCatalogue
{
public:
    std::vector<CatalogueEntry> entries;

    std::vector<CatalogueEntry> getCatalogueEntries() const override { return entries; }
};

// A fixed configuration.
class FixedSettings : public ServiceSettings
{
public:
    ServiceConfiguration configuration;

    ServiceConfiguration getServiceConfiguration() const override { return configuration; }
};

// Counts the change messages of a broadcaster while it lives.
class ChangeCounter : public juce::ChangeListener
{
public:
    explicit ChangeCounter(juce::ChangeBroadcaster& broadcaster);
    ~ChangeCounter() override;

    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }

    int count = 0;

private:
    juce::ChangeBroadcaster& m_broadcaster;
};

// A chat-completions answer whose first choice's message has this content.
std::string chatAnswer(const std::string& content);

// The test's thread is the message thread.
class ServiceTest : public testing::Test
{
protected:
    // Waits (delivering messages) until no request thread is left.
    static bool waitForRequestThreads();

private:
    juce::ScopedJuceInitialiser_GUI m_juce;
};

// A model over a catalogue and settings of the test's own, collecting the texts it would show.
class AssistantTest : public ServiceTest
{
protected:
    AssistantTest();

    // Delivers messages until the change messages reach count.
    bool waitForChanges(const ChangeCounter& counter, int count);

    FixedCatalogue catalogue;
    FixedSettings settings;
    std::vector<std::string> errors;
    AIAssistantModel::ErrorReporter reporter;
};
} // namespace q8m_test
