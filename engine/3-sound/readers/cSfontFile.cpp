/*
 * Turns a SoundFont 2 file into an in-memory font in two stages. During load the RIFF walk hands
 * over chunk after chunk, whose path selects a reader that decodes it into a record vector. Bags,
 * modulators and generators are checked against the terminal record of the array that indexes
 * them, so headers must precede bags, and bags their modulators and generators. Sample headers are
 * checked when the walk ends. convert then follows the indices to build samples, instruments and
 * presets, and moves the sample arrays into the font, so one load serves one conversion.
 */
#include "cSfontFile.h"

#include "cFileX.h"
#include "cXfont.h"
#include "cLog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "Sample words are read in place: little-endian targets only"
#endif

namespace
{
constexpr std::size_t kNameSize = 20;

// SoundFont generator operators that set links, ranges or need more than a table lookup.
constexpr std::uint16_t kOpInitialAttenuation = 48;
constexpr std::uint16_t kOpInstrument = 41;
constexpr std::uint16_t kOpKeyRange = 43;
constexpr std::uint16_t kOpVelocityRange = 44;
constexpr std::uint16_t kOpSampleId = 53;
constexpr std::uint16_t kOpSampleModes = 54;
constexpr std::uint16_t kOpComponentType = 61;

// Zones with this component tag are played by no sound component and left out of the bank.
constexpr int kDroppedComponentTag = 13;

// Sample headers: shortest playable sample, and how a bad loop is repaired.
constexpr std::uint64_t kMinSampleWords = 4;
// Shorter samples get the small inset. With 8 words cut at both ends, a 12-word sample would have
// its loop start at 8 and end at 4.
constexpr std::uint32_t kShortSampleWords = 20;
constexpr std::uint32_t kShortLoopInset = 1;
constexpr std::uint32_t kLoopInset = 8;

// SoundFont loop modes 0..3 as the program's play modes (mode 2 is unused and plays one-shot).
constexpr std::int32_t kPlayModeOfLoopMode[] = { 0, 1, 0, 2 };

// Generator id that each operator sets at the instrument level, at the preset level and as a
// modulator destination (0: none). Operators 0..4, 12, 45 and 50 combine fine and coarse
// parts; 48 and 54 convert their amount; links and ranges (41, 43, 44, 53) are not listed.
struct cOperatorRow
{
    std::uint16_t m_operator;
    std::uint8_t m_instrumentId;
    // 0 makes the operator ineffective in a preset zone, because applyCommonGenerator then sets
    // nothing.
    std::uint8_t m_presetId;
    // 0 makes convertModulators skip a modulator aimed at this operator.
    std::uint8_t m_modulatorId;
};

// Operator 46, for example, sets id 6 in an instrument zone, but has 0 in the other two columns
// and is ignored there. Operator 62 is the reverse case: it counts in preset zones alone, as id
// 29, which cXPreset reads as the instrument type.
constexpr cOperatorRow kOperatorRows[] = {
    { 0, 1, 0, 1 },     { 1, 2, 0, 2 },     { 2, 3, 0, 3 },     { 3, 4, 0, 4 },     { 4, 1, 0, 1 },
    { 5, 48, 48, 48 },  { 6, 49, 49, 49 },  { 7, 50, 50, 50 },  { 8, 14, 14, 14 },  { 9, 15, 15, 15 },
    { 10, 43, 43, 43 }, { 11, 36, 36, 36 }, { 12, 2, 0, 2 },    { 13, 51, 51, 51 }, { 15, 26, 26, 26 },
    { 16, 27, 27, 27 }, { 17, 23, 23, 23 }, { 21, 41, 41, 41 }, { 22, 42, 42, 42 }, { 23, 46, 46, 46 },
    { 24, 47, 47, 47 }, { 25, 30, 30, 30 }, { 26, 31, 31, 31 }, { 27, 32, 32, 32 }, { 28, 33, 33, 33 },
    { 29, 34, 34, 34 }, { 30, 35, 35, 35 }, { 31, 37, 37, 37 }, { 32, 38, 38, 38 }, { 33, 16, 16, 16 },
    { 34, 17, 17, 17 }, { 35, 18, 18, 18 }, { 36, 19, 19, 19 }, { 37, 20, 20, 20 }, { 38, 22, 22, 22 },
    { 39, 24, 24, 24 }, { 40, 25, 25, 25 }, { 45, 3, 0, 3 },    { 46, 6, 0, 0 },    { 47, 7, 0, 0 },
    { 48, 10, 10, 10 }, { 50, 4, 0, 4 },    { 51, 11, 11, 11 }, { 52, 12, 12, 12 }, { 54, 5, 0, 0 },
    { 57, 9, 0, 0 },    { 58, 8, 0, 0 },    { 61, 28, 0, 0 },   { 62, 0, 29, 0 },   { 63, 21, 21, 0 },
    { 64, 52, 52, 52 }, { 65, 53, 53, 53 }, { 66, 54, 54, 54 }, { 67, 13, 13, 13 }, { 68, 55, 55, 55 },
    { 69, 56, 56, 56 }, { 70, 57, 57, 57 }, { 71, 58, 58, 58 }, { 72, 59, 59, 59 }, { 73, 60, 60, 60 },
    { 74, 0, 61, 61 },
};

using cIdMap = std::array<std::uint8_t, cSfontFile::kOperatorCount>;

// Runs at compile time for the three maps below. A row whose operator does not fit the array is
// therefore a compile error, not a stray write.
constexpr cIdMap buildIdMap(std::uint8_t cOperatorRow::*column)
{
    // Zero-filled first, so an operator without a row maps to 0, which the lookups take as no id.
    cIdMap map {};
    for (const cOperatorRow& row : kOperatorRows)
        map[row.m_operator] = row.*column;
    return map;
}

constexpr cIdMap kInstrumentIds = buildIdMap(&cOperatorRow::m_instrumentId);
constexpr cIdMap kPresetIds = buildIdMap(&cOperatorRow::m_presetId);
constexpr cIdMap kModulatorIds = buildIdMap(&cOperatorRow::m_modulatorId);

// Sample offsets: the id is the fine operator plus 32768 times the coarse one.
struct cAddressOffset
{
    std::uint16_t m_fine;
    std::uint16_t m_coarse;
    std::uint32_t m_id;
};

// The ids agree with the instrument column of kOperatorRows for both operators of a pair.
// applyInstrumentGenerator tests these pairs first, so the plain table lookup does not store one
// part as the whole offset.
constexpr cAddressOffset kAddressOffsets[] = {
    { 0, 4, 1 },  // start
    { 1, 12, 2 }, // end
    { 2, 45, 3 }, // start loop
    { 3, 50, 4 }, // end loop
};
// Both parts are signed: fine -10 with coarse 1 gives 32758 words, and a negative sum moves the
// point backwards.
constexpr std::int32_t kCoarseOffsetWords = 32768;

// Operators whose amount is unsigned; every other one is signed 16-bit.
bool isUnsignedOperator(std::uint16_t op)
{
    switch (op)
    {
    case 15:
    case 16:
    case 41:
    case 46:
    case 47:
    case 53:
    case 54:
    case 57:
    case 61:
    case 62:
    case 74:
        return true;
    default:
        return false;
    }
}

// The same 16 bits read in two ways: 0xFFFF is 65535 for operator 46, but -1 for operator 17.
std::int32_t amountOf(std::uint16_t op, std::uint16_t amount)
{
    return isUnsignedOperator(op) ? amount : static_cast<std::int16_t>(amount);
}

// The program's effect and control operators of a preset's global zone.
enum class cSettingTarget
{
    kCommon,    // effect type, switch, level, send level of a block
    kParameter, // a block's effect parameters
    kControl    // the six control assignments
};

struct cSettingOperators
{
    std::uint16_t m_first;
    std::uint16_t m_last;
    // Not always the first operator of the range: 405 - 300 gives parameter id 105, while 702 -
    // 700 gives control 2.
    int m_base; // id = operator - base
    cSettingTarget m_target;
};

// The ranges do not overlap, so convertPresetGenerators can stop at the first one that holds the
// operator.
constexpr cSettingOperators kSettingOperators[] = {
    { 300, 303, 300, cSettingTarget::kCommon },    // ids 0..3
    { 400, 415, 300, cSettingTarget::kParameter }, // ids 100..115
    { 500, 503, 300, cSettingTarget::kCommon },    // ids 200..203
    { 600, 615, 300, cSettingTarget::kParameter }, // ids 300..315
    { 700, 705, 700, cSettingTarget::kControl },   // controls 0..5
    { 800, 803, 400, cSettingTarget::kCommon },    // ids 400..403
    { 900, 915, 400, cSettingTarget::kParameter }, // ids 500..515
};

// What a chunk path holds; the table below is searched in its order.
enum class cChunkKind
{
    kList,
    kVersion,
    kRomVersion,
    kText,
    kComment,
    kSamples,
    kSamples24,
    kPresetHeaders,
    kPresetBags,
    kPresetModulators,
    kPresetGenerators,
    kInstrumentHeaders,
    kInstrumentBags,
    kInstrumentModulators,
    kInstrumentGenerators,
    kSampleHeaders
};

struct cChunkEntry
{
    const char* m_path;
    cChunkKind m_kind;
    // Index into m_texts, read for kText alone; the 0 in the other rows selects nothing.
    int m_text; // the text field of kText
};

constexpr cChunkEntry kChunkTable[] = {
    { "/sfbk", cChunkKind::kList, 0 },
    { "/sfbk/INFO", cChunkKind::kList, 0 },
    { "/sfbk/sdta", cChunkKind::kList, 0 },
    { "/sfbk/pdta", cChunkKind::kList, 0 },
    { "/sfbk/INFO/ifil", cChunkKind::kVersion, 0 },
    { "/sfbk/INFO/iver", cChunkKind::kRomVersion, 0 },
    { "/sfbk/INFO/isng", cChunkKind::kText, cSfontFile::kTextEngine },
    { "/sfbk/INFO/INAM", cChunkKind::kText, cSfontFile::kTextName },
    { "/sfbk/INFO/irom", cChunkKind::kText, cSfontFile::kTextRom },
    { "/sfbk/INFO/ICRD", cChunkKind::kText, cSfontFile::kTextDate },
    { "/sfbk/INFO/IENG", cChunkKind::kText, cSfontFile::kTextEngineers },
    { "/sfbk/INFO/IPRD", cChunkKind::kText, cSfontFile::kTextProduct },
    { "/sfbk/INFO/ICOP", cChunkKind::kText, cSfontFile::kTextCopyright },
    { "/sfbk/INFO/ISFT", cChunkKind::kText, cSfontFile::kTextSoftware },
    { "/sfbk/INFO/ICMT", cChunkKind::kComment, 0 },
    { "/sfbk/sdta/smpl", cChunkKind::kSamples, 0 },
    { "/sfbk/sdta/sm24", cChunkKind::kSamples24, 0 },
    { "/sfbk/pdta/phdr", cChunkKind::kPresetHeaders, 0 },
    { "/sfbk/pdta/pbag", cChunkKind::kPresetBags, 0 },
    { "/sfbk/pdta/pmod", cChunkKind::kPresetModulators, 0 },
    { "/sfbk/pdta/pgen", cChunkKind::kPresetGenerators, 0 },
    { "/sfbk/pdta/inst", cChunkKind::kInstrumentHeaders, 0 },
    { "/sfbk/pdta/ibag", cChunkKind::kInstrumentBags, 0 },
    { "/sfbk/pdta/imod", cChunkKind::kInstrumentModulators, 0 },
    { "/sfbk/pdta/igen", cChunkKind::kInstrumentGenerators, 0 },
    { "/sfbk/pdta/shdr", cChunkKind::kSampleHeaders, 0 },
};

// Separates an unlisted chunk within a sound font, which is passed over, from a file of another
// form, which onChunk refuses.
constexpr const char* kBankPrefix = "/sfbk";

std::uint16_t readLittleEndian16(const std::uint8_t* bytes)
{
    // Built from single bytes, so the source needs no alignment: 0x34 0x12 gives 0x1234.
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void readName(char (&name)[kNameSize], const std::uint8_t* bytes)
{
    std::memcpy(name, bytes, kNameSize);
}

// A record name cut at its first zero, at most 20 characters.
std::string nameOf(const char (&name)[kNameSize])
{
    // A name that fills all 20 bytes has no zero at its end, so the scan is bounded by the field.
    return std::string(name, strnlen(name, kNameSize));
}

// A chunk identifier as text, ending at a zero byte.
struct cIdText
{
    explicit cIdText(std::uint32_t id)
    {
        // The lowest byte becomes the first character, which gives the identifier as the paths in
        // kChunkTable spell it.
        writeLittleEndian32(reinterpret_cast<std::uint8_t*>(m_text), id);
        m_text[4] = 0;
    }
    char m_text[5];
};

// Enclosing lists come first, outermost at the front, and a list is named by its list type instead
// of its id. With sfbk and pdta on the stack, a phdr chunk becomes /sfbk/pdta/phdr, the form in
// which findChunk compares whole paths.
std::string pathOf(const cRiffChunk& chunk, const cRiffChunkStack& stack)
{
    std::string path;
    for (const cRiffChunk& list : stack)
        path.append("/").append(cIdText(list.m_listType).m_text);
    return path.append("/").append(cIdText(chunk.isList() ? chunk.m_listType : chunk.m_id).m_text);
}

const cChunkEntry* findChunk(const std::string& path)
{
    for (const cChunkEntry& entry : kChunkTable)
        if (path == entry.m_path)
            return &entry;
    return nullptr;
}

// Logs an ERROR line, the chunk identifier in place of "%s" when given; -1.
int fail(const char* text, const char* id = nullptr)
{
    // With an id the text is used as a format and must hold exactly one %s. Without one it is
    // printed as it stands.
    if (id != nullptr)
        cLog::getInstance()->print(cLog::kError, text, id);
    else
        cLog::getInstance()->print(cLog::kError, "%s", text);
    return -1;
}

// The whole chunk data in a new buffer; null (logged) when it is empty or cannot be read.
template <typename T>
std::unique_ptr<T[]> readArray(const cRiffChunk& chunk, const char* id)
{
    // No log line is written for an empty chunk. readSamples and readSamples24 look at the size to
    // tell this null from a failed read.
    if (chunk.m_size == 0)
        return nullptr;
    // The element count rounds down while readData fills all m_size bytes, so the size must be a
    // multiple of the element size; readSamples checks that before calling. The nothrow form makes
    // a lack of memory refuse this one chunk instead of unwinding the whole load.
    std::unique_ptr<T[]> array(new (std::nothrow) T[chunk.m_size / sizeof(T)]);
    if (array == nullptr)
    {
        fail("Out of memory reading %s", id);
        return nullptr;
    }
    if (chunk.readData(array.get(), chunk.m_size) != 0)
        return nullptr;
    return array;
}

// Record i's bags, generators or modulators: from its index up to the next record's, kept
// inside the array whatever the indices say.
template <typename Range>
Range rangeOf(std::uint32_t first, std::uint32_t next, std::size_t count)
{
    // With 7 records, first 5 and next 9 give 5..7, and first 9 and next 12 give the empty range
    // 7..7. A first above next also ends up empty, so the loops over a range need no further
    // check.
    const auto end = static_cast<std::uint32_t>(std::min<std::size_t>(next, count));
    return Range { std::min(first, end), end };
}

// Ranges and the table-mapped generators, shared by both zone levels; false for an operator
// that is neither.
bool applyCommonGenerator(std::uint16_t op, std::uint16_t amount, const cIdMap& ids, cXZone& zone,
                          cXGeneratorList& generators)
{
    switch (op)
    {
    case kOpKeyRange:
        // The low byte is the lower bound and the high byte the upper one: 0x3C24 means keys 36 to
        // 60. The previous range is replaced, not narrowed.
        zone.m_keyLow = amount & 0xFF;
        zone.m_keyHigh = amount >> 8;
        return true;
    case kOpVelocityRange:
        zone.m_velocityLow = amount & 0xFF;
        zone.m_velocityHigh = amount >> 8;
        return true;
    // An amount of 100 becomes 40, and -7 becomes -28 / 10 = -2. The product is formed in int, so
    // no 16-bit amount can overflow it.
    case kOpInitialAttenuation:
        // Centibels scaled by 0.4, truncated toward zero.
        generators.set(cXGenerator(ids[op], static_cast<std::int16_t>(amount) * 4 / 10));
        return true;
    default:
        // The size test must come first, since it keeps larger operators from reading past the
        // map. Both callers ignore the false result, so an unmapped operator simply has no effect.
        if (op < ids.size() && ids[op] != 0)
        {
            generators.set(cXGenerator(ids[op], amountOf(op, amount)));
            return true;
        }
        return false;
    }
}

cXModulatorSource sourceOf(std::uint16_t op)
{
    // 0x0502 splits into type 1 (concave), bipolar 0, negative 1 and index 2 (velocity). The index
    // keeps bit 7, the controller flag, so controller 7 arrives as 0x87 = 135, which is
    // kXModSourceController + 7.
    return cXModulatorSource(op >> 10, (op >> 9) & 1u, (op >> 8) & 1u, op & 0xFFu);
}

// Used to start a local zone from its global zone. A range generator in the local zone then
// overwrites the inherited range, and without one the global range holds.
void copyRanges(const cXZone& from, cXZone& to)
{
    to.m_keyLow = from.m_keyLow;
    to.m_keyHigh = from.m_keyHigh;
    to.m_velocityLow = from.m_velocityLow;
    to.m_velocityHigh = from.m_velocityHigh;
}
} // namespace

// The scratch settings of one preset bag; only the global zone's are kept.
struct cSfontFile::cPresetSettings
{
    // The common settings begin with the defaults, so an effect operator the global zone does not
    // mention keeps its default value.
    cPresetSettings() { m_common.setDefault(); }

