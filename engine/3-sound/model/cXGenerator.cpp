/*
 * Holds the table of generator defaults and the arithmetic of generator lists. A list is a 64-bit
 * presence mask over an array of values, so a lookup tests one bit and an absent id is answered
 * from the table. add and merge both walk the ids 0 to 61 and take in what the other list holds;
 * for an id present in both, add sums the values and merge replaces the old one.
 */
#include "cXGenerator.h"

namespace
{
// Indexed by id. The names are the system's own texts, misspellings included.
constexpr cXGeneratorInfo kGeneratorTable[kXGeneratorCount] = {
    { 0, 0, 0, 0, "Undef Generator" },
    { 1, 0, 0, 2147483647, "Start Address Offset" },
    { 2, 0, 0, 2147483647, "End Address Offset" },
    { 3, 0, 0, 2147483647, "Start Loop Address" },
    { 4, 0, 0, 2147483647, "End Loop Address" },
    { 5, 0, 0, 2, "Sample Play Mode" },
    { 6, -1, -1, 127, "Play Key Number" },
    { 7, -1, -1, 127, "Play Key Velocity" },
    { 8, -1, -1, 127, "Sample Root Key Number" },
    { 9, 0, 0, 127, "Exclusive Play Class" },
    { 10, 0, 0, 1440, "Attenuation" },
    { 11, 0, -120, 120, "Coarse Tune" },
    { 12, 0, -99, 99, "Fine Tune" },
    { 13, 1, 0, 8, "Filter Type" },
    { 14, 13824, 1500, 13824, "Filter Cufoff" },
    { 15, 0, 0, 960, "Filter Resonace" },
    { 16, -32768, -32768, 10000, "Amp Envelope Delay Time" },
    { 17, -11950, -32768, 10000, "Amp Envelope Attack Time" },
    { 18, -32768, -32768, 10000, "Amp Envelope Hold Time" },
    { 19, -32768, -32768, 10000, "Amp Envelope Decay Time" },
    { 20, 0, 0, 1440, "Amp Envelope Sustain Attenuation" },
    { 21, -32768, -32768, 10000, "Amp Envelope Pre-Release Time" },
    { 22, -32768, -32768, 10000, "Amp Envelope Release Time" },
    { 23, 0, -500, 500, "Panpot" },
    { 24, 0, -1200, 1200, "Key Number to Amp Envelope Hold Time" },
    { 25, 0, -1200, 1200, "Key Number to Amp Envelope Decay Time" },
    { 26, 0, 0, 1000, "Chorus send level" },
    { 27, 0, 0, 1000, "Reverb send level" },
    { 28, 0, 0, 16, "Sound Component Type" },
    { 29, 0, 0, 30, "Preset Plugin Type" },
    { 30, -32768, -32768, 10000, "Mod Envelope Delay Time" },
    { 31, -32768, -32768, 10000, "Mod Envelope Attack Time" },
    { 32, -32768, -32768, 10000, "Mod Envelope Hold Time" },
    { 33, -32768, -32768, 10000, "Mod Envelope Decay Time" },
    { 34, 0, 0, 1000, "Mod Envelope Sustain Attenuation" },
    { 35, -32768, -32768, 10000, "Mod Envelope Release Time" },
    { 36, 0, -12000, 12000, "Mod Envelope To Filter Cuftoff" },
    { 37, 0, -1200, 1200, "Key Number to Mod Envelope Hold Time" },
    { 38, 0, -1200, 1200, "Key Number to Mod Envelope Decay Time" },
    { 39, 0, 0, 5, "Mod LFO Type" },
    { 40, 1, 0, 1, "Mod LFO Polarity" },
    { 41, -32768, -32768, 10000, "Mod LFO Delay Time" },
    { 42, 0, -16000, 4500, "Mod LFO Frequency" },
    { 43, 0, -12000, 12000, "Mod LFO to Filter Cutoff" },
    { 44, 0, 0, 5, "Vib LFO Type" },
    { 45, 1, 0, 1, "Vib LFO Polarity" },
    { 46, -32768, -32768, 10000, "Vib LFO Delay Time" },
    { 47, 0, -16000, 4500, "Vib LFO Frequency" },
    { 48, 0, -12000, 12000, "Mod LFO to Pitch" },
    { 49, 0, -12000, 12000, "Vib LFO to Pitch" },
    { 50, 0, -12000, 12000, "Mod Emvelope to Pitch" },
    { 51, 0, -960, 960, "Mod LFO to Volume" },
    { 52, -32768, -32768, 10000, "Start Delay Time" },
    { 53, 0, -9999, 9999, "Extended Fine Tune" },
    { 54, 1, 0, 1, "Rx Tuning" },
    { 55, 0, 0, 1000, "Mod Envelope Attack Attenuation" },
    { 56, 1000, 0, 1000, "Mod Envelope Release Attenuation" },
    { 57, -32768, -32768, 10000, "Mod LFO Attack Time" },
    { 58, -32768, -32768, 10000, "Vib LFO Attack Time" },
    { 59, -32768, -32768, 10000, "Portamento Time" },
    { 60, 0, -9999, 9999, "Random Tune" },
    { 61, 0, 0, 30, "Preset Plugin Sub" },
};
} // namespace

