/*
 * Loads and saves the user's preferences as a small XML file and keeps the working copy in memory.
 * The plug-in mode steers both directions: it decides whether load applies the channel from the
 * file and which channel save writes back. Set the mode before calling load, since load tests it
 * while reading. The setters raise a changed flag that neither load nor save touches.
 */
#include "cSettings.h"

#include "cPluginPath.h"
#include "cXmlReader.h"

namespace
{
constexpr const char* kRootTag = "settings";
constexpr const char* kVersion = "1.0";
constexpr const char* kChannelTag = "channel";
constexpr const char* kUpdateCheckTag = "updatecheck";
constexpr const char* kValueAttribute = "value";
} // namespace

void cSettings::setDefaults()
{
    m_midiChannel = kAnyChannel;
    m_updateCheck = true;
}

juce::File cSettings::getSettingsFile()
{
    return cPluginPath().getPath(cPluginPath::kSetting).getChildFile("settings.xml");
}

int cSettings::load()
{
    setDefaults();
    // Reset as well, so a failed or partial load leaves no channel from an earlier one.
    m_fileChannel = kAnyChannel;

    const std::unique_ptr<juce::XmlElement> root = cXmlReader::parseFile(getSettingsFile());
    if (root == nullptr)
        return -1;
    if (!root->hasTagName(kRootTag))
        return -2;

    if (const juce::XmlElement* updateCheck = root->getChildByName(kUpdateCheckTag))
        m_updateCheck = updateCheck->getBoolAttribute(kValueAttribute, true);

    if (const juce::XmlElement* channel = root->getChildByName(kChannelTag))
    {
        // A missing attribute reads as 0, which the range test rejects like any other bad number,
        // leaving the channel at Any.
        const int value = channel->getIntAttribute(kValueAttribute, 0);
        if (value >= 1 && value <= kAnyChannel)
            m_fileChannel = value;
        if (value >= 1 && value <= kAnyChannel && m_pluginMode == 0)
            m_midiChannel = value;
    }
    return 0;
}

int cSettings::save() const
{
    juce::XmlElement root(kRootTag);
    root.setAttribute("version", kVersion);
    // In plug-in mode with 5 in the file, the active channel is 17 but 5 is written back.
    const int channel = m_pluginMode == 0 ? getMidiChannel() : m_fileChannel;
    root.createNewChildElement(kChannelTag)->setAttribute(kValueAttribute, channel);
    root.createNewChildElement(kUpdateCheckTag)->setAttribute(kValueAttribute, m_updateCheck ? 1 : 0);
    return root.writeTo(getSettingsFile()) ? 0 : -1;
}

// Written out because std::atomic cannot be copied; a new member must be added here and in the
// assignment below.
cSettings::cSettings(const cSettings& other)
    : m_pluginMode(other.m_pluginMode), m_midiChannel(other.getMidiChannel()), m_fileChannel(other.m_fileChannel),
      m_updateCheck(other.m_updateCheck), m_changed(other.m_changed)
{}

cSettings& cSettings::operator=(const cSettings& other)
{
    m_pluginMode = other.m_pluginMode;
    m_midiChannel = other.getMidiChannel();
    m_fileChannel = other.m_fileChannel;
    m_updateCheck = other.m_updateCheck;
    m_changed = other.m_changed;
    return *this;
}

void cSettings::setMidiChannel(int channel)
{
    if (channel == getMidiChannel() || m_pluginMode != 0)
        return;
    m_midiChannel = channel;
    m_changed = true;
}

void cSettings::setUpdateCheck(bool on)
{
    if (on == m_updateCheck)
        return;
    m_updateCheck = on;
    m_changed = true;
}

juce::String cSettings::getChannelName(int channel)
{
    return channel == kAnyChannel ? juce::String("Any") : juce::String(channel);
}
