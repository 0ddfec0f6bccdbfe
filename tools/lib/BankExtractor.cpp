#include "BankExtractor.h"

#include "cFile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace
{
// Operators from here on are the program's effect and control operators of a preset's
// global zone; the generators below it are the SoundFont and the program's own ones.
constexpr int kFirstSettingOperator = cSfontFile::kOperatorCount;

// SoundFont sample types of the two halves of a stereo pair and of a linked chain.
constexpr std::uint16_t kMonoSample = 1;
constexpr std::uint16_t kRightSample = 2;
constexpr std::uint16_t kLeftSample = 4;
constexpr std::uint16_t kLinkedSample = 8;

struct Range
{
    std::size_t m_first;
    std::size_t m_end;
};

// Records first .. next - 1 of an array of count records; empty when the indices run backwards
// (the reader keeps non-monotonic records) and cut at the array's end.
Range rangeOf(std::size_t first, std::size_t next, std::size_t count)
{
    const std::size_t end = std::min(next, count);
    return { std::min(first, end), end };
}

// The bags of record index of a header array whose last record is the terminal one.
template <typename Header>
Range bagsOf(const std::vector<Header>& headers, std::size_t index, std::size_t bagCount)
{
    if (index + 1 >= headers.size() || bagCount == 0)
        return { 0, 0 };
    // The last bag is the terminal one: a bag's records end where the next bag's begin.
    return rangeOf(headers[index].m_bagIndex, headers[index + 1].m_bagIndex, bagCount - 1);
}

Range generatorsOf(const std::vector<cSfontBag>& bags, std::size_t bag, std::size_t count)
{
    return rangeOf(bags[bag].m_generatorIndex, bags[bag + 1].m_generatorIndex, count);
}

Range modulatorsOf(const std::vector<cSfontBag>& bags, std::size_t bag, std::size_t count)
{
    return rangeOf(bags[bag].m_modulatorIndex, bags[bag + 1].m_modulatorIndex, count);
}

std::string nameOf(const char (&name)[20])
{
    return std::string(name, strnlen(name, sizeof(name)));
}

void copyModulators(const std::vector<cSfontModulator>& records, Range range, SoundFontWriter::Zone& zone)
{
    for (std::size_t i = range.m_first; i < range.m_end; ++i)
    {
        const cSfontModulator& record = records[i];
        zone.m_modulators.push_back(SoundFontWriter::Modulator { record.m_source, record.m_destination, record.m_amount,
                                                                 record.m_amountSource, record.m_transform });
    }
}

// The position of the first generator with the operator in the range, or m_end.
std::size_t findOperator(const std::vector<cSfontGenerator>& generators, Range range, std::uint16_t op)
{
    for (std::size_t i = range.m_first; i < range.m_end; ++i)
        if (generators[i].m_operator == op)
            return i;
    return range.m_end;
}
} // namespace

// One copy into one target bank: remembers which source instruments and samples it has
// already added.
class BankExtractor::Copier
{
public:
    Copier(const cSfontFile& reader, SoundFontWriter& target) : m_reader(reader), m_target(target) {}

    bool copyPreset(const PresetCopy& copy, std::string& error);
    // Points every copied stereo half at its copied partner; a half whose partner was not
    // copied becomes a mono sample.
    void linkSamples();

private:
    // The target instrument for a source instrument and tag, -1 for a bad index.
    int instrumentFor(std::size_t source, int tag);
    // The target sample for a source sample header, -1 for a bad index.
    int sampleFor(std::size_t source);
    std::size_t findPreset(int bank, int program) const;
    // Copies one preset bag with its instrument for the tag; the global zone only when asked.
    void copyPresetZone(std::size_t bag, bool first, int tag, bool withGlobal, SoundFontWriter::Preset& preset);

    const cSfontFile& m_reader;
    SoundFontWriter& m_target;
    std::map<std::pair<std::size_t, int>, int> m_instruments;
    std::map<std::size_t, int> m_samples;
};

