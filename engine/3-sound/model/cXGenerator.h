#pragma once

#include <cstdint>

// The sound library's own generator id space, 0 to 61 (not the SoundFont operator numbers).
constexpr std::uint32_t kXGeneratorCount = 62;

// Generator ids, named after their rows of the generator table (0 is "Undef Generator").
constexpr std::uint32_t kXGenStartAddressOffset = 1;
constexpr std::uint32_t kXGenEndAddressOffset = 2;
constexpr std::uint32_t kXGenStartLoopAddress = 3;
constexpr std::uint32_t kXGenEndLoopAddress = 4;
constexpr std::uint32_t kXGenSamplePlayMode = 5;
constexpr std::uint32_t kXGenPlayKeyNumber = 6;
constexpr std::uint32_t kXGenPlayKeyVelocity = 7;
constexpr std::uint32_t kXGenSampleRootKeyNumber = 8;
constexpr std::uint32_t kXGenExclusivePlayClass = 9;
constexpr std::uint32_t kXGenAttenuation = 10;
constexpr std::uint32_t kXGenCoarseTune = 11;
constexpr std::uint32_t kXGenFineTune = 12;
constexpr std::uint32_t kXGenFilterType = 13;
constexpr std::uint32_t kXGenFilterCutoff = 14;
constexpr std::uint32_t kXGenFilterResonance = 15;
constexpr std::uint32_t kXGenAmpEnvelopeDelayTime = 16;
constexpr std::uint32_t kXGenAmpEnvelopeAttackTime = 17;
constexpr std::uint32_t kXGenAmpEnvelopeHoldTime = 18;
constexpr std::uint32_t kXGenAmpEnvelopeDecayTime = 19;
constexpr std::uint32_t kXGenAmpEnvelopeSustainAttenuation = 20;
constexpr std::uint32_t kXGenAmpEnvelopePreReleaseTime = 21;
constexpr std::uint32_t kXGenAmpEnvelopeReleaseTime = 22;
constexpr std::uint32_t kXGenPanpot = 23;
constexpr std::uint32_t kXGenKeyNumberToAmpEnvelopeHoldTime = 24;
constexpr std::uint32_t kXGenKeyNumberToAmpEnvelopeDecayTime = 25;
constexpr std::uint32_t kXGenChorusSendLevel = 26;
constexpr std::uint32_t kXGenReverbSendLevel = 27;
constexpr std::uint32_t kXGenSoundComponentType = 28;
constexpr std::uint32_t kXGenPresetPluginType = 29;
constexpr std::uint32_t kXGenModEnvelopeDelayTime = 30;
constexpr std::uint32_t kXGenModEnvelopeAttackTime = 31;
constexpr std::uint32_t kXGenModEnvelopeHoldTime = 32;
constexpr std::uint32_t kXGenModEnvelopeDecayTime = 33;
constexpr std::uint32_t kXGenModEnvelopeSustainAttenuation = 34;
constexpr std::uint32_t kXGenModEnvelopeReleaseTime = 35;
constexpr std::uint32_t kXGenModEnvelopeToFilterCutoff = 36;
constexpr std::uint32_t kXGenKeyNumberToModEnvelopeHoldTime = 37;
constexpr std::uint32_t kXGenKeyNumberToModEnvelopeDecayTime = 38;
constexpr std::uint32_t kXGenModLfoType = 39;
constexpr std::uint32_t kXGenModLfoPolarity = 40;
constexpr std::uint32_t kXGenModLfoDelayTime = 41;
constexpr std::uint32_t kXGenModLfoFrequency = 42;
constexpr std::uint32_t kXGenModLfoToFilterCutoff = 43;
constexpr std::uint32_t kXGenVibLfoType = 44;
constexpr std::uint32_t kXGenVibLfoPolarity = 45;
constexpr std::uint32_t kXGenVibLfoDelayTime = 46;
constexpr std::uint32_t kXGenVibLfoFrequency = 47;
constexpr std::uint32_t kXGenModLfoToPitch = 48;
constexpr std::uint32_t kXGenVibLfoToPitch = 49;
constexpr std::uint32_t kXGenModEnvelopeToPitch = 50;
constexpr std::uint32_t kXGenModLfoToVolume = 51;
constexpr std::uint32_t kXGenStartDelayTime = 52;
constexpr std::uint32_t kXGenExtendedFineTune = 53;
constexpr std::uint32_t kXGenRxTuning = 54;
constexpr std::uint32_t kXGenModEnvelopeAttackAttenuation = 55;
constexpr std::uint32_t kXGenModEnvelopeReleaseAttenuation = 56;
constexpr std::uint32_t kXGenModLfoAttackTime = 57;
constexpr std::uint32_t kXGenVibLfoAttackTime = 58;
constexpr std::uint32_t kXGenPortamentoTime = 59;
constexpr std::uint32_t kXGenRandomTune = 60;
constexpr std::uint32_t kXGenPresetPluginSub = 61;

// One row of the generator table. Only the default is read by the program; the range and
// the name describe the id and are enforced nowhere (bank values are stored unclamped).
class cXGeneratorInfo
{
public:
    std::uint32_t m_id;
    std::int32_t m_default;
    std::int32_t m_minimum;
    std::int32_t m_maximum;
    const char* m_name;

    // The row of an id, or null for ids of 62 and above.
    static const cXGeneratorInfo* get(std::uint32_t id);

    // The table default of an id; 0 for ids of 62 and above.
    static std::int32_t getDefault(std::uint32_t id);
};

// Sum of two generator values, held to the 32-bit range (bank values are 16-bit, so only
// absurd stacks of levels and modulators come near it).
inline std::int32_t sumGeneratorValues(std::int64_t a, std::int64_t b)
{
    const std::int64_t sum = a + b;
    return static_cast<std::int32_t>(sum < INT32_MIN ? INT32_MIN : (sum > INT32_MAX ? INT32_MAX : sum));
}

class cXGenerator
{
public:
    // Takes the id's table default.
    explicit cXGenerator(std::uint32_t id);
    cXGenerator(std::uint32_t id, std::int32_t value);

    std::uint32_t m_id;
    std::int32_t m_value;
};

// A map from generator id to value, one entry per id. An absent id differs from a stored 0:
// get answers it with the table default, and add starts it from the table default.
// Direct-indexed, so zones and voice zones hold their generators without heap storage;
// ids outside the table (62 and above) are never stored.
class cXGeneratorList
{
public:
    cXGeneratorList() = default;
    virtual ~cXGeneratorList() = default;

    // A copy of the stored generator, or the id's table default when absent.
    cXGenerator get(std::uint32_t id) const;
    bool contains(std::uint32_t id) const;
    int getCount() const;

    // Stores under the generator's id, replacing a stored one.
    void set(const cXGenerator& generator);
    // Preset level onto instrument level: each of other's values is added, an id absent here
    // starting from its table default.
    void add(const cXGeneratorList& other);
    // Local zone over global zone: other's generators replace those of the same id.
    void merge(const cXGeneratorList& other);
    void clear();

private:
    static bool isTableId(std::uint32_t id) { return id < kXGeneratorCount; }
    bool has(std::uint32_t id) const { return (m_present >> id) & 1u; }

    std::uint64_t m_present = 0; // bit per id
    std::int32_t m_values[kXGeneratorCount] = {};
};
