#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The user's preferences outside the plug-in state, kept in "settings.xml" in the Setting folder:
// the standalone application's MIDI receive channel and the update check.
class cSettings
{
public:
    // Receive channel 1..16, or this for any channel.
    static constexpr int kAnyChannel = 17;

    cSettings() = default;
    cSettings(const cSettings& other);
    cSettings& operator=(const cSettings& other);
    virtual ~cSettings() = default;

    void setDefaults();

    // 0 read, -1 no readable XML file, -2 wrong root element. The defaults stand for what the
    // file does not give.
    int load();
    // 0 written, -1 not; leaves the changed flag as it is.
    int save() const;

    // 1 inside a plug-in host (the channel stays "Any"), 0 in the standalone application.
    void setPluginMode(int mode) { m_pluginMode = mode; }
    int getPluginMode() const { return m_pluginMode; }

    // Not range-checked; ignored in plug-in mode. Set on the message thread, read by the audio
    // thread at every block.
    void setMidiChannel(int channel);
    int getMidiChannel() const { return m_midiChannel.load(std::memory_order_relaxed); }

    void setUpdateCheck(bool on);
    bool getUpdateCheck() const { return m_updateCheck; }

    // A setter changed a value since construction.
    bool hasChanged() const { return m_changed; }

    // "Any" for 17, otherwise the number.
    static juce::String getChannelName(int channel);

    // "settings.xml" in the user Setting folder.
    static juce::File getSettingsFile();

private:
    int m_pluginMode = 1;
    std::atomic<int> m_midiChannel { kAnyChannel };
    // The channel the file names, kept in plug-in mode so that saving there leaves the
    // standalone application's channel in the file.
    int m_fileChannel = kAnyChannel;
    bool m_updateCheck = true;
    bool m_changed = false;
};
