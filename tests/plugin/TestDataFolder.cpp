/*
 * Builds a throwaway installation on disk, points the environment at it, and undoes both at the
 * end. The constructor sets the variables, so it must run before the code under test looks them
 * up. Banks are added first, each leaving its file name in m_banks, and writeSoundList then turns
 * those names into the list.
 */
#include "TestDataFolder.h"

#include "plugin/cPluginPath.h"
#include "support/ContainerWriter.h"
#include "support/TempName.h"
#include "support/TestBank.h"

#include <cstdlib>
#include <unistd.h>

namespace q8m_test
{
namespace
{
juce::String attribute(const std::string& text)
{
    // The ampersand must be replaced first, or it would also hit the ampersands that the other
    // replacements bring in.
    return juce::String(text).replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;");
}
} // namespace

TestDataFolder::TestDataFolder()
    : m_root(juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getNonexistentChildFile(uniqueTempName("q8m_install"), "", false)),
      m_data(m_root.getChildFile("data")), m_home(m_root.getChildFile("home"))
{
    getSoundFolder().createDirectory();
    m_home.createDirectory();
    setVariable(cPluginPath::kDataFolderVariable, m_data.getFullPathName().toStdString());
    setVariable("HOME", m_home.getFullPathName().toStdString());
}

TestDataFolder::~TestDataFolder()
{
    // Newest first, so if a variable was set twice its oldest value is restored last and stays.
    // One that did not exist before is removed, not left empty.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
    {
        if (it->value)
            ::setenv(it->name.c_str(), it->value->c_str(), 1);
        else
            ::unsetenv(it->name.c_str());
    }
    // By default JUCE does not follow symbolic links here, so a linked bank loses its link while
    // the source file stays.
    m_root.deleteRecursively();
}

void TestDataFolder::setVariable(const char* name, const std::string& value)
{
    const char* old = std::getenv(name);
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    m_saved.push_back({ name, old != nullptr ? std::optional<std::string>(old) : std::nullopt });
    ::setenv(name, value.c_str(), 1);
}

bool TestDataFolder::addBank(const std::string& fileName, const TestBank& bank)
{
    m_banks.push_back(fileName);
    return bank.write(getSoundFolder().getChildFile(fileName));
}

bool TestDataFolder::linkBank(const std::string& fileName, const juce::File& source)
{
    m_banks.push_back(fileName);
    const juce::File link = getSoundFolder().getChildFile(fileName);
    return ::symlink(source.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

bool TestDataFolder::writeSoundList(const std::vector<Tone>& tones)
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<soundinfo version=\"1.0\" plugin=\"Q8M Electric Piano\">\n  <soundfontlist>\n";
    for (const std::string& bank : m_banks)
        xml << "    <soundfont filename=\"" << attribute(bank) << "\" block=\"0\"/>\n";
    xml << "  </soundfontlist>\n  <tonelist>\n";
    // Each tone names the first bank added, so the order of addBank and linkBank calls matters.
    for (const Tone& tone : tones)
        xml << "    <tone name=\"" << attribute(tone.name) << "\" id=\"" << tone.id << "\" cc00=\"" << tone.bankMsb
            << "\" cc32=\"" << tone.bankLsb << "\" pc=\"" << tone.program << "\" icon=\"0\" soundfont=\""
            << attribute(m_banks.empty() ? std::string() : m_banks.front()) << "\" group=\"Test\"/>\n";
    xml << "  </tonelist>\n</soundinfo>\n";
    return ContainerWriter::write(getSoundFolder().getChildFile("sound_list.qvl"),
                                  ContainerWriter::bytesOf(xml.toStdString()));
}

bool TestDataFolder::writeStandardInstallation()
{
    TestBank bank("Processor Test Bank");
    const int tone = bank.addSine("Tone", 100);
    bank.addPreset("Test Keys", 0).pluginType(0).addZone(tone);
    bank.addPreset("Test Low", 1).pluginType(0).addZone(tone).rootKey(72);
    // The bank comes first because the list takes its name from m_banks; if the bank cannot be
    // written, the list is not written either.
    return addBank(kStandardBankName, bank) &&
           writeSoundList({ { "Test Keys", 1, 0, 0, 0 }, { "Test Low", 2, 1, 0, 0 } });
}
} // namespace q8m_test
