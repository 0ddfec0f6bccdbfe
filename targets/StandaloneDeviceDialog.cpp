#include "AudioDeviceDialog.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// The standalone program's part of the settings page: its audio and MIDI device dialog, the
// one of the framework's window that holds the processor.
namespace
{
bool openDeviceDialog()
{
    juce::StandalonePluginHolder* holder = juce::StandalonePluginHolder::getInstance();
    if (holder == nullptr)
        return false;
    holder->showAudioSettingsDialog();
    return true;
}

// Installed before the application starts, so that every editor finds it.
struct OpenerInstaller
{
    OpenerInstaller() { AudioDeviceDialog::setOpener(&openDeviceDialog); }
};
const OpenerInstaller installer;
} // namespace