    cXEffectPrmList m_common;
    // Kept apart and merged last, so explicit parameters win over the type defaults.
    cXEffectPrmList m_parameters;
    cXControlList m_controls;
};

// The 32-bit fields start at offsets 26, 30 and 34, which are not multiples of four, so the record
// is taken apart by offset instead of being laid over a struct. The caller must supply a whole
// record; readRecords does so by accepting just multiples of kSize.
cSfontPresetHeader cSfontPresetHeader::decode(const std::uint8_t* bytes)
{
    cSfontPresetHeader header;
    readName(header.m_name, bytes);
    header.m_preset = readLittleEndian16(bytes + 20);
    header.m_bank = readLittleEndian16(bytes + 22);
    header.m_bagIndex = readLittleEndian16(bytes + 24);
    header.m_library = readLittleEndian32(bytes + 26);
    header.m_genre = readLittleEndian32(bytes + 30);
    header.m_morphology = readLittleEndian32(bytes + 34);
    return header;
}

cSfontBag cSfontBag::decode(const std::uint8_t* bytes)
{
    return cSfontBag { readLittleEndian16(bytes), readLittleEndian16(bytes + 2) };
}

cSfontModulator cSfontModulator::decode(const std::uint8_t* bytes)
{
    // Brace initialisation fills the members in the order of their declaration, so the order of
    // these reads must match the struct.
    return cSfontModulator { readLittleEndian16(bytes), readLittleEndian16(bytes + 2),
                             static_cast<std::int16_t>(readLittleEndian16(bytes + 4)), readLittleEndian16(bytes + 6),
                             readLittleEndian16(bytes + 8) };
}

cSfontGenerator cSfontGenerator::decode(const std::uint8_t* bytes)
{
    return cSfontGenerator { readLittleEndian16(bytes), readLittleEndian16(bytes + 2) };
}

cSfontInstrumentHeader cSfontInstrumentHeader::decode(const std::uint8_t* bytes)
{
    cSfontInstrumentHeader header;
    readName(header.m_name, bytes);
    header.m_bagIndex = readLittleEndian16(bytes + 20);
    return header;
}

cSfontSampleHeader cSfontSampleHeader::decode(const std::uint8_t* bytes)
{
    cSfontSampleHeader header;
    readName(header.m_name, bytes);
    header.m_start = readLittleEndian32(bytes + 20);
    header.m_end = readLittleEndian32(bytes + 24);
    header.m_startLoop = readLittleEndian32(bytes + 28);
    header.m_endLoop = readLittleEndian32(bytes + 32);
    header.m_sampleRate = readLittleEndian32(bytes + 36);
    header.m_rootKey = bytes[40];
    // One signed byte: 0xFB means -5 cents.
    header.m_pitchCorrection = static_cast<std::int8_t>(bytes[41]);
    header.m_sampleLink = readLittleEndian16(bytes + 42);
    header.m_sampleType = readLittleEndian16(bytes + 44);
    return header;
}

cSfontFile::~cSfontFile()
{
    clear();
}

void cSfontFile::clear()
{
    // The path is left alone on purpose of order: load stores it before the walk, whose start
    // calls clear, and convert still needs it afterwards.
    m_comment.clear();
    m_sampleCount = 0;
    m_samples.reset();
    m_sample24Count = 0;
    m_samples24.reset();
    m_presetHeaders.clear();
    m_presetBags.clear();
    m_presetModulators.clear();
    m_presetGenerators.clear();
    m_instrumentHeaders.clear();
    m_instrumentBags.clear();
    m_instrumentModulators.clear();
    m_instrumentGenerators.clear();
    m_sampleHeaders.clear();
}

std::string cSfontFile::getText(Text text) const
{
    // The bound is needed because a text that fills the field without a final zero is reported by
    // readText but stays in the field.
    const char* field = m_texts[text];
    return std::string(field, strnlen(field, kTextSize));
}

int cSfontFile::load(cFileBase* file)
{
    m_path = file != nullptr ? file->getPathName() : std::string();

    cRiffFile riff;
    riff.setDelegate(this);
    if (riff.load(file) != 0)
        return -1;
    // The walk continues past a refused chunk, so its success does not yet show that the records
    // were read. An array left empty by a refusal is noticed here.
    if (!hasMandatoryChunks())
        return fail("Missing mandatory chunk in file !!!");
    // Sample headers beyond the terminal record need sample words to play.
    if (m_sampleHeaders.size() > 1 && m_sampleCount == 0)
        return fail("Missing sample data in file !!!");
    return 0;
}

bool cSfontFile::hasMandatoryChunks() const
{
    // A chunk that was refused leaves its array empty; every accepted one holds records.
    return !m_presetHeaders.empty() && !m_presetBags.empty() && !m_presetModulators.empty() &&
           !m_presetGenerators.empty() && !m_instrumentHeaders.empty() && !m_instrumentBags.empty() &&
           !m_instrumentModulators.empty() && !m_instrumentGenerators.empty() && !m_sampleHeaders.empty();
}

void cSfontFile::onBegin()
{
    clear();
}

void cSfontFile::onEnd()
{
    // Both checks need the final sample count. A "smpl" chunk may come late or twice, so they wait
    // until the whole file has been walked.
    dropMismatchedSamples24();
    checkSampleHeaders();
}

void cSfontFile::onEnterList(const cRiffChunk&, const cRiffChunkStack&)
{}

void cSfontFile::onLeaveList(const cRiffChunk&, const cRiffChunkStack&)
{}

bool cSfontFile::onError()
{
    fail("Riff file Error");
    return false;
}

bool cSfontFile::onChunk(const cRiffChunk& chunk, const cRiffChunkStack& stack)
{
    const std::string path = pathOf(chunk, stack);
    cLog::getInstance()->print(cLog::kInfo, "Found Chunk: %s (%d)", path.c_str(), static_cast<int>(chunk.m_size));

    const cChunkEntry* entry = findChunk(path);
    if (entry == nullptr)
    {
        // An unknown chunk such as /sfbk/INFO/abcd is skipped and the walk goes on.
        if (path.compare(0, std::strlen(kBankPrefix), kBankPrefix) == 0)
            return true;
        fail("It is not a sound font file !!!");
        return false;
    }

    // A reader's failure is logged and leaves its array out; the walk goes on.
    const cIdText id(chunk.m_id);
    switch (entry->m_kind)
    {
    case cChunkKind::kList:
        break;
    case cChunkKind::kVersion:
        readVersion(chunk, id.m_text, m_version);
        break;
    case cChunkKind::kRomVersion:
        readVersion(chunk, id.m_text, m_romVersion);
        break;
    case cChunkKind::kText:
        readText(chunk, id.m_text, m_texts[entry->m_text]);
        break;
    case cChunkKind::kComment:
        readComment(chunk, id.m_text);
        break;
    case cChunkKind::kSamples:
        readSamples(chunk, id.m_text);
        break;
    case cChunkKind::kSamples24:
        readSamples24(chunk, id.m_text);
        break;
    case cChunkKind::kPresetHeaders:
        readHeaders(chunk, id.m_text, m_presetHeaders, "Non-Monotonic Preset header bag index");
        break;
    case cChunkKind::kPresetBags:
        // The terminal header holds the index of the terminal bag, so a value of 12 calls for 13
        // bags. The emptiness tests are needed because back() on an empty vector is undefined.
        readBags(chunk, id.m_text, m_presetBags, !m_presetHeaders.empty(),
                 m_presetHeaders.empty() ? 0 : m_presetHeaders.back().m_bagIndex, "Wrong expected size in pbag tag");
        break;
    case cChunkKind::kPresetModulators:
        // The terminal bag fixes the number of modulators here, and that of generators in the next
        // case, through its two indices.
        readDependent(chunk, id.m_text, m_presetModulators, !m_presetBags.empty(),
                      m_presetBags.empty() ? 0 : m_presetBags.back().m_modulatorIndex,
                      "Wrong expected size in pmod tag");
        break;
    case cChunkKind::kPresetGenerators:
        readDependent(chunk, id.m_text, m_presetGenerators, !m_presetBags.empty(),
                      m_presetBags.empty() ? 0 : m_presetBags.back().m_generatorIndex,
                      "Wrong expected size in pgen tag");
        break;
    case cChunkKind::kInstrumentHeaders:
        readHeaders(chunk, id.m_text, m_instrumentHeaders, "Non-Monotonic Instrument bag index");
        break;
    case cChunkKind::kInstrumentBags:
        readBags(chunk, id.m_text, m_instrumentBags, !m_instrumentHeaders.empty(),
                 m_instrumentHeaders.empty() ? 0 : m_instrumentHeaders.back().m_bagIndex,
                 "Wrong expected size in ibag tag");
        break;
    case cChunkKind::kInstrumentModulators:
        readDependent(chunk, id.m_text, m_instrumentModulators, !m_instrumentBags.empty(),
                      m_instrumentBags.empty() ? 0 : m_instrumentBags.back().m_modulatorIndex,
                      "Wrong expected size in imod tag");
        break;
    case cChunkKind::kInstrumentGenerators:
        readDependent(chunk, id.m_text, m_instrumentGenerators, !m_instrumentBags.empty(),
                      m_instrumentBags.empty() ? 0 : m_instrumentBags.back().m_generatorIndex,
                      "Wrong expected size in igen tag");
        break;
    case cChunkKind::kSampleHeaders:
        // No other array states how many sample headers there are, so whole records are enough
        // here; their contents are checked in onEnd.
        readRecords(chunk, id.m_text, m_sampleHeaders);
        break;
    }
    return true;
}

int cSfontFile::readVersion(const cRiffChunk& chunk, const char* id, cVersion& version)
{
    std::uint8_t bytes[4];
    // Any other size, or a failed read, leaves the version as it was.
    if (chunk.m_size != sizeof(bytes))
        return fail("Wrong %s size", id);
    if (chunk.readData(bytes, sizeof(bytes)) != 0)
        return -1;
    version.m_major = readLittleEndian16(bytes);
    version.m_minor = readLittleEndian16(bytes + 2);
    cLog::getInstance()->print(cLog::kInfo, "Found %s: \"%d.%d\"", id, version.m_major, version.m_minor);
    return 0;
}

int cSfontFile::readText(const cRiffChunk& chunk, const char* id, char* field)
{
    // Zeroed before the checks, so a refused chunk does not leave an older text behind.
    std::memset(field, 0, kTextSize);
    if (chunk.m_size > kTextSize)
        return fail("Wrong %s size", id);
    // An empty chunk holds no terminator either.
    if (chunk.m_size == 0)
        return fail("Unterminated string %s", id);
    if (chunk.readData(field, chunk.m_size) != 0)
    {
        std::memset(field, 0, kTextSize);
        return -1;
    }
    if (field[chunk.m_size - 1] != 0)
        return fail("Unterminated string %s", id);
    cLog::getInstance()->print(cLog::kInfo, "Found %s: \"%s\"", id, field);
    return 0;
}

int cSfontFile::readComment(const cRiffChunk& chunk, const char* id)
{
    m_comment.clear();
    if (chunk.m_size > kCommentSize)
        return fail("Wrong %s size", id);
    if (chunk.m_size == 0)
        return fail("Unterminated string %s", id);
    m_comment.resize(chunk.m_size);
    if (chunk.readData(m_comment.data(), chunk.m_size) != 0)
    {
        m_comment.clear();
        return -1;
    }
    // Tested before the text is printed, because %s reads on until it meets a zero.
    if (m_comment.back() != 0)
        return fail("Unterminated string %s", id);
    cLog::getInstance()->print(cLog::kInfo, "Found %s: \"%s\"", id, m_comment.data());
    return 0;
}

int cSfontFile::readSamples(const cRiffChunk& chunk, const char* id)
{
    m_sampleCount = 0;
    m_samples.reset();
    if (chunk.m_size % sizeof(std::int16_t) != 0)
        return fail("Wrong %s size", id);
    // The words are little-endian in the file and in memory: read in place, handed over as they are.
    m_samples = readArray<std::int16_t>(chunk, id);
    // An empty chunk is not a failure here: it is stored as zero words with a null array. load
    // rejects that later if the file has real sample headers.
    if (m_samples == nullptr && chunk.m_size != 0)
        return -1;
    m_sampleCount = chunk.m_size / sizeof(std::int16_t);
    cLog::getInstance()->print(cLog::kInfo, "Found %s: %d 16-bit sample", id, static_cast<int>(m_sampleCount));
    return 0;
}

int cSfontFile::readSamples24(const cRiffChunk& chunk, const char* id)
{
    m_sample24Count = 0;
    m_samples24.reset();
    // One byte per word, padded to an even size.
    const std::uint64_t expected = static_cast<std::uint64_t>(m_sampleCount) + (m_sampleCount & 1u);
    // Five sample words call for 6 bytes, and six words for 6 as well. An extension chunk that
    // comes before "smpl" is compared with a count of 0 and refused unless it is empty.
    if (chunk.m_size != expected)
        return fail("Wrong expected size in sm24 tag");
    m_samples24 = readArray<std::uint8_t>(chunk, id);
    if (m_samples24 == nullptr && chunk.m_size != 0)
        return -1;
    m_sample24Count = chunk.m_size;
    cLog::getInstance()->print(cLog::kInfo, "Found %s: %d 8-bit sample", id, static_cast<int>(m_sample24Count));
    return 0;
}

template <typename Record>
int cSfontFile::readRecords(const cRiffChunk& chunk, const char* id, std::vector<Record>& records)
{
    records.clear();
    // Every record array ends with its terminal record, so an empty one is as wrong as a ragged one.
    if (chunk.m_size == 0 || chunk.m_size % Record::kSize != 0)
        return fail("Wrong %s size", id);
    // Checked before the buffer and the vector are allocated, so an oversized chunk is refused
    // without using memory for it.
    if (chunk.m_size / Record::kSize > kMaxRecords)
        return fail("Too many records in %s", id);
    const std::unique_ptr<std::uint8_t[]> bytes = readArray<std::uint8_t>(chunk, id);
    if (bytes == nullptr)
        return -1;
    records.resize(chunk.m_size / Record::kSize);
    // The size is a whole multiple of kSize, so the last decode ends exactly at the end of the
    // buffer.
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i] = Record::decode(bytes.get() + i * Record::kSize);
    return 0;
}

