#pragma once

// How the standalone application opens its audio and MIDI device dialog. The standalone
// program installs the opener when it starts; the plug-ins have none. Message thread.
namespace AudioDeviceDialog
{
using Opener = bool (*)();

void setOpener(Opener opener);
bool hasOpener();
// False when no opener is installed or it found no device holder to ask.
bool open();
} // namespace AudioDeviceDialog