bool BankExtractor::Copier::copyPreset(const PresetCopy& copy, std::string& error)
{
    const std::size_t source = findPreset(copy.m_sourceBank, copy.m_sourceProgram);
    if (source == m_reader.m_presetHeaders.size())
    {
        error = "no preset " + std::to_string(copy.m_sourceBank) + ":" + std::to_string(copy.m_sourceProgram) + " in " +
                m_reader.m_path;
        return false;
    }

    const cSfontPresetHeader& header = m_reader.m_presetHeaders[source];
    SoundFontWriter::Preset& preset =
        m_target.addPreset(copy.m_name.substr(0, PresetCopy::kMaxNameLength), copy.m_program, copy.m_bank);
    preset.m_library = header.m_library;
    preset.m_genre = header.m_genre;
    preset.m_morphology = header.m_morphology;

    std::vector<int> tags { copy.m_componentTag };
    tags.insert(tags.end(), copy.m_layerTags.begin(), copy.m_layerTags.end());
    const auto& bags = m_reader.m_presetBags;
    const Range bagRange = bagsOf(m_reader.m_presetHeaders, source, bags.size());
    for (int tag : tags)
        for (std::size_t bag = bagRange.m_first; bag < bagRange.m_end; ++bag)
            copyPresetZone(bag, bag == bagRange.m_first, tag, tag == tags.front(), preset);

    preset.pluginType(copy.m_pluginType);
    if (copy.m_pluginSubType != 0)
        preset.pluginSubType(copy.m_pluginSubType);
    for (const SoundFontWriter::Generator& setting : copy.m_settings)
        preset.setting(setting.m_operator, static_cast<std::int16_t>(setting.m_amount));
    return true;
}

void BankExtractor::Copier::copyPresetZone(std::size_t bag, bool first, int tag, bool withGlobal,
                                           SoundFontWriter::Preset& preset)
{
    const auto& bags = m_reader.m_presetBags;
    const auto& generators = m_reader.m_presetGenerators;
    const Range range = generatorsOf(bags, bag, generators.size());
    const std::size_t instrumentAt = findOperator(generators, range, sf2::kInstrument);
    const bool global = instrumentAt == range.m_end;
    // Only the first bag may be the global zone; later bags without an instrument are void.
    if (global && (!first || !withGlobal))
        return;

    int instrument = -1;
    if (!global)
    {
        instrument = instrumentFor(generators[instrumentAt].m_amount, tag);
        if (instrument < 0)
            return;
    }

    SoundFontWriter::Zone& zone = global ? preset.globalZone() : preset.addZone();
    for (std::size_t i = range.m_first; i < instrumentAt; ++i)
    {
        const cSfontGenerator& generator = generators[i];
        // The copy's own instrument type and settings replace the source's.
        const bool replaced =
            global && (generator.m_operator == sf2::kPluginType || generator.m_operator == sf2::kPluginSubType);
        if (generator.m_operator < kFirstSettingOperator && !replaced)
            zone.generator(generator.m_operator, generator.m_amount);
    }
    copyModulators(m_reader.m_presetModulators, modulatorsOf(bags, bag, m_reader.m_presetModulators.size()), zone);
    if (!global)
        zone.instrument(instrument);
}

std::size_t BankExtractor::Copier::findPreset(int bank, int program) const
{
    const auto& headers = m_reader.m_presetHeaders;
    // The last header is the terminal one.
    for (std::size_t i = 0; i + 1 < headers.size(); ++i)
        if (headers[i].m_bank == bank && headers[i].m_preset == program)
            return i;
    return headers.size();
}

int BankExtractor::Copier::instrumentFor(std::size_t source, int tag)
{
    const auto& headers = m_reader.m_instrumentHeaders;
    if (source + 1 >= headers.size())
        return -1;
    const auto known = m_instruments.find({ source, tag });
    if (known != m_instruments.end())
        return known->second;

    SoundFontWriter::Instrument& instrument = m_target.addInstrument(nameOf(headers[source].m_name));
    m_instruments[{ source, tag }] = instrument.m_index;

    const auto& bags = m_reader.m_instrumentBags;
    const auto& generators = m_reader.m_instrumentGenerators;
    const Range bagRange = bagsOf(headers, source, bags.size());
    for (std::size_t bag = bagRange.m_first; bag < bagRange.m_end; ++bag)
    {
        const Range range = generatorsOf(bags, bag, generators.size());
        const std::size_t sampleAt = findOperator(generators, range, sf2::kSampleId);
        const bool global = sampleAt == range.m_end;
        if (global && bag != bagRange.m_first)
            continue;

        int sample = -1;
        if (!global)
        {
            sample = sampleFor(generators[sampleAt].m_amount);
            if (sample < 0)
                continue;
        }

        SoundFontWriter::Zone& zone = global ? instrument.globalZone() : instrument.addZone();
        for (std::size_t i = range.m_first; i < sampleAt; ++i)
        {
            const cSfontGenerator& generator = generators[i];
            const bool replaced = tag != 0 && generator.m_operator == sf2::kComponentType;
            if (generator.m_operator < kFirstSettingOperator && !replaced)
                zone.generator(generator.m_operator, generator.m_amount);
        }
        copyModulators(m_reader.m_instrumentModulators, modulatorsOf(bags, bag, m_reader.m_instrumentModulators.size()),
                       zone);
        if (!global)
        {
            if (tag != 0)
                zone.component(tag);
            zone.sample(sample);
        }
    }
    return instrument.m_index;
}