const cXGeneratorInfo* cXGeneratorInfo::get(std::uint32_t id)
{
    // The id serves directly as the row number, so the rows must stay in id order without gaps;
    // m_id is not consulted.
    return id < kXGeneratorCount ? &kGeneratorTable[id] : nullptr;
}

std::int32_t cXGeneratorInfo::getDefault(std::uint32_t id)
{
    return id < kXGeneratorCount ? kGeneratorTable[id].m_default : 0;
}

// An id of 62 or above is kept as given and gets the value 0.
cXGenerator::cXGenerator(std::uint32_t id) : m_id(id), m_value(cXGeneratorInfo::getDefault(id))
{}

cXGenerator::cXGenerator(std::uint32_t id, std::int32_t value) : m_id(id), m_value(value)
{}

cXGenerator cXGeneratorList::get(std::uint32_t id) const
{
    // The range test must come first: has shifts the mask by id, and shifting a 64-bit value by 64
    // or more is undefined.
    if (isTableId(id) && has(id))
        return cXGenerator(id, m_values[id]);
    // An absent id 14 comes back as 13824 and an absent id 6 as -1; use contains to tell a default
    // from a stored value.
    return cXGenerator(id);
}

bool cXGeneratorList::contains(std::uint32_t id) const
{
    return isTableId(id) && has(id);
}

int cXGeneratorList::getCount() const
{
    int count = 0;
    // Each step drops the lowest set bit, so the loop runs once per stored generator: binary 1010
    // becomes 1000, then 0, which counts 2.
    for (std::uint64_t bits = m_present; bits != 0; bits &= bits - 1)
        ++count;
    return count;
}

void cXGeneratorList::set(const cXGenerator& generator)
{
    // Dropped silently; the test also guards the array index and the shift below.
    if (!isTableId(generator.m_id))
        return;
    m_values[generator.m_id] = generator.m_value;
    // The 1 has to be 64 bits wide, since ids reach 61 and a 32-bit shift would end at 31.
    m_present |= std::uint64_t { 1 } << generator.m_id;
}

void cXGeneratorList::add(const cXGeneratorList& other)
{
    for (std::uint32_t id = 0; id < kXGeneratorCount; ++id)
    {
        if (!other.has(id))
            continue;
        // Id 56 has the default 1000: adding 50 to a list without it stores 1050, while adding 50
        // to a stored 0 stores 50. The row's range is not applied, only the 32-bit limit.
        const std::int32_t base = has(id) ? m_values[id] : cXGeneratorInfo::getDefault(id);
        set(cXGenerator(id, sumGeneratorValues(base, other.m_values[id])));
    }
}

void cXGeneratorList::merge(const cXGeneratorList& other)
{
    // Ids that other lacks keep both their value and their presence bit, so only real entries of
    // other override.
    for (std::uint32_t id = 0; id < kXGeneratorCount; ++id)
        if (other.has(id))
            m_values[id] = other.m_values[id];
    m_present |= other.m_present;
}

void cXGeneratorList::clear()
{
    // The numbers remain in m_values but are out of reach until set or merge writes the id again.
    m_present = 0;
}