template <typename Record>
int cSfontFile::readDependent(const cRiffChunk& chunk, const char* id, std::vector<Record>& records, bool haveOwner,
                              std::uint32_t lastOwnerIndex, const char* expectedError)
{
    // The owner's terminal record gives the exact count; without its chunk (missing, refused or
    // later in the file) nothing tells how many records belong, so the chunk is refused.
    records.clear();
    // The owner's last index points at the terminal record, hence one more than the index: with
    // 4-byte records, an index of 40 requires 41 records or 164 bytes. The product is 64-bit so
    // that it cannot wrap before it is compared.
    if (!haveOwner || chunk.m_size != static_cast<std::uint64_t>(Record::kSize) * (lastOwnerIndex + 1u))
        return fail(expectedError);
    return readRecords(chunk, id, records);
}

template <typename Header>
int cSfontFile::readHeaders(const cRiffChunk& chunk, const char* id, std::vector<Header>& headers,
                            const char* orderError)
{
    if (readRecords(chunk, id, headers) != 0)
        return -1;
    // Equal neighbours are allowed and mean a header without bags; just a step backwards is
    // refused.
    for (std::size_t i = 1; i < headers.size(); ++i)
    {
        if (headers[i].m_bagIndex < headers[i - 1].m_bagIndex)
        {
            // Dropped: the conversion walks each header's bags up to the next header's index.
            headers.clear();
            return fail(orderError);
        }
    }
    return 0;
}