int BankExtractor::Copier::sampleFor(std::size_t source)
{
    const auto& headers = m_reader.m_sampleHeaders;
    if (source >= headers.size())
        return -1;
    const auto known = m_samples.find(source);
    if (known != m_samples.end())
        return known->second;

    const cSfontSampleHeader& header = headers[source];
    SoundFontWriter::Sample sample;
    sample.m_name = nameOf(header.m_name);
    sample.m_sampleRate = header.m_sampleRate;
    sample.m_rootKey = header.m_rootKey;
    sample.m_pitchCorrection = header.m_pitchCorrection;
    sample.m_sampleLink = 0; // set by linkSamples
    sample.m_sampleType = header.m_sampleType;

    // The reader has zeroed headers outside the sample words; these stay empty.
    const std::uint32_t start = header.m_start;
    const std::uint32_t end = header.m_end;
    if (start <= end && end <= m_reader.m_sampleCount && m_reader.m_samples != nullptr)
    {
        sample.m_words.assign(m_reader.m_samples.get() + start, m_reader.m_samples.get() + end);
        if (m_reader.m_samples24 != nullptr && end <= m_reader.m_sample24Count)
            sample.m_low.assign(m_reader.m_samples24.get() + start, m_reader.m_samples24.get() + end);
        const bool loopInside =
            start <= header.m_startLoop && header.m_startLoop <= header.m_endLoop && header.m_endLoop <= end;
        sample.m_loopStart = loopInside ? header.m_startLoop - start : 0;
        sample.m_loopEnd = loopInside ? header.m_endLoop - start : end - start;
    }

    const int index = m_target.addSample(std::move(sample));
    m_samples[source] = index;
    return index;
}

void BankExtractor::Copier::linkSamples()
{
    for (const auto& [source, target] : m_samples)
    {
        const cSfontSampleHeader& header = m_reader.m_sampleHeaders[source];
        const auto partner = m_samples.find(header.m_sampleLink);
        SoundFontWriter::Sample& sample = m_target.sample(target);
        const std::uint16_t kind = header.m_sampleType;
        if (kind != kRightSample && kind != kLeftSample && kind != kLinkedSample)
            continue;
        if (partner != m_samples.end())
        {
            sample.m_sampleLink = static_cast<std::uint16_t>(partner->second);
        }
        else
        {
            sample.m_sampleLink = 0;
            sample.m_sampleType = kMonoSample;
        }
    }
}

BankExtractor::BankExtractor() = default;

BankExtractor::~BankExtractor() = default;

bool BankExtractor::open(const juce::File& source, std::string& error)
{
    m_source = source;
    m_reader = std::make_unique<cSfontFile>();
    const std::string path = source.getFullPathName().toStdString();
    if (!source.existsAsFile())
    {
        error = "cannot read " + path + ": no such file";
        m_reader.reset();
        return false;
    }

    // The walker opens and closes it.
    std::unique_ptr<cFile> file = cSfontFile::createBankFile(path);
    if (m_reader->load(file.get()) != 0)
    {
        error = "cannot read " + path + ": not a SoundFont 2 bank the engine can load";
        m_reader.reset();
        return false;
    }
    return true;
}

std::string BankExtractor::getText(cSfontFile::Text text) const
{
    return m_reader != nullptr ? m_reader->getText(text) : std::string();
}

bool BankExtractor::hasPreset(int bank, int program) const
{
    if (m_reader == nullptr)
        return false;
    const auto& headers = m_reader->m_presetHeaders;
    for (std::size_t i = 0; i + 1 < headers.size(); ++i)
        if (headers[i].m_bank == bank && headers[i].m_preset == program)
            return true;
    return false;
}

bool BankExtractor::copy(const std::vector<PresetCopy>& presets, SoundFontWriter& target, std::string& error) const
{
    if (m_reader == nullptr)
    {
        error = "no source bank is open";
        return false;
    }
    Copier copier(*m_reader, target);
    for (const PresetCopy& preset : presets)
        if (!copier.copyPreset(preset, error))
            return false;
    copier.linkSamples();
    return true;
}
