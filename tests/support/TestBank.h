#pragma once

#include "cXfont.h"
#include "support/Sf2Writer.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A small sound bank for engine tests: presets with an instrument type, each over an
// instrument of its own whose zones carry a component tag, key and velocity ranges and a tiny
// sine sample. It is written as a SoundFont 2 file and read back with cXfont::load, so a test
// plays exactly what the engine reads from disk.
//
//     TestBank bank;
//     const int tone = bank.addSine("Tone", 100);             // 480 Hz at key 60
//     bank.addPreset("Keys", 0).pluginType(0).addZone(tone).keys(0, 63);
//     std::unique_ptr<cXfont> font = bank.load();
class TestBank
{
public:
    // The rate written into every sample header, the engine's default rate.
    static constexpr int kSampleRate = 48000;
    static constexpr int kRootKey = 60;
    // Periods of a sine sample; the loop is the last one.
    static constexpr int kSinePeriods = 48;

    // One instrument zone. Setters chain; generators are written in the order SoundFont 2
    // asks for (key range, velocity range, the others, the sample last).
    class Zone
    {
    public:
        explicit Zone(int sample) : m_sample(sample) {}

        Zone& keys(int low, int high);
        Zone& velocities(int low, int high);
        Zone& tag(int componentTag);
        // Plays at the sample's pitch on this key (overriding root key).
        Zone& rootKey(int key);
        // Plays the sample once instead of looping it.
        Zone& oneShot();
        // Any further generator (Sf2Writer's operator numbers).
        Zone& generator(std::uint16_t op, int amount);

    private:
        friend class TestBank;

        int m_sample;
        int m_keyLow = 0;
        int m_keyHigh = 127;
        int m_velocityLow = 0;
        int m_velocityHigh = 127;
        int m_tag = 0;
        bool m_looping = true;
        std::vector<std::pair<std::uint16_t, int>> m_generators;
    };

    class Preset
    {
    public:
        Preset(std::string name, int program, int bank) : m_name(std::move(name)), m_program(program), m_bank(bank) {}

        Preset& pluginType(int type);
        Preset& pluginSubType(int subType);
        // A preset effect or control operator of the global zone (Sf2Writer::kEffectCommonA ...).
        Preset& setting(std::uint16_t op, int value);
        // Control assignment index 0-5 to a sound part.
        Preset& control(int index, int part);
        // References stay valid while the bank lives.
        Zone& addZone(int sample);

    private:
        friend class TestBank;

        std::string m_name;
        int m_program;
        int m_bank;
        int m_pluginType = -1; // none: the global zone holds no type
        int m_pluginSubType = -1;
        std::vector<std::pair<std::uint16_t, int>> m_settings;
        std::deque<Zone> m_zones;
    };

    explicit TestBank(std::string name = "Test Bank");

    // A sine of periodWords words per period at kSampleRate (480 Hz for 100), kSinePeriods long,
    // recorded at rootKey; its index.
    int addSine(const std::string& name, int periodWords = 100, int rootKey = kRootKey);
    // Any sample the writer can hold; its index.
    int addSample(const Sf2Writer::Sample& sample);
    // Presets with the instrument of the same name; bank is the bank MSB.
    Preset& addPreset(const std::string& name, int program, int bank = 0);

    // The frequency at which a sine of addSine sounds on its root key.
    static double sineHz(int periodWords) { return static_cast<double>(kSampleRate) / periodWords; }

    Sf2Writer toWriter() const;
    bool write(const juce::File& file) const;
    // Written to a temporary file, loaded at block and the file removed; null (and a test
    // failure) when the engine refuses the bank.
    std::unique_ptr<cXfont> load(int block = 0) const;

private:
    std::string m_name;
    std::vector<Sf2Writer::Sample> m_samples;
    std::deque<Preset> m_presets;
};

// A bank file in a temporary folder for the life of the object, for tests that load by path.
class TestBankFile
{
public:
    explicit TestBankFile(const TestBank& bank, const std::string& fileName = "bank.sf2");
    ~TestBankFile();

    TestBankFile(const TestBankFile&) = delete;
    TestBankFile& operator=(const TestBankFile&) = delete;

    const std::string& path() const { return m_path; }
    // Another file in the same folder, not written.
    std::string sibling(const std::string& fileName) const;
    // Rewrites the file with another bank.
    bool rewrite(const TestBank& bank) const;

private:
    juce::File m_folder;
    juce::File m_file;
    std::string m_path;
};
