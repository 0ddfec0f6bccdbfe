/*
 * Records a bank in memory through chained setters and turns it into a file only on request.
 * toWriter replays the recorded samples and presets into a fresh Sf2Writer, write saves the
 * result, and load writes a temporary file, reads it back through the engine and deletes it. Zones
 * refer to samples by their position in the recorded list, so that order has to survive into the
 * writer. TestBankFile keeps its file on disk until it is destroyed, for tests that need a path.
 */
#include "support/TestBank.h"
#include "support/TempName.h"

#include <gtest/gtest.h>

namespace
{
// SoundFont 2 sample modes: 0 no loop, 1 loop continuously.
constexpr int kSampleModeOneShot = 0;
constexpr int kSampleModeLoop = 1;
} // namespace

TestBank::Zone& TestBank::Zone::keys(int low, int high)
{
    m_keyLow = low;
    m_keyHigh = high;
    return *this;
}

TestBank::Zone& TestBank::Zone::velocities(int low, int high)
{
    m_velocityLow = low;
    m_velocityHigh = high;
    return *this;
}

TestBank::Zone& TestBank::Zone::tag(int componentTag)
{
    m_tag = componentTag;
    return *this;
}

TestBank::Zone& TestBank::Zone::rootKey(int key)
{
    return generator(sf2::kOverridingRootKey, key);
}

TestBank::Zone& TestBank::Zone::oneShot()
{
    m_looping = false;
    return *this;
}

// Appends without looking for an earlier entry of the same operator, so setting one twice passes
// both to the writer in call order.
TestBank::Zone& TestBank::Zone::generator(std::uint16_t op, int amount)
{
    m_generators.emplace_back(op, amount);
    return *this;
}

TestBank::Preset& TestBank::Preset::pluginType(int type)
{
    m_pluginType = type;
    return *this;
}

TestBank::Preset& TestBank::Preset::pluginSubType(int subType)
{
    m_pluginSubType = subType;
    return *this;
}

TestBank::Preset& TestBank::Preset::setting(std::uint16_t op, int value)
{
    m_settings.emplace_back(op, value);
    return *this;
}

TestBank::Preset& TestBank::Preset::control(int index, int part)
{
    return setting(static_cast<std::uint16_t>(sf2::kControl + index), part);
}

TestBank::Zone& TestBank::Preset::addZone(int sample)
{
    // A deque does not move its elements when it grows at the end, so zones handed out earlier can
    // still be changed through their references.
    return m_zones.emplace_back(sample);
}

TestBank::TestBank(std::string name) : m_name(std::move(name))
{}

int TestBank::addSine(const std::string& name, int periodWords, int rootKey)
{
    // At the default 100 words per period this makes 48 * 100 = 4800 words, a tenth of a second at
    // kSampleRate.
    Sf2Writer::Sample sample = Sf2Writer::loopedSine(name, kSinePeriods, periodWords);
    sample.m_sampleRate = kSampleRate;
    sample.m_rootKey = static_cast<std::uint8_t>(rootKey);
    return addSample(sample);
}

int TestBank::addSample(const Sf2Writer::Sample& sample)
{
    m_samples.push_back(sample);
    return static_cast<int>(m_samples.size()) - 1;
}

TestBank::Preset& TestBank::addPreset(const std::string& name, int program, int bank)
{
    return m_presets.emplace_back(name, program, bank);
}

Sf2Writer TestBank::toWriter() const
{
    // Starts from an empty writer on each call, so a bank can be extended and written again
    // without doubled entries.
    Sf2Writer writer;
    writer.setName(m_name);
    for (const Sf2Writer::Sample& sample : m_samples)
        writer.addSample(sample);

    for (const Preset& preset : m_presets)
    {
        Sf2Writer::Instrument& instrument = writer.addInstrument(preset.m_name);
        for (const Zone& zone : preset.m_zones)
        {
            Sf2Writer::Zone& written = instrument.addZone();
            written.keyRange(zone.m_keyLow, zone.m_keyHigh).velocityRange(zone.m_velocityLow, zone.m_velocityHigh);
            written.component(zone.m_tag);
            written.generator(sf2::kSampleModes, zone.m_looping ? kSampleModeLoop : kSampleModeOneShot);
            for (const auto& [op, amount] : zone.m_generators)
                written.generator(op, amount);
            // SoundFont 2 readers ignore generators that follow the sample in a zone, so this has
            // to stay after the loop above.
            written.sample(zone.m_sample);
        }

        Sf2Writer::Preset& written = writer.addPreset(preset.m_name, preset.m_program, preset.m_bank);
        // Type 0 is a real type and has to be written; only the negative default means that none
        // was set.
        if (preset.m_pluginType >= 0)
            written.pluginType(preset.m_pluginType);
        if (preset.m_pluginSubType >= 0)
            written.pluginSubType(preset.m_pluginSubType);
        for (const auto& [op, value] : preset.m_settings)
            written.setting(op, value);
        written.addZone().instrument(instrument.m_index);
    }
    return writer;
}

bool TestBank::write(const juce::File& file) const
{
    return toWriter().write(file);
}

std::unique_ptr<cXfont> TestBank::load(int block) const
{
    const juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getNonexistentChildFile(uniqueTempName("q8m-test-bank"), ".sf2", false);
    if (!write(file))
    {
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
        return nullptr;
    }
    auto font = std::make_unique<cXfont>();
    font->m_block = block;
    const int result = font->load(file.getFullPathName().toStdString());
    // Deleted before the result is examined, so a refused bank leaves no file behind either.
    file.deleteFile();
    if (result != 0)
    {
        ADD_FAILURE() << "the engine refused the test bank " << m_name;
        return nullptr;
    }
    return font;
}

TestBankFile::TestBankFile(const TestBank& bank, const std::string& fileName)
    : m_folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile(uniqueTempName("q8m-banks"), "", false))
{
    m_folder.createDirectory();
    m_file = m_folder.getChildFile(fileName);
    m_path = m_file.getFullPathName().toStdString();
    // A non-fatal check, because the fatal gtest assertions return from the function and cannot be
    // used in a constructor. After a failed write the object still exists and the test goes on.
    EXPECT_TRUE(rewrite(bank)) << m_path;
}

TestBankFile::~TestBankFile()
{
    // Takes along whatever a test has written under a sibling path.
    m_folder.deleteRecursively();
}

std::string TestBankFile::sibling(const std::string& fileName) const
{
    return m_folder.getChildFile(fileName).getFullPathName().toStdString();
}

bool TestBankFile::rewrite(const TestBank& bank) const
{
    return bank.write(m_file);
}
