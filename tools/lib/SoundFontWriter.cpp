/*
 * Assembles a SoundFont 2 bank from samples, instruments and presets and writes it as a RIFF file,
 * or packed in a container when the file name ends in ".qvs". Callers fill the model through the
 * add methods and the chained zone calls; buildRiff turns it into a tree of chunks, which can
 * still be searched or cut, and serialise flattens the tree to bytes. Records refer to each other
 * by running index, so the order of adding is the order in the file. Only write checks that those
 * indices fit 16 bits; build and buildRiff rely on the caller for that.
 */
#include "SoundFontWriter.h"

#include "ContainerPacker.h"
#include "DataFile.h"

#include <algorithm>

namespace
{
using Bytes = SoundFontWriter::Bytes;

constexpr std::size_t kNameSize = 20;
// Written to "ifil" major word first, so its data is the bytes 02 00 04 00.
constexpr std::uint16_t kVersionMajor = 2;
constexpr std::uint16_t kVersionMinor = 4;

void putByte(Bytes& bytes, std::uint8_t value)
{
    bytes.push_back(value);
}

// Low byte first, as RIFF files store numbers: 0x1234 becomes 34 12.
void append16(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void append32(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An id is always four bytes: a shorter one is filled up with spaces, a longer one is cut.
void appendId(Bytes& bytes, const std::string& id)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.push_back(i < id.size() ? static_cast<std::uint8_t>(id[i]) : ' ');
}

// 20 bytes, zero-padded; a name of 20 characters or more fills them without a terminator.
void appendName(Bytes& bytes, const std::string& name)
{
    for (std::size_t i = 0; i < kNameSize; ++i)
        bytes.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}

// Leaves the list type empty, which is how appendChunk tells data from a list. The data is taken
// by value so that callers can move large sample blocks in.
SoundFontWriter::Chunk leaf(const std::string& id, Bytes data)
{
    SoundFontWriter::Chunk chunk;
    chunk.m_id = id;
    chunk.m_data = std::move(data);
    return chunk;
}

SoundFontWriter::Chunk list(const std::string& type, std::vector<SoundFontWriter::Chunk> children)
{
    SoundFontWriter::Chunk chunk;
    chunk.m_id = "LIST";
    chunk.m_listType = type;
    chunk.m_children = std::move(children);
    return chunk;
}

// The bag, generator and modulator records of one level (presets or instruments).
struct Level
{
    Bytes m_bags;
    Bytes m_modulators;
    Bytes m_generators;
    // The number of records written so far, which is also the index of the next one. They are 16
    // bits wide like the fields they fill and would wrap silently beyond that; fitsRecordIndices
    // rules this out before write builds anything.
    std::uint16_t m_generatorCount = 0;
    std::uint16_t m_modulatorCount = 0;

    void addZone(const SoundFontWriter::Zone& zone)
    {
        // A bag holds the index of its zone's first generator and first modulator, so it must be
        // written before the zone's own records are counted. Zones with 3 and 2 generators get the
        // generator indices 0 and 3.
        append16(m_bags, m_generatorCount);
        append16(m_bags, m_modulatorCount);
        for (const SoundFontWriter::Generator& generator : zone.m_generators)
        {
            append16(m_generators, generator.m_operator);
            append16(m_generators, generator.m_amount);
            ++m_generatorCount;
        }
        for (const SoundFontWriter::Modulator& modulator : zone.m_modulators)
        {
            // The order of the five fields is that of the ten-byte modulator record.
            append16(m_modulators, modulator.m_source);
            append16(m_modulators, modulator.m_destination);
            append16(m_modulators, static_cast<std::uint16_t>(modulator.m_amount));
            append16(m_modulators, modulator.m_amountSource);
            append16(m_modulators, modulator.m_transform);
            ++m_modulatorCount;
        }
    }

    void addZones(const SoundFontWriter::ZoneOwner& owner)
    {
        // The format recognises a global zone only in first place, so it goes before the others.
        if (owner.m_global)
            addZone(*owner.m_global);
        for (const SoundFontWriter::Zone& zone : owner.m_zones)
            addZone(zone);
    }

    // The terminal bag, generator and modulator records.
    void finish()
    {
        // A zone ends where the next bag's indices begin, so the last zone needs this extra bag to
        // have an end. The zeros added below are one whole record each: 10 bytes for a modulator,
        // 4 for a generator.
        append16(m_bags, m_generatorCount);
        append16(m_bags, m_modulatorCount);
        m_modulators.resize(m_modulators.size() + 10, 0);
        m_generators.resize(m_generators.size() + 4, 0);
    }
};

// Must count exactly the zones addZones writes, because buildRiff derives the bag index of each
// header from it.
std::size_t zoneCount(const SoundFontWriter::ZoneOwner& owner)
{
    return owner.m_zones.size() + (owner.m_global ? 1 : 0);
}

// The low limit goes in the low byte and the high limit in the high byte: 36 to 60 gives 0x3C24.
// Bits above the eighth are dropped.
std::uint16_t rangeAmount(int low, int high)
{
    return static_cast<std::uint16_t>((low & 0xFF) | (high & 0xFF) << 8);
}

// Header, then the data or the list type and children, padded to even size; written in place
// so a large "smpl" is copied once.
void appendChunk(Bytes& bytes, const SoundFontWriter::Chunk& chunk)
{
    appendId(bytes, chunk.m_id);
    // The size is known only after the content, so its place is remembered and filled with zero
    // for now.
    const std::size_t sizeAt = bytes.size();
    append32(bytes, 0);
    // The list type alone decides: with one, m_data is ignored; without one, the children are.
    if (!chunk.m_listType.empty())
    {
        appendId(bytes, chunk.m_listType);
        for (const SoundFontWriter::Chunk& child : chunk.m_children)
            appendChunk(bytes, child);
    }
    else
    {
        bytes.insert(bytes.end(), chunk.m_data.begin(), chunk.m_data.end());
    }
    // The size leaves out the id, the size field itself and the pad byte. The pad does count in
    // the parent, which measures all its children have appended: 3 bytes of data give a size of 3
    // but take 12 bytes in the parent.
    const std::size_t size = bytes.size() - sizeAt - 4;
    SoundFontWriter::putU32(bytes, sizeAt, static_cast<std::uint32_t>(size));
    if (size % 2 != 0)
        bytes.push_back(0);
}
} // namespace

// Appends without looking for an earlier generator of the same kind and without sorting. The
// amount keeps its low 16 bits, so -100 is stored as 0xFF9C.
SoundFontWriter::Zone& SoundFontWriter::Zone::generator(std::uint16_t op, int amount)
{
    m_generators.push_back(Generator { op, static_cast<std::uint16_t>(amount) });
    return *this;
}

// The format wants a key range as the first generator of its zone, with a velocity range preceded
// by nothing but a key range. Call these before the other setters, since the order of calls is
// kept.
SoundFontWriter::Zone& SoundFontWriter::Zone::keyRange(int low, int high)
{
    return generator(sf2::kKeyRange, rangeAmount(low, high));
}

SoundFontWriter::Zone& SoundFontWriter::Zone::velocityRange(int low, int high)
{
    return generator(sf2::kVelRange, rangeAmount(low, high));
}

SoundFontWriter::Zone& SoundFontWriter::Zone::component(int tag)
{
    return generator(sf2::kComponentType, tag);
}

// The index is the one addSample returned. The format ends a zone at its sample generator, so this
// call comes last.
SoundFontWriter::Zone& SoundFontWriter::Zone::sample(int index)
{
    return generator(sf2::kSampleId, index);
}

// Takes the m_index of an added instrument and, like sample, has to be the last generator of its
// zone.
SoundFontWriter::Zone& SoundFontWriter::Zone::instrument(int index)
{
    return generator(sf2::kInstrument, index);
}

// The amount is signed and narrowed to 16 bits; source, destination and transform are stored as
// given.
SoundFontWriter::Zone& SoundFontWriter::Zone::modulator(std::uint16_t source, std::uint16_t destination, int amount,
                                                        std::uint16_t amountSource, std::uint16_t transform)
{
    m_modulators.push_back(
        Modulator { source, destination, static_cast<std::int16_t>(amount), amountSource, transform });
    return *this;
}

// Created on first use and returned again afterwards, so that the preset's type, subtype and
// settings gather in one zone. Without a call there is no global zone and none is written.
SoundFontWriter::Zone& SoundFontWriter::ZoneOwner::globalZone()
{
    if (!m_global)
        m_global.emplace();
    return *m_global;
}

SoundFontWriter::Zone& SoundFontWriter::ZoneOwner::addZone()
{
    return m_zones.emplace_back();
}

SoundFontWriter::Preset& SoundFontWriter::Preset::pluginType(int type)
{
    globalZone().generator(sf2::kPluginType, type);
    return *this;
}

SoundFontWriter::Preset& SoundFontWriter::Preset::pluginSubType(int subType)
{
    globalZone().generator(sf2::kPluginSubType, subType);
    return *this;
}

SoundFontWriter::Preset& SoundFontWriter::Preset::setting(std::uint16_t op, int value)
{
    globalZone().generator(op, value);
    return *this;
}

// Follows a path such as "pdta/shdr" downwards from this chunk's children, so the path does not
// start with the chunk's own name. Lists go by their list type, since their id is "LIST" for all.
// Only the first child that matches a step is followed, and null means that a step had no match.
SoundFontWriter::Chunk* SoundFontWriter::Chunk::find(const std::string& path)
{
    const std::size_t slash = path.find('/');
    // Without a slash the position is npos and the head is the whole path.
    const std::string head = path.substr(0, slash);
    for (Chunk& child : m_children)
    {
        const std::string& name = child.m_listType.empty() ? child.m_id : child.m_listType;
        if (name != head)
            continue;
        if (slash == std::string::npos)
            return &child;
        return child.find(path.substr(slash + 1));
    }
    return nullptr;
}

// Splits at the last slash: "sdta/sm24" finds "sdta" and erases its child "sm24". False means that
// nothing was changed. Erasing invalidates pointers that find returned to the removed chunk or to
// siblings after it.
bool SoundFontWriter::Chunk::remove(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    Chunk* parent = slash == std::string::npos ? this : find(path.substr(0, slash));
    if (parent == nullptr)
        return false;
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto& children = parent->m_children;
    const auto it = std::find_if(children.begin(), children.end(), [&](const Chunk& child) {
        return (child.m_listType.empty() ? child.m_id : child.m_listType) == name;
    });
    if (it == children.end())
        return false;
    children.erase(it);
    return true;
}

SoundFontWriter& SoundFontWriter::setName(const std::string& name)
{
    m_name = name;
    return *this;
}

// Adds an entry without replacing an earlier one, so the same id given twice makes two chunks.
// They follow the three fixed ones in "INFO".
SoundFontWriter& SoundFontWriter::setInfo(const std::string& id, const std::string& text)
{
    m_infos.emplace_back(id, text);
    return *this;
}

// Returns the sample's position, which is what Zone::sample expects.
int SoundFontWriter::addSample(Sample sample)
{
    m_samples.push_back(std::move(sample));
    return static_cast<int>(m_samples.size() - 1);
}

SoundFontWriter::Instrument& SoundFontWriter::addInstrument(const std::string& name)
{
    Instrument& instrument = m_instruments.emplace_back();
    instrument.m_index = static_cast<int>(m_instruments.size() - 1);
    instrument.m_name = name;
    return instrument;
}

// Program and bank are narrowed to 16 bits. Presets are neither sorted nor checked for a repeated
// address.
SoundFontWriter::Preset& SoundFontWriter::addPreset(const std::string& name, int program, int bank)
{
    Preset& preset = m_presets.emplace_back();
    preset.m_name = name;
    preset.m_program = static_cast<std::uint16_t>(program);
    preset.m_bank = static_cast<std::uint16_t>(bank);
    return preset;
}

// Positions count words, not bytes, from the start of the "smpl" data. They match that data only
// while sampleWords and buildRiff put the same kSampleGuardWords after each sample.
std::vector<SoundFontWriter::SampleHeader> SoundFontWriter::sampleHeaders() const
{
    std::vector<SampleHeader> headers;
    std::uint32_t start = 0;
    for (const Sample& sample : m_samples)
    {
        SampleHeader header;
        header.m_name = sample.m_name;
        header.m_start = start;
        // One past the last word: a first sample of 100 words has start 0 and end 100, and the
        // next one starts at 100 + kSampleGuardWords.
        header.m_end = start + static_cast<std::uint32_t>(sample.m_words.size());
        // Loop points are given relative to their sample and become positions in the whole data
        // here.
        header.m_startLoop = start + sample.m_loopStart;
        header.m_endLoop = start + sample.m_loopEnd;
        header.m_sampleRate = sample.m_sampleRate;
        header.m_rootKey = sample.m_rootKey;
        header.m_pitchCorrection = sample.m_pitchCorrection;
        header.m_sampleLink = sample.m_sampleLink;
        header.m_sampleType = sample.m_sampleType;
        headers.push_back(header);
        start = header.m_end + kSampleGuardWords;
    }
    // The closing record the format requires; it is present even when there are no samples.
    SampleHeader terminal;
    terminal.m_name = "EOS";
    headers.push_back(terminal);
    return headers;
}

// The words as the "smpl" chunk holds them, so the m_start of a header indexes straight into the
// result.
std::vector<std::int16_t> SoundFontWriter::sampleWords() const
{
    std::vector<std::int16_t> words;
    for (const Sample& sample : m_samples)
    {
        words.insert(words.end(), sample.m_words.begin(), sample.m_words.end());
        words.resize(words.size() + kSampleGuardWords, 0);
    }
    return words;
}

// Makes the three lists of a bank: "INFO" with the texts, "sdta" with the sample data and "pdta"
// with the records. It does not check the 16-bit limits.
SoundFontWriter::Chunk SoundFontWriter::buildRiff() const
{
    Bytes version;
    append16(version, kVersionMajor);
    append16(version, kVersionMinor);
    std::vector<Chunk> info = { leaf("ifil", version), leaf("isng", encodeText("EMU8000")),
                                leaf("INAM", encodeText(m_name)) };
    for (const auto& [id, text] : m_infos)
        info.push_back(leaf(id, encodeText(text)));

    // One sample with low bytes is enough to need "sm24", which then has to cover all samples so
    // that its byte n belongs to word n of "smpl".
    const bool has24 =
        std::any_of(m_samples.begin(), m_samples.end(), [](const Sample& s) { return !s.m_low.empty(); });
    Bytes words;
    Bytes low;
    for (const Sample& sample : m_samples)
    {
        words.reserve(words.size() + 2 * (sample.m_words.size() + kSampleGuardWords));
        for (const std::int16_t word : sample.m_words)
            append16(words, static_cast<std::uint16_t>(word));
        words.resize(words.size() + 2 * kSampleGuardWords, 0);
        if (has24)
        {
            // One byte per word: missing ones are zero, surplus ones dropped.
            const std::size_t given = std::min(sample.m_low.size(), sample.m_words.size());
            // With 3 low bytes for 5 words, 3 are copied, then 2 zeros and the guard's zeros
            // follow.
            low.insert(low.end(), sample.m_low.begin(), sample.m_low.begin() + static_cast<std::ptrdiff_t>(given));
            low.resize(low.size() + sample.m_words.size() - given + kSampleGuardWords, 0);
        }
    }
    std::vector<Chunk> sdta;
    sdta.push_back(leaf("smpl", std::move(words)));
    if (has24)
    {
        // This pad byte is part of the data and counts in the chunk's size, unlike the one
        // appendChunk adds.
        low.resize(low.size() + (low.size() & 1), 0);
        sdta.push_back(leaf("sm24", std::move(low)));
    }

    Bytes presetHeaders;
    Level presetLevel;
    // Index of the next preset's first bag. Presets with 2 and 3 zones get 0 and 2, and the
    // terminal header gets 5, which marks the end of the last preset.
    std::uint16_t bag = 0;
    for (const Preset& preset : m_presets)
    {
        appendName(presetHeaders, preset.m_name);
        append16(presetHeaders, preset.m_program);
        append16(presetHeaders, preset.m_bank);
        append16(presetHeaders, bag);
        append32(presetHeaders, preset.m_library);
        append32(presetHeaders, preset.m_genre);
        append32(presetHeaders, preset.m_morphology);
        presetLevel.addZones(preset);
        bag = static_cast<std::uint16_t>(bag + zoneCount(preset));
    }
    appendName(presetHeaders, "EOP");
    // The zeros stand in for program and bank here, and for library, genre and morphology after
    // the bag index, so the terminal record has the same 38 bytes as the others.
    presetHeaders.resize(presetHeaders.size() + 4, 0);
    append16(presetHeaders, bag);
    presetHeaders.resize(presetHeaders.size() + 12, 0);
    presetLevel.finish();

    Bytes instrumentHeaders;
    Level instrumentLevel;
    // Instruments have a bag list of their own, so their indices start again from zero.
    bag = 0;
    for (const Instrument& instrument : m_instruments)
    {
        appendName(instrumentHeaders, instrument.m_name);
        append16(instrumentHeaders, bag);
        instrumentLevel.addZones(instrument);
        bag = static_cast<std::uint16_t>(bag + zoneCount(instrument));
    }
    appendName(instrumentHeaders, "EOI");
    append16(instrumentHeaders, bag);
    instrumentLevel.finish();

    // The format fixes the order of these nine chunks.
    std::vector<Chunk> pdta = {
        leaf("phdr", presetHeaders),
        leaf("pbag", presetLevel.m_bags),
        leaf("pmod", presetLevel.m_modulators),
        leaf("pgen", presetLevel.m_generators),
        leaf("inst", instrumentHeaders),
        leaf("ibag", instrumentLevel.m_bags),
        leaf("imod", instrumentLevel.m_modulators),
        leaf("igen", instrumentLevel.m_generators),
        leaf("shdr", encodeSampleHeaders(sampleHeaders())),
    };

    Chunk riff;
    // Apart from its id, the outermost chunk is laid out like a "LIST", so appendChunk needs no
    // special case for it.
    riff.m_id = "RIFF";
    riff.m_listType = "sfbk";
    riff.m_children = { list("INFO", std::move(info)), list("sdta", std::move(sdta)), list("pdta", std::move(pdta)) };
    return riff;
}

SoundFontWriter::Bytes SoundFontWriter::build() const
{
    return serialise(buildRiff());
}

// The limits are checked before anything is built, so a bank that is too large leaves the file
// untouched. The phase matters only for ".qvs", whose extension is compared without regard to
// case.
bool SoundFontWriter::write(const juce::File& file, std::string& error, std::uint32_t phase) const
{
    if (!fitsRecordIndices())
    {
        error = "cannot write " + file.getFullPathName().toStdString() +
                ": more than 65535 bags, generators or modulators in one level";
        return false;
    }
    Bytes bytes = build();
    if (file.getFileExtension().equalsIgnoreCase(".qvs"))
        bytes = ContainerPacker::pack(bytes, phase);
    return DataFile::replace(file, bytes.data(), bytes.size(), error);
}

// For callers that need only success or failure; the message is dropped.
bool SoundFontWriter::write(const juce::File& file, std::uint32_t phase) const
{
    std::string error;
    return write(file, error, phase);
}

bool SoundFontWriter::fitsRecordIndices() const
{
    // Bag, generator and modulator indices are 16-bit, the terminal records' included.
    constexpr std::size_t kMaxIndex = 0xFFFF;
    // The totals run over all owners of a level, because they share one list of records. The
    // terminal bag stores the counts themselves, so 65535 generators still fit and 65536 do not.
    const auto fits = [](const auto& owners) {
        std::size_t bags = 0;
        std::size_t generators = 0;
        std::size_t modulators = 0;
        const auto countZone = [&](const Zone& zone) {
            generators += zone.m_generators.size();
            modulators += zone.m_modulators.size();
        };
        for (const ZoneOwner& owner : owners)
        {
            bags += zoneCount(owner);
            if (owner.m_global)
                countZone(*owner.m_global);
            for (const Zone& zone : owner.m_zones)
                countZone(zone);
        }
        return bags <= kMaxIndex && generators <= kMaxIndex && modulators <= kMaxIndex;
    };
    return fits(m_presets) && fits(m_instruments);
}

SoundFontWriter::Bytes SoundFontWriter::serialise(const Chunk& chunk)
{
    Bytes bytes;
    appendChunk(bytes, chunk);
    return bytes;
}

// Each record takes 46 bytes, with the fields in file order and no padding between them. The
// terminal record is not added here; it has to be in the list, as sampleHeaders leaves it.
SoundFontWriter::Bytes SoundFontWriter::encodeSampleHeaders(const std::vector<SampleHeader>& headers)
{
    Bytes bytes;
    for (const SampleHeader& header : headers)
    {
        appendName(bytes, header.m_name);
        append32(bytes, header.m_start);
        append32(bytes, header.m_end);
        append32(bytes, header.m_startLoop);
        append32(bytes, header.m_endLoop);
        append32(bytes, header.m_sampleRate);
        putByte(bytes, header.m_rootKey);
        // A negative correction keeps its two's complement byte: -5 becomes 0xFB.
        putByte(bytes, static_cast<std::uint8_t>(header.m_pitchCorrection));
        append16(bytes, header.m_sampleLink);
        append16(bytes, header.m_sampleType);
    }
    return bytes;
}

// Ends the text with one zero, or two where needed for an even size: "abc" takes 4 bytes, "abcd"
// takes 6 and an empty text 2.
SoundFontWriter::Bytes SoundFontWriter::encodeText(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    if (bytes.size() % 2 != 0)
        bytes.push_back(0);
    return bytes;
}

// Overwrites bytes that already exist and never grows the buffer; an offset past the end throws
// std::out_of_range.
void SoundFontWriter::putU16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// The 32-bit counterpart, low byte first; appendChunk fills in its sizes with it once they are
// known.
void SoundFontWriter::putU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}
