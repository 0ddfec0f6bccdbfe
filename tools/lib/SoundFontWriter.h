#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// SoundFont generator operators by name, with the program's own ones (61..74).
namespace sf2
{
enum Operator : std::uint16_t
{
    kStartAddrsOffset = 0,
    kEndAddrsOffset = 1,
    kStartloopAddrsOffset = 2,
    kEndloopAddrsOffset = 3,
    kStartAddrsCoarseOffset = 4,
    kModLfoToPitch = 5,
    kVibLfoToPitch = 6,
    kModEnvToPitch = 7,
    kInitialFilterFc = 8,
    kInitialFilterQ = 9,
    kModLfoToFilterFc = 10,
    kModEnvToFilterFc = 11,
    kEndAddrsCoarseOffset = 12,
    kModLfoToVolume = 13,
    kChorusEffectsSend = 15,
    kReverbEffectsSend = 16,
    kPan = 17,
    kDelayModLfo = 21,
    kFreqModLfo = 22,
    kDelayVibLfo = 23,
    kFreqVibLfo = 24,
    kDelayModEnv = 25,
    kAttackModEnv = 26,
    kHoldModEnv = 27,
    kDecayModEnv = 28,
    kSustainModEnv = 29,
    kReleaseModEnv = 30,
    kKeynumToModEnvHold = 31,
    kKeynumToModEnvDecay = 32,
    kDelayVolEnv = 33,
    kAttackVolEnv = 34,
    kHoldVolEnv = 35,
    kDecayVolEnv = 36,
    kSustainVolEnv = 37,
    kReleaseVolEnv = 38,
    kKeynumToVolEnvHold = 39,
    kKeynumToVolEnvDecay = 40,
    kInstrument = 41,
    kKeyRange = 43,
    kVelRange = 44,
    kStartloopAddrsCoarseOffset = 45,
    kKeynum = 46,
    kVelocity = 47,
    kInitialAttenuation = 48,
    kEndloopAddrsCoarseOffset = 50,
    kCoarseTune = 51,
    kFineTune = 52,
    kSampleId = 53,
    kSampleModes = 54,
    kScaleTuning = 56,
    kExclusiveClass = 57,
    kOverridingRootKey = 58,
    // The program's own operators.
    kComponentType = 61,
    kPluginType = 62,
    kPreReleaseVolEnv = 63,
    kStartDelay = 64,
    kExtendedFineTune = 65,
    kRxTuning = 66,
    kFilterType = 67,
    kModEnvAttackLevel = 68,
    kModEnvReleaseLevel = 69,
    kModLfoAttack = 70,
    kVibLfoAttack = 71,
    kPortamentoTime = 72,
    kRandomTune = 73,
    kPluginSubType = 74,
};

// Effect and control operators of a preset's global zone: first operator of each group.
enum SettingOperator : std::uint16_t
{
    kEffectCommonA = 300,    // type, switch, level, send level of block A (300..303)
    kEffectParameterA = 400, // parameters 0..15 of block A (400..415)
    kEffectCommonB = 500,
    kEffectParameterB = 600,
    kControl = 700, // control assignments 0..5 (700..705)
    kEffectCommonC = 800,
    kEffectParameterC = 900,
};

// A modulator source operator: index 0..127, or MIDI controller index when cc is set.
constexpr std::uint16_t source(int index, bool cc = false, bool negative = false, bool bipolar = false, int type = 0)
{
    return static_cast<std::uint16_t>((type << 10) | (bipolar ? 1 << 9 : 0) | (negative ? 1 << 8 : 0) |
                                      (cc ? 1 << 7 : 0) | (index & 0x7F));
}
} // namespace sf2

// Writes SoundFont 2 banks with the program's own operators: presets, instruments with their
// zones, generators and modulators, and 16-bit samples (optionally with 24-bit extension bytes).
// Bags, record indices, chunk sizes and the terminal records are computed.
//
//     SoundFontWriter bank;
//     const int tone = bank.addSample(sample);
//     auto& ep = bank.addInstrument("EP");
//     ep.addZone().keyRange(21, 108).component(0).sample(tone);
//     bank.addPreset("EP", 0, 0).pluginType(2).addZone().instrument(ep.m_index);
//     bank.write(file, error); // plain, or a scrambled container for a .qvs file
//
// buildRiff gives the chunk tree, which callers may edit before serialise.
class SoundFontWriter
{
public:
    using Bytes = std::vector<std::uint8_t>;

    struct Generator
    {
        std::uint16_t m_operator;
        std::uint16_t m_amount;
    };

    struct Modulator
    {
        std::uint16_t m_source = 0;
        std::uint16_t m_destination = 0;
        std::int16_t m_amount = 0;
        std::uint16_t m_amountSource = 0;
        std::uint16_t m_transform = 0;
    };