int cSfontFile::readBags(const cRiffChunk& chunk, const char* id, std::vector<cSfontBag>& bags, bool haveHeaders,
                         std::uint32_t lastHeaderBag, const char* expectedError)
{
    if (readDependent(chunk, id, bags, haveHeaders, lastHeaderBag, expectedError) != 0)
        return -1;
    bool generatorsInOrder = true;
    bool modulatorsInOrder = true;
    for (std::size_t i = 1; i < bags.size(); ++i)
    {
        // The two orders are followed separately so that each broken one gets its own log line.
        // Once false, a flag stays false.
        generatorsInOrder = generatorsInOrder && bags[i].m_generatorIndex >= bags[i - 1].m_generatorIndex;
        modulatorsInOrder = modulatorsInOrder && bags[i].m_modulatorIndex >= bags[i - 1].m_modulatorIndex;
    }
    if (!generatorsInOrder)
        fail("Non-Monotonic bag generator index");
    if (!modulatorsInOrder)
        fail("Non-Monotonic bag modulator index");
    if (generatorsInOrder && modulatorsInOrder)
        return 0;
    // Emptying the bags also makes the modulators and generators that follow be refused for lack
    // of an owner, and hasMandatoryChunks then fails the load.
    bags.clear();
    return -1;
}

void cSfontFile::dropMismatchedSamples24()
{
    // "sm24" is checked against the "smpl" read before it; a later or repeated "smpl" can
    // still leave it one byte per word short or long.
    if (m_samples24 == nullptr)
        return;
    const std::uint64_t expected = static_cast<std::uint64_t>(m_sampleCount) + (m_sampleCount & 1u);
    // With no sample words there is nothing to extend, so the bytes go even if the sizes agree.
    if (m_sampleCount != 0 && m_sample24Count == expected)
        return;
    fail("Wrong expected size in sm24 tag");
    m_sample24Count = 0;
    m_samples24.reset();
}

