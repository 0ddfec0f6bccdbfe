#pragma once

#include <juce_core/juce_core.h>

// Where each kind of file lives: installed data in the machine-wide data folder, the user's own
// files in the per-user folder. Nothing is cached; every call looks again.
class cPluginPath
{
public:
    enum Kind
    {
        kSound = 0,         // data folder / "Sound"
        kFactoryPreset = 1, // data folder / "Preset"
        kTemperament = 2,   // user folder / "Temperament"
        kVelocityCurve = 3, // user folder / "Velocity Curve"
        kUserPreset = 4,    // user folder / "Preset"
        kSetting = 5        // user folder / "Setting"
        // any other kind: the data folder itself
    };

    // Stands in for the installation's registry value outside Windows: an absolute path.
    static constexpr const char* kDataFolderVariable = "Q8M_ELECTRIC_PIANO_DATA";

    virtual ~cPluginPath() = default;

    // The registry value "DATA" (Windows) or the variable above, when it names an existing
    // entry; otherwise the common application-data folder / "Corvane" / "Q8M Electric Piano".
    juce::File getDataPath() const;

    // The folder of a kind; user folders are created when missing, data folders never.
    juce::File getPath(int kind) const;

    // Creates a missing folder with its parents; a failure is logged.
    void createUserPath(const juce::File& folder) const;
};
