/*
 * Works out where the plug-in's files live. getPath maps a kind to a folder: data kinds go through
 * getDataPath, which prefers a configured location and falls back to the common application-data
 * folder, while user kinds are built below the per-user folder and created on the way out. A
 * folder that cannot be created is still returned, so callers notice the failure only when they
 * use it.
 */
#include "cPluginPath.h"

#include "cLog.h"

namespace
{
constexpr const char* kCompanyFolder = "Corvane";
constexpr const char* kProductFolder = "Q8M Electric Piano";

// The installation's data folder setting: the registry value on Windows, else the variable.
juce::String readDataFolderSetting()
{
#if JUCE_WINDOWS
    // With no such value the empty default comes back, and getDataPath takes its fallback.
    return juce::WindowsRegistry::getValue("HKEY_LOCAL_MACHINE\\Software\\Corvane\\Q8M Electric Piano\\Paths\\DATA",
                                           {});
#else
    return juce::SystemStats::getEnvironmentVariable(cPluginPath::kDataFolderVariable, {});
#endif
}

juce::File productFolder(juce::File::SpecialLocationType location)
{
    return juce::File::getSpecialLocation(location).getChildFile(kCompanyFolder).getChildFile(kProductFolder);
}
} // namespace

juce::File cPluginPath::getDataPath() const
{
    const juce::String setting = readDataFolderSetting();
    // A relative path would depend on the host's working folder.
    if (setting.isNotEmpty() && juce::File::isAbsolutePath(setting) && juce::File(setting).exists())
        return juce::File(setting);
    return productFolder(juce::File::commonApplicationDataDirectory);
}

juce::File cPluginPath::getPath(int kind) const
{
    const juce::File userFolder = productFolder(juce::File::userApplicationDataDirectory);
    juce::File folder;
    // The data kinds return inside the switch, so only user folders reach createUserPath below.
    switch (kind)
    {
    case kSound:
        return getDataPath().getChildFile("Sound");
    case kFactoryPreset:
        return getDataPath().getChildFile("Preset");
    case kTemperament:
        folder = userFolder.getChildFile("Temperament");
        break;
    case kVelocityCurve:
        folder = userFolder.getChildFile("Velocity Curve");
        break;
    case kUserPreset:
        folder = userFolder.getChildFile("Preset");
        break;
    case kSetting:
        folder = userFolder.getChildFile("Setting");
        break;
    default:
        return getDataPath();
    }
    createUserPath(folder);
    return folder;
}

void cPluginPath::createUserPath(const juce::File& folder) const
{
    // A plain file of that name also counts as existing, and then nothing is created or logged.
    if (folder.exists())
        return;
    if (folder.createDirectory().failed())
        cLog::getInstance()->print(cLog::kError, "Error cresating user path %s", folder.getFullPathName().toRawUTF8());
}