void cSfontFile::checkSampleHeaders()
{
    // Without valid "smpl" there are no sample words: every header is bad and is zeroed.
    if (m_sampleHeaders.size() < 2)
        return;
    cLog* log = cLog::getInstance();
    // The loop stops before the terminal header, which describes no sample and would otherwise be
    // logged as a bad one.
    for (std::size_t i = 0; i + 1 < m_sampleHeaders.size(); ++i)
    {
        cSfontSampleHeader& header = m_sampleHeaders[i];
        // 64-bit sum: a start within four words of the end is bad whatever the end.
        if (header.m_end > m_sampleCount || header.m_start + kMinSampleWords > header.m_end)
        {
            log->print(cLog::kError, "Bad End/Start index in Sample %d: %.20s", static_cast<int>(i), header.m_name);
            // Zeroed instead of removed: sample generators refer to headers by position, so taking
            // one out would shift all later samples. What remains is a sample of length 0.
            header.m_start = header.m_end = header.m_startLoop = header.m_endLoop = 0;
        }
        else if (header.m_endLoop > header.m_end || header.m_startLoop >= header.m_endLoop ||
                 header.m_startLoop < header.m_start)
        {
            log->print(cLog::kError, "Bad Loop index in Sample %d: %.20s", static_cast<int>(i), header.m_name);
            // A sample from 1000 to 1012 gets the loop 1001 to 1011, and one from 1000 to 1100
            // gets 1008 to 1092. At the limit of 20 words, an inset of 8 still leaves a loop of 4
            // words.
            const std::uint32_t inset =
                header.m_end - header.m_start < kShortSampleWords ? kShortLoopInset : kLoopInset;
            header.m_startLoop = header.m_start + inset;
            header.m_endLoop = header.m_end - inset;
        }
    }
}

