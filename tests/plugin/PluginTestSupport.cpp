/*
 * Changes process-wide settings for a test and puts them back: environment variables, the home
 * folder, the numeric locale and the message loop. Each scope object saves or builds what it needs
 * in its constructor and undoes it in its destructor, so nested scopes have to end in reverse
 * order. The home and locale scopes use ScopedEnvironment for their variables and a fresh
 * temporary folder for their files.
 */
#include "PluginTestSupport.h"
#include "support/TempName.h"

#include "plugin/cPluginPath.h"

#include <clocale>
#include <cstdlib>

namespace q8m_test
{
namespace
{
std::optional<std::string> readVariable(const char* name)
{
    // The text is copied because a later setenv may invalidate the pointer. An unset variable
    // gives nullopt, which keeps it apart from one set to an empty string.
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

void writeVariable(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

juce::File makeTemporaryFolder(const char* prefix)
{
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile(uniqueTempName(prefix), "", false);
    folder.createDirectory();
    return folder;
}

bool decimalSeparatorIsComma()
{
    const std::lconv* conventions = std::localeconv();
    return conventions != nullptr && conventions->decimal_point != nullptr && conventions->decimal_point[0] == ',';
}
} // namespace

// The old value is read in the initialiser list, before the body overwrites it.
ScopedEnvironment::ScopedEnvironment(const char* name, std::optional<std::string> value)
    : m_name(name), m_old(readVariable(name))
{
    writeVariable(m_name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    writeVariable(m_name, m_old);
}

TemporaryHome::TemporaryHome()
    : m_home(makeTemporaryFolder("q8m_home")), m_homeVariable("HOME", m_home.getFullPathName().toStdString()),
      m_dataVariable(cPluginPath::kDataFolderVariable, std::nullopt)
{}

// The folder goes first; the two variables are members and get their old values back after this
// body.
TemporaryHome::~TemporaryHome()
{
    m_home.deleteRecursively();
}

juce::File TemporaryHome::getUserFolder() const
{
    return m_home.getChildFile(".config/Corvane/Q8M Electric Piano");
}

void MessageThreadTest::runQueuedMessagesOnce()
{
    auto* manager = juce::MessageManager::getInstance();
    // The stop request is queued behind the messages already waiting, so they are dispatched
    // before the loop ends.
    juce::MessageManager::callAsync([manager] { manager->stopDispatchLoop(); });
    manager->runDispatchLoop();
}

ScopedCommaLocale::ScopedCommaLocale()
{
    // A locale that exists but uses another separator does not count, and the search goes on.
    // Success here leaves m_folder empty, so the destructor has nothing to delete.
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8" })
        if (std::setlocale(LC_NUMERIC, name) != nullptr && decimalSeparatorIsComma())
        {
            m_active = true;
            return;
        }

    // None installed: build a numeric-only locale with ',' as the separator.
    m_folder = makeTemporaryFolder("q8m_locale");
    const juce::File source = m_folder.getChildFile("comma.src");
    source.replaceWithText("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                           "grouping 3;3\nEND LC_NUMERIC\n");
    const juce::String command = "localedef -c -i '" + source.getFullPathName() + "' -f ANSI_X3.4-1968 '" +
                                 m_folder.getChildFile("comma").getFullPathName() + "' >/dev/null 2>&1";
    const int status = std::system(command.toRawUTF8());
    static_cast<void>(status); // a failed build shows in setlocale below
    // Has to be set before setlocale, which looks for the locale just built in this folder.
    m_locPath.emplace("LOCPATH", m_folder.getFullPathName().toStdString());
    m_active = std::setlocale(LC_NUMERIC, "comma") != nullptr && decimalSeparatorIsComma();
}

ScopedCommaLocale::~ScopedCommaLocale()
{
    // Leaves the built locale before LOCPATH changes back and its folder is deleted.
    std::setlocale(LC_NUMERIC, "C");
    m_locPath.reset();
    if (m_folder != juce::File())
        m_folder.deleteRecursively();
}
} // namespace q8m_test
