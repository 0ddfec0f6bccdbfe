#pragma once

#include <cstdint>

// The sound library's own generator id space, 0 to 61 (not the SoundFont operator numbers).
constexpr std::uint32_t kXGeneratorCount = 62;

// Generator ids that the sound library itself reads.
constexpr std::uint32_t kXGenSoundComponentType = 28;
constexpr std::uint32_t kXGenPresetPluginType = 29;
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