int cSfontFile::convert(cXfont& font)
{
    font.m_fileName = m_path;
    font.m_name = getText(kTextName);

    font.m_sampleData.free();
    font.m_sampleData.take(m_sampleCount, std::move(m_samples), std::move(m_samples24));
    // The arrays now belong to the font, so the counts are reset to match the null pointers left
    // in the reader.
    m_sampleCount = 0;
    m_sample24Count = 0;

    // The order matters: instruments look up samples, and presets look up instruments, in the
    // lists filled just before. Looked up in a list that is still empty, the links would be null
    // and their zones dropped.
    convertSamples(font);
    convertInstruments(font);
    convertPresets(font);
    return 0;
}

void cSfontFile::convertSamples(cXfont& font)
{
    font.m_sampleList.clear();
    // The terminal header too: indices stay those of the file.
    for (const cSfontSampleHeader& header : m_sampleHeaders)
    {
        auto sample = std::make_unique<cXSample>();
        sample->m_name = nameOf(header.m_name);
        sample->m_start = header.m_start;
        // File positions are absolute, the font's are relative to the start: start 1000, end 5000
        // and loop 1200 to 4800 become end 4000 and loop 200 to 3800. For headers that
        // checkSampleHeaders has gone through, none of these subtractions wraps.
        sample->m_end = header.m_end - header.m_start;
        sample->m_loopStart = header.m_startLoop - header.m_start;
        sample->m_loopEnd = header.m_endLoop - header.m_start;
        sample->m_sampleRate = header.m_sampleRate;
        sample->m_rootKey = header.m_rootKey;
        sample->m_pitchCorrection = header.m_pitchCorrection;
        sample->m_sampleLink = header.m_sampleLink;
        sample->m_sampleType = header.m_sampleType;
        // Points at a member of the font, so the samples are valid just as long as that font
        // object stays where it is.
        sample->m_sampleData = &font.m_sampleData;
        font.m_sampleList.add(sample.release());
    }
}