    // One bag: generators and modulators in file order.
    class Zone
    {
    public:
        // The amount as 16 bits: -32768..65535 (negative values as two's complement).
        Zone& generator(std::uint16_t op, int amount);
        Zone& keyRange(int low, int high);
        Zone& velocityRange(int low, int high);
        Zone& component(int tag);
        // Ends an instrument zone.
        Zone& sample(int index);
        // Ends a preset zone.
        Zone& instrument(int index);
        Zone& modulator(std::uint16_t source, std::uint16_t destination, int amount, std::uint16_t amountSource = 0,
                        std::uint16_t transform = 0);

        std::vector<Generator> m_generators;
        std::vector<Modulator> m_modulators;
    };

    // The zones of a preset or an instrument; the global zone (when made) is written as the first bag.
    class ZoneOwner
    {
    public:
        Zone& globalZone();
        Zone& addZone();

        std::string m_name;
        std::optional<Zone> m_global;
        std::deque<Zone> m_zones;
    };

    class Instrument : public ZoneOwner
    {
    public:
        int m_index = 0; // for Zone::instrument
    };

    class Preset : public ZoneOwner
    {
    public:
        // On the global zone: instrument type and sub-type, effect and control operators.
        Preset& pluginType(int type);
        Preset& pluginSubType(int subType);
        Preset& setting(std::uint16_t op, int value);

        std::uint16_t m_program = 0;
        std::uint16_t m_bank = 0;
        std::uint32_t m_library = 0;
        std::uint32_t m_genre = 0;
        std::uint32_t m_morphology = 0;
    };

    // Loop points count words from the sample's first word.
    struct Sample
    {
        std::string m_name;
        std::vector<std::int16_t> m_words;
        std::vector<std::uint8_t> m_low; // "sm24" bytes, one per word; empty for none
        std::uint32_t m_loopStart = 0;
        std::uint32_t m_loopEnd = 0;
        std::uint32_t m_sampleRate = 44100;
        std::uint8_t m_rootKey = 60;
        std::int8_t m_pitchCorrection = 0;
        std::uint16_t m_sampleLink = 0;
        std::uint16_t m_sampleType = 1; // mono
    };

    // A sample header as written: positions in words from the beginning of "smpl".
    struct SampleHeader
    {
        std::string m_name;
        std::uint32_t m_start = 0;
        std::uint32_t m_end = 0;
        std::uint32_t m_startLoop = 0;
        std::uint32_t m_endLoop = 0;
        std::uint32_t m_sampleRate = 0;
        std::uint8_t m_rootKey = 0;
        std::int8_t m_pitchCorrection = 0;
        std::uint16_t m_sampleLink = 0;
        std::uint16_t m_sampleType = 0;
    };

    // A chunk of the tree; a list has a list type and children instead of data.
    struct Chunk
    {
        std::string m_id;
        std::string m_listType;
        Bytes m_data;
        std::vector<Chunk> m_children;

        // By path of list types and identifier below this one, such as "pdta/shdr"; null when absent.
        Chunk* find(const std::string& path);
        // Removes the chunk at the path; false when absent.
        bool remove(const std::string& path);
    };

    // Zero words after each sample, as the SoundFont standard asks.
    static constexpr std::uint32_t kSampleGuardWords = 46;

    SoundFontWriter& setName(const std::string& name);
    // A further INFO text chunk, such as "ICOP"; written zero-terminated and padded to even size.
    SoundFontWriter& setInfo(const std::string& id, const std::string& text);

    int addSample(Sample sample);
    Instrument& addInstrument(const std::string& name);
    Preset& addPreset(const std::string& name, int program, int bank);

    Sample& sample(int index) { return m_samples[static_cast<std::size_t>(index)]; }
    Instrument& instrument(int index) { return m_instruments[static_cast<std::size_t>(index)]; }
    Preset& preset(int index) { return m_presets[static_cast<std::size_t>(index)]; }

    // The headers build writes, the terminal "EOS" included.
    std::vector<SampleHeader> sampleHeaders() const;
    // Every sample's words with their guard words, as in "smpl".
    std::vector<std::int16_t> sampleWords() const;

    Chunk buildRiff() const;
    Bytes build() const;
    // Plain, or a scrambled container when the file's extension is .qvs in any case. Written
    // beside the file and moved over it, so a failed write leaves no half bank.
    bool write(const juce::File& file, std::string& error, std::uint32_t phase = 0) const;
    bool write(const juce::File& file, std::uint32_t phase = 0) const;
    // Every bag, generator and modulator index fits the 16 bits of its record.
    bool fitsRecordIndices() const;

    static Bytes serialise(const Chunk& chunk);
    static Bytes encodeSampleHeaders(const std::vector<SampleHeader>& headers);
    static Bytes encodeText(const std::string& text);
    static void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value);
    static void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value);

private:
    std::string m_name = "Untitled";
    std::vector<std::pair<std::string, std::string>> m_infos;
    std::deque<Sample> m_samples;
    std::deque<Instrument> m_instruments;
    std::deque<Preset> m_presets;
};
