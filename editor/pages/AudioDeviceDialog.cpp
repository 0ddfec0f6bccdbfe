/*
 * Holds one function pointer for the whole program, null until setOpener is called; open() calls
 * it, or returns false when it is null.
 */
#include "AudioDeviceDialog.h"

namespace
{
AudioDeviceDialog::Opener& installedOpener()
{
    static AudioDeviceDialog::Opener opener = nullptr;
    return opener;
}
} // namespace

namespace AudioDeviceDialog
{
void setOpener(Opener opener)
{
    installedOpener() = opener;
}

bool hasOpener()
{
    return installedOpener() != nullptr;
}

bool open()
{
    const Opener opener = installedOpener();
    return opener != nullptr && opener();
}
} // namespace AudioDeviceDialog