// The index is widened to int before 1 is added, so 65535 becomes 65536 and does not wrap to 0. An
// index beyond the list is logged by get and also yields null.
cXSample* cSfontFile::sampleOf(const cXfont& font, std::uint16_t index)
{
    // The terminal header closes the list and holds no sample of its own.
    if (index + 1 == font.m_sampleList.getCount())
    {
        cLog::getInstance()->print(cLog::kError, "Wrong Sample Index!!!");
        return nullptr;
    }
    return font.m_sampleList.get(index);
}

void cSfontFile::convertInstruments(cXfont& font)
{
    font.m_instrumentList.clear();
    // The last bag is the terminal one: it only ends the generators and modulators of the bag before it.
    const std::size_t bagLimit = m_instrumentBags.empty() ? 0 : m_instrumentBags.size() - 1;
    // Header i + 1 supplies the end of the bag range, so the terminal header serves as a bound and
    // produces no instrument.
    for (std::size_t i = 0; i + 1 < m_instrumentHeaders.size(); ++i)
    {
        auto instrument = std::make_unique<cXInstrument>();
        instrument->m_name = nameOf(m_instrumentHeaders[i].m_name);
        instrument->m_zoneList.clear();

        const cRange bags =
            rangeOf<cRange>(m_instrumentHeaders[i].m_bagIndex, m_instrumentHeaders[i + 1].m_bagIndex, bagLimit);
        for (std::uint32_t b = bags.m_first; b < bags.m_end; ++b)
        {
            auto zone = std::make_unique<cXInstrumentZone>();
            if (const cXInstrumentZone* global = instrument->m_globalZone.get())
            {
                // The global zone can come from the first bag alone, so it is already in place
                // when later bags inherit its ranges and tag. Their own generators may then
                // overwrite both.
                copyRanges(*global, *zone);
                zone->m_component = global->m_component;
            }

            const cSfontBag& bag = m_instrumentBags[b];
            // Stays within the array because rangeOf capped the range at bagLimit, one less than
            // the number of bags.
            const cSfontBag& next = m_instrumentBags[b + 1];
            const bool namesSample = convertInstrumentGenerators(
                rangeOf<cRange>(bag.m_generatorIndex, next.m_generatorIndex, m_instrumentGenerators.size()), font,
                *zone);
            convertModulators(
                m_instrumentModulators,
                rangeOf<cRange>(bag.m_modulatorIndex, next.m_modulatorIndex, m_instrumentModulators.size()), *zone);

            // A first bag without a sample generator becomes the global zone. One whose sample
            // index was wrong still counts as naming a sample, so it is not mistaken for a global
            // zone; its null sample lets it fall through both branches, and the unique_ptr deletes
            // it. The same happens to a later bag that names no sample.
            if (b == bags.m_first && !namesSample)
                instrument->setGlobalZone(zone.release());
            else if (zone->m_sample != nullptr && zone->m_component != kDroppedComponentTag)
                instrument->m_zoneList.add(zone.release());
        }
        // Has to follow the last add, because add clears the sorted state.
        instrument->m_zoneList.finalise();
        // Added even when no zone survived, since presets refer to instruments by their position
        // in the file.
        font.m_instrumentList.add(instrument.release());
    }
}

bool cSfontFile::convertInstrumentGenerators(cRange generators, const cXfont& font, cXInstrumentZone& zone)
{
    // Reset for each zone, so a coarse offset from the previous zone does not enter this zone's
    // sums.
    std::fill(std::begin(m_amounts), std::end(m_amounts), 0);
    for (std::uint32_t g = generators.m_first; g < generators.m_end; ++g)
    {
        const cSfontGenerator& generator = m_instrumentGenerators[g];
        const std::uint16_t op = generator.m_operator;
        // Recorded before the generator is applied, because applyInstrumentGenerator reads the
        // current part back from this array. The test keeps larger operators from writing past its
        // end.
        if (op < kOperatorCount)
            m_amounts[op] = static_cast<std::int16_t>(generator.m_amount);
        if (op == kOpSampleId)
        {
            // The sample ends the zone: later generators are ignored.
            zone.m_sample = sampleOf(font, generator.m_amount);
            return true;
        }
        applyInstrumentGenerator(op, generator.m_amount, zone);
    }
    return false;
}

void cSfontFile::applyInstrumentGenerator(std::uint16_t op, std::uint16_t amount, cXInstrumentZone& zone)
{
    for (const cAddressOffset& offset : kAddressOffsets)
    {
        // Either part recomputes the whole offset: fine 100 first sets 100, then coarse 1 sets 100
        // + 32768 = 32868. In the reverse order the values are 32768 and then 32868, so the file
        // may list them either way.
        if (op == offset.m_fine || op == offset.m_coarse)
        {
            // As the parts stand now; a part not yet seen in this zone counts as 0.
            zone.set(
                cXGenerator(offset.m_id, m_amounts[offset.m_fine] + kCoarseOffsetWords * m_amounts[offset.m_coarse]));
            return;
        }
    }
    switch (op)
    {
    case kOpSampleModes:
        // A mode of 4 or more sets nothing, instead of reading past the table; mode 3 becomes play
        // mode 2.
        if (amount < std::size(kPlayModeOfLoopMode))
            zone.set(cXGenerator(kInstrumentIds[op], kPlayModeOfLoopMode[amount]));
        return;
    case kOpComponentType:
        // The tag is kept twice: as a generator for the voice's list, and in m_component, which
        // the zone list and the zone search compare.
        zone.set(cXGenerator(kInstrumentIds[op], amount));
        zone.m_component = amount;
        return;
    default:
        // The zone is passed twice because it is both the range holder and the generator list,
        // through two of its base classes.
        applyCommonGenerator(op, amount, kInstrumentIds, zone, zone);
        return;
    }
}

