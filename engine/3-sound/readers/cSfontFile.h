#pragma once

#include "cRiffFile.h"

class cFile;

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cXfont;
class cXInstrumentZone;
class cXModulatorList;
class cXPreset;
class cXPresetZone;
class cXSample;

// The records of a SoundFont 2 "pdta" list as they stand in the file (little-endian).
struct cSfontPresetHeader
{
    static constexpr std::uint32_t kSize = 38;
    static cSfontPresetHeader decode(const std::uint8_t* bytes);

    char m_name[20];
    std::uint16_t m_preset;
    std::uint16_t m_bank;
    std::uint16_t m_bagIndex; // first bag; the next header's index ends the range
    std::uint32_t m_library;
    std::uint32_t m_genre;
    std::uint32_t m_morphology;
};

struct cSfontBag
{
    static constexpr std::uint32_t kSize = 4;
    static cSfontBag decode(const std::uint8_t* bytes);

    std::uint16_t m_generatorIndex;
    std::uint16_t m_modulatorIndex;
};

struct cSfontModulator
{
    static constexpr std::uint32_t kSize = 10;
    static cSfontModulator decode(const std::uint8_t* bytes);

    std::uint16_t m_source;
    std::uint16_t m_destination;
    std::int16_t m_amount;
    std::uint16_t m_amountSource;
    std::uint16_t m_transform;
};

struct cSfontGenerator
{
    static constexpr std::uint32_t kSize = 4;
    static cSfontGenerator decode(const std::uint8_t* bytes);

    std::uint16_t m_operator;
    std::uint16_t m_amount; // signed, unsigned or a low/high byte range, as the operator says
};

struct cSfontInstrumentHeader
{
    static constexpr std::uint32_t kSize = 22;
    static cSfontInstrumentHeader decode(const std::uint8_t* bytes);

    char m_name[20];
    std::uint16_t m_bagIndex;
};

struct cSfontSampleHeader
{
    static constexpr std::uint32_t kSize = 46;
    static cSfontSampleHeader decode(const std::uint8_t* bytes);

    char m_name[20];
    std::uint32_t m_start; // sample words from the beginning of "smpl"
    std::uint32_t m_end;
    std::uint32_t m_startLoop;
    std::uint32_t m_endLoop;
    std::uint32_t m_sampleRate;
    std::uint8_t m_rootKey;
    std::int8_t m_pitchCorrection;
    std::uint16_t m_sampleLink;
    std::uint16_t m_sampleType;
};

// Reads one SoundFont 2 bank as the delegate of the RIFF walker and converts it into a font.
// Made on the stack by cXfont::load for one bank, plain file or scrambled container alike.
class cSfontFile : public cRiffFileDelegate
{
public:
    // Banks with this extension (any case) are scrambled containers.
    static constexpr const char* kContainerExtension = "qvs";

    // The file object a bank at this path is read through: a container or a plain file.
    static std::unique_ptr<cFile> createBankFile(const std::string& path);

    static constexpr std::size_t kTextSize = 256;
    static constexpr std::size_t kCommentSize = 65536;
    static constexpr int kOperatorCount = 75; // SoundFont and program generator operators 0..74
    // Records of one chunk: what a 16-bit index addresses, plus the terminal record.
    static constexpr std::uint32_t kMaxRecords = 65536 + 1;

    // The INFO texts held in 256-byte fields.
    enum Text
    {
        kTextEngine,    // "isng"
        kTextName,      // "INAM"
        kTextRom,       // "irom"
        kTextDate,      // "ICRD"
        kTextEngineers, // "IENG"
        kTextProduct,   // "IPRD"
        kTextCopyright, // "ICOP"
        kTextSoftware,  // "ISFT"
        kTextCount
    };

    struct cVersion
    {
        std::uint16_t m_major = 0;
        std::uint16_t m_minor = 0;
    };

    cSfontFile() = default;
    ~cSfontFile() override;

    cSfontFile(const cSfontFile&) = delete;
    cSfontFile& operator=(const cSfontFile&) = delete;

    // The block number written as bank LSB into every converted preset.
    void setBlock(int block) { m_block = block; }

