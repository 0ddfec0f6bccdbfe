#pragma once

#include "SoundFontWriter.h"

#include "cSfontFile.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

// One preset to copy out of a source bank, and what it becomes in the new bank.
struct PresetCopy
{
    // The longest name a 20-byte SoundFont name field holds with its terminator.
    static constexpr std::size_t kMaxNameLength = 19;

    int m_sourceBank = 0;
    int m_sourceProgram = 0;

    std::string m_name; // cut to kMaxNameLength characters
    int m_bank = 0;
    int m_program = 0;
    int m_pluginType = 0; // instrument type and sub-type, on the preset's global zone
    int m_pluginSubType = 0;
    int m_componentTag = 0; // written on every instrument zone when not 0 (the model's main-tone tag)
    // Further tags: every zone is copied once more per tag, so one source sound plays as
    // several components of the model (such as a solo's staccato and legato notes).
    std::vector<int> m_layerTags;
    // Effect and control operators (300..915) for the global zone, in this order.
    std::vector<SoundFontWriter::Generator> m_settings;
};

// Copies chosen presets of a SoundFont 2 bank, with the instruments, zones and sample words
// they use, into a new bank. The source is read once with the engine's own reader, so a bank
// the engine refuses is refused here too; its records are taken as the reader left them
// (bad sample headers zeroed, bad loops repaired).
class BankExtractor
{
public:
    BankExtractor();
    ~BankExtractor();

    BankExtractor(const BankExtractor&) = delete;
    BankExtractor& operator=(const BankExtractor&) = delete;

    // Reads the bank (plain, or a .qvs container); false with a message.
    bool open(const juce::File& source, std::string& error);

    const juce::File& getSource() const { return m_source; }
    // An INFO text of the source, such as the bank name or the copyright.
    std::string getText(cSfontFile::Text text) const;
    bool hasPreset(int bank, int program) const;

    // Adds the presets to target in the given order; each source instrument (per component tag)
    // and each source sample is copied once however many presets use it. False with a message
    // when a preset is not in the source; target may then hold part of the copy.
    bool copy(const std::vector<PresetCopy>& presets, SoundFontWriter& target, std::string& error) const;

private:
    class Copier;

    juce::File m_source;
    std::unique_ptr<cSfontFile> m_reader;
};