void cSfontFile::convertPresets(cXfont& font)
{
    font.m_presetList.clear();
    const std::size_t bagLimit = m_presetBags.empty() ? 0 : m_presetBags.size() - 1;
    // As with the instruments, the terminal header and the terminal bag close the ranges before
    // them and yield no preset or zone.
    for (std::size_t i = 0; i + 1 < m_presetHeaders.size(); ++i)
    {
        const cSfontPresetHeader& header = m_presetHeaders[i];
        auto preset = std::make_unique<cXPreset>();
        preset->m_name = nameOf(header.m_name);
        preset->m_program = cXProgram(header.m_preset, header.m_bank, static_cast<std::uint16_t>(m_block));

        const cRange bags = rangeOf<cRange>(header.m_bagIndex, m_presetHeaders[i + 1].m_bagIndex, bagLimit);
        for (std::uint32_t b = bags.m_first; b < bags.m_end; ++b)
        {
            auto zone = std::make_unique<cXPresetZone>();
            if (const cXPresetZone* global = preset->m_globalZone.get())
                copyRanges(*global, *zone);

            cPresetSettings settings;
            const cSfontBag& bag = m_presetBags[b];
            const cSfontBag& next = m_presetBags[b + 1];
            const bool namesInstrument = convertPresetGenerators(
                rangeOf<cRange>(bag.m_generatorIndex, next.m_generatorIndex, m_presetGenerators.size()), font, *zone,
                settings);
            convertModulators(m_presetModulators,
                              rangeOf<cRange>(bag.m_modulatorIndex, next.m_modulatorIndex, m_presetModulators.size()),
                              *zone);

            if (b == bags.m_first && !namesInstrument)
            {
                preset->setGlobalZone(zone.release());
                settings.m_common.merge(settings.m_parameters);
                preset->m_effect.setList(settings.m_common);
                preset->m_controlList.copyFrom(settings.m_controls);
            }
            else if (zone->m_instrument != nullptr)
            {
                // A local zone's effect and control operators are dropped with its settings.
                preset->m_zoneList.add(zone.release());
            }
        }
        // The effect values come out the same as for a global zone without any effect operator,
        // since cPresetSettings starts from these defaults too.
        if (preset->m_globalZone == nullptr)
        {
            cXEffectPrmList defaults;
            defaults.setDefault();
            preset->m_effect.setList(defaults);
            preset->m_controlList.clear();
        }
        preset->m_font = &font;
        font.m_presetList.add(preset.release());
    }
}

bool cSfontFile::convertPresetGenerators(cRange generators, const cXfont& font, cXPresetZone& zone,
                                         cPresetSettings& settings)
{
    for (std::uint32_t g = generators.m_first; g < generators.m_end; ++g)
    {
        const std::uint16_t op = m_presetGenerators[g].m_operator;
        const std::uint16_t amount = m_presetGenerators[g].m_amount;
        if (op == kOpInstrument)
        {
            // The instrument ends the zone: later generators are ignored.
            zone.m_instrument = font.m_instrumentList.get(amount);
            // Also true when the index was out of range. The zone then has a null instrument, and
            // convertPresets drops it instead of taking it for the global zone.
            return true;
        }
        if (op < kOperatorCount)
        {
            // Operators with preset id 0, such as the sample offsets 0 to 4 or the loop mode 54,
            // have no effect at this level.
            applyCommonGenerator(op, amount, kPresetIds, zone, zone);
            continue;
        }
        for (const cSettingOperators& range : kSettingOperators)
        {
            if (op < range.m_first || op > range.m_last)
                continue;
            // Effect and control amounts are read as signed, so 0xFFFF is -1.
            const int value = static_cast<std::int16_t>(amount);
            switch (range.m_target)
            {
            case cSettingTarget::kCommon:
                settings.m_common.set(cXEffectPrm(op - range.m_base, value));
                break;
            case cSettingTarget::kParameter:
                settings.m_parameters.set(cXEffectPrm(op - range.m_base, value));
                break;
            case cSettingTarget::kControl:
                settings.m_controls.set(op - range.m_base, value);
                break;
            }
            // Leaves the search over the ranges; the breaks above end just the switch.
            break;
        }
    }
    return false;
}

void cSfontFile::convertModulators(const std::vector<cSfontModulator>& records, cRange range, cXModulatorList& list)
{
    for (std::uint32_t m = range.m_first; m < range.m_end; ++m)
    {
        const cSfontModulator& record = records[m];
        // Linked modulators (destination bit 15) and unmapped destinations have no id.
        const std::uint32_t destination =
            record.m_destination < kOperatorCount ? kModulatorIds[record.m_destination] : 0;
        // Operator 46, for example, has modulator id 0, so a modulator aimed at it is left out.
        if (destination == 0)
            continue;
        // set replaces an entry with the same sources, transform and destination, so of two such
        // records in one bag the later amount stays.
        list.set(cXModulator(sourceOf(record.m_source), sourceOf(record.m_amountSource), record.m_amount,
                             record.m_transform, destination));
    }
}

std::unique_ptr<cFile> cSfontFile::createBankFile(const std::string& path)
{
    std::unique_ptr<cFile> file;
    // The extension alone decides which reader is used, and the content is not looked at here.
    // Callers work through cFile in both cases.
    if (cFilePathName(path).hasExtension(kContainerExtension))
        file = std::make_unique<cFileX>();
    else
        file = std::make_unique<cFile>();
    file->setPathName(path);
    return file;
}

int cXfont::load(const std::string& path)
{
    // A bank too large for the memory left fails like a broken one, and leaves nothing behind.
    try
    {
        return loadBank(path);
    }
    catch (const std::bad_alloc&)
    {}
    catch (const std::length_error&)
    {}
    // Reached through the two empty handlers alone, as a normal return leaves from inside the try
    // block. The font may already hold samples or instruments from a conversion that was cut
    // short, and they are dropped here.
    clear();
    cLog::getInstance()->print(cLog::kError, "Out of memory loading %s", path.c_str());
    return -1;
}

int cXfont::loadBank(const std::string& path)
{
    std::unique_ptr<cFile> file = cSfontFile::createBankFile(path);

    cSfontFile reader;
    // Has to come before convert, which copies the block into the bank LSB of each preset's
    // program address.
    reader.setBlock(m_block);
    const int result = reader.load(file.get());
    // After a failed load nothing is converted, so the font's lists and m_size stay as they were.
    if (result == 0)
    {
        // convert has a single path and returns 0, so its result is not tested.
        reader.convert(*this);
        m_size = file->getSize(); // for a container its payload
    }
    return result;
}
