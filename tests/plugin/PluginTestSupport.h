#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace q8m_test
{
// Sets an environment variable (or removes it for nullopt) and restores the old value.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value);
    ~ScopedEnvironment();

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A fresh temporary folder as HOME, so the user folder ~/.config/Corvane/... is the test's own;
// also clears the data folder variable.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    const juce::File& getHome() const { return m_home; }
    juce::File getUserFolder() const;

private:
    juce::File m_home;
    ScopedEnvironment m_homeVariable;
    ScopedEnvironment m_dataVariable;
};

// A message manager whose calling thread (the test's) is the message thread.
class MessageThreadTest : public testing::Test
{
protected:
    // Dispatches every message queued so far. Posting stops working afterwards, so a test
    // calls this once, after everything it wants delivered has been queued.
    void runQueuedMessagesOnce();

private:
    juce::ScopedJuceInitialiser_GUI m_juce;
};

// LC_NUMERIC switched to a locale whose decimal separator is ',' for the scope, when one exists
// or can be built; restored to "C" afterwards.
class ScopedCommaLocale
{
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();

    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    juce::File m_folder;
    std::optional<ScopedEnvironment> m_locPath;
};
} // namespace q8m_test
