#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

class TestBank;

namespace q8m_test
{
// A temporary installation for processors under test: a data folder with "Sound/" (the
// scrambled sound list and its banks) and a separate HOME for the user folder. For its life the
// data folder variable and HOME point there; the old values come back at the end.
class TestDataFolder
{
public:
    struct Tone
    {
        std::string name;
        int id = 0;
        int program = 0;
        int bankMsb = 0;
        int bankLsb = 0;
    };

    TestDataFolder();
    ~TestDataFolder();

    TestDataFolder(const TestDataFolder&) = delete;
    TestDataFolder& operator=(const TestDataFolder&) = delete;

    const juce::File& getDataFolder() const { return m_data; }
    const juce::File& getHome() const { return m_home; }
    juce::File getSoundFolder() const { return m_data.getChildFile("Sound"); }
    juce::File getUserFolder() const { return m_home.getChildFile(".config/Corvane/Q8M Electric Piano"); }

    // A bank in the Sound folder; false when it could not be written.
    bool addBank(const std::string& fileName, const TestBank& bank);
    // An existing bank file made visible in the Sound folder under fileName (a link).
    bool linkBank(const std::string& fileName, const juce::File& source);

    // "sound_list.qvl" naming every bank added so far (in order) and these tones.
    bool writeSoundList(const std::vector<Tone>& tones);

    // The usual fixture: one bank "test.sf2" with a looped sine preset at program 0 (tone id 1,
    // "Test Keys") and another at program 1 (tone id 2, "Test Low"), standard instrument type.
    bool writeStandardInstallation();

    static constexpr const char* kStandardBankName = "test.sf2";

private:
    struct SavedVariable
    {
        std::string name;
        std::optional<std::string> value;
    };

    void setVariable(const char* name, const std::string& value);

    juce::File m_root;
    juce::File m_data;
    juce::File m_home;
    std::vector<std::string> m_banks;
    std::vector<SavedVariable> m_saved;
};
} // namespace q8m_test