    // Walks the bank; 0, or -1 when the walk failed or a "pdta" chunk is missing.
    int load(cFileBase* file);
    // Builds the font's contents and hands it the sample arrays; always 0.
    int convert(cXfont& font);
    // Frees every chunk array and the comment.
    void clear();

    // A text as read, bounded by its field whether terminated or not.
    std::string getText(Text text) const;

    // cRiffFileDelegate
    void onBegin() override;
    void onEnd() override;
    void onEnterList(const cRiffChunk& chunk, const cRiffChunkStack& stack) override;
    void onLeaveList(const cRiffChunk& chunk, const cRiffChunkStack& stack) override;
    bool onChunk(const cRiffChunk& chunk, const cRiffChunkStack& stack) override;
    bool onError() override;

    std::string m_path;
    int m_block = 0;
    cVersion m_version;    // "ifil"
    cVersion m_romVersion; // "iver"
    char m_texts[kTextCount][kTextSize] = {};
    std::vector<char> m_comment; // "ICMT"

    std::uint32_t m_sampleCount = 0; // 16-bit words of "smpl"
    std::unique_ptr<std::int16_t[]> m_samples;
    std::uint32_t m_sample24Count = 0; // bytes of "sm24"
    std::unique_ptr<std::uint8_t[]> m_samples24;

    std::vector<cSfontPresetHeader> m_presetHeaders;         // "phdr"
    std::vector<cSfontBag> m_presetBags;                     // "pbag"
    std::vector<cSfontModulator> m_presetModulators;         // "pmod"
    std::vector<cSfontGenerator> m_presetGenerators;         // "pgen"
    std::vector<cSfontInstrumentHeader> m_instrumentHeaders; // "inst"
    std::vector<cSfontBag> m_instrumentBags;                 // "ibag"
    std::vector<cSfontModulator> m_instrumentModulators;     // "imod"
    std::vector<cSfontGenerator> m_instrumentGenerators;     // "igen"
    std::vector<cSfontSampleHeader> m_sampleHeaders;         // "shdr"

private:
    // Records m_first to m_end - 1 of an array.
    struct cRange
    {
        std::uint32_t m_first;
        std::uint32_t m_end;
    };
    struct cPresetSettings;

    int readVersion(const cRiffChunk& chunk, const char* id, cVersion& version);
    int readText(const cRiffChunk& chunk, const char* id, char* field);
    int readComment(const cRiffChunk& chunk, const char* id);
    int readSamples(const cRiffChunk& chunk, const char* id);
    int readSamples24(const cRiffChunk& chunk, const char* id);
    template <typename Record>
    int readRecords(const cRiffChunk& chunk, const char* id, std::vector<Record>& records);
    template <typename Record>
    int readDependent(const cRiffChunk& chunk, const char* id, std::vector<Record>& records, bool haveOwner,
                      std::uint32_t lastOwnerIndex, const char* expectedError);
    template <typename Header>
    int readHeaders(const cRiffChunk& chunk, const char* id, std::vector<Header>& headers, const char* orderError);
    int readBags(const cRiffChunk& chunk, const char* id, std::vector<cSfontBag>& bags, bool haveHeaders,
                 std::uint32_t lastHeaderBag, const char* expectedError);

    bool hasMandatoryChunks() const;
    void dropMismatchedSamples24();
    void checkSampleHeaders();

    void convertSamples(cXfont& font);
    void convertInstruments(cXfont& font);
    void convertPresets(cXfont& font);
    // Applies a bag's generators in file order; true when one of them names a sample.
    bool convertInstrumentGenerators(cRange generators, const cXfont& font, cXInstrumentZone& zone);
    void applyInstrumentGenerator(std::uint16_t op, std::uint16_t amount, cXInstrumentZone& zone);
    // The same for a preset bag; true when one of them names an instrument.
    bool convertPresetGenerators(cRange generators, const cXfont& font, cXPresetZone& zone, cPresetSettings& settings);
    static void convertModulators(const std::vector<cSfontModulator>& records, cRange range, cXModulatorList& list);
    static cXSample* sampleOf(const cXfont& font, std::uint16_t index);

    // Generator amounts of the zone being converted, by operator (fine and coarse parts).
    std::int16_t m_amounts[kOperatorCount] = {};
};
