/*
 * Builds the service configuration by walking kEntries, whose member pointers say which field each
 * value fills. The file is parsed once per call and serves all entries; without a usable file only
 * the environment variables count.
 */
#include "InstallationServiceSettings.h"

#include "cLog.h"
#include "cPluginPath.h"
#include "cXmlReader.h"

#include <memory>

namespace
{
constexpr const char* kValueAttribute = "value";

// The file's root element; null for a missing file, and for one that is no services file (logged,
// without its content).
std::unique_ptr<juce::XmlElement> readServicesFile()
{
    const juce::File file = InstallationServiceSettings::getServicesFile();
    if (!file.existsAsFile())
        return nullptr;
    std::unique_ptr<juce::XmlElement> root = cXmlReader::parseFile(file);
    if (root == nullptr || !root->hasTagName(InstallationServiceSettings::kRootTag))
    {
        cLog::getInstance()->print(cLog::kInfo, "Service settings: %s is not a services file, not used",
                                   file.getFullPathName().toRawUTF8());
        return nullptr;
    }
    return root;
}

// Trimming comes before the test, so a variable holding only spaces counts as unset and the file
// is asked. With no file the empty variable itself is returned, and a missing element or attribute
// also gives an empty string.
juce::String valueOf(const InstallationServiceSettings::Entry& entry, const juce::XmlElement* file)
{
    const juce::String variable = juce::SystemStats::getEnvironmentVariable(entry.variable, {}).trim();
    if (variable.isNotEmpty() || file == nullptr)
        return variable;
    if (const juce::XmlElement* element = file->getChildByName(entry.tag))
        return element->getStringAttribute(kValueAttribute).trim();
    return {};
}
} // namespace

juce::File InstallationServiceSettings::getServicesFile()
{
    return cPluginPath().getPath(cPluginPath::kSetting).getChildFile(kFileName);
}

ServiceConfiguration InstallationServiceSettings::getServiceConfiguration() const
{
    // Owns the parsed tree that valueOf reads through a raw pointer, so it must outlive the loop.
    const std::unique_ptr<juce::XmlElement> file = readServicesFile();
    ServiceConfiguration configuration;
    for (const Entry& entry : kEntries)
        configuration.*(entry.field) = valueOf(entry, file.get());
    return configuration;
}
