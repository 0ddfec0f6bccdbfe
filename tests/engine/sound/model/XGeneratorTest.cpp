/*
 * Checks the generator table and the list that stores generator values by id. The table supplies a
 * default for each of its 62 ids, and the list falls back on it when an id is absent, both for
 * reading and as the starting point of a sum. A list is changed in three ways: set replaces one
 * value, merge replaces the values found in another list, and add sums them. Neither set nor add
 * limits a value to the table's minimum and maximum.
 */
#include "cXGenerator.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct GeneratorRow
{
    std::uint32_t id;
    std::int32_t defaultValue;
    std::int32_t minimum;
    std::int32_t maximum;
    const char* name;
};

// Each row is looked up by its own id field, and the number of rows must match kXGeneratorCount.
// The defaults are not all 0: 14 starts at 13824, which is also its maximum, and 56 at 1000, so an
// absent id must not be taken as 0.
constexpr GeneratorRow kExpected[] = {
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

// Goes through set, so a repeated id keeps its last value and an id of 62 is left out.
cXGeneratorList listOf(std::initializer_list<cXGenerator> generators)
{
    cXGeneratorList list;
    for (const cXGenerator& generator : generators)
        list.set(generator);
    return list;
}
} // namespace

TEST(XGenerator, TableHoldsEveryRowAndIsIndexedById)
{
    // Stops the build if kXGeneratorCount changes without the same change in the rows above.
    static_assert(sizeof(kExpected) / sizeof(kExpected[0]) == kXGeneratorCount, "62 rows");
    for (const GeneratorRow& row : kExpected)
    {
        SCOPED_TRACE(row.id);
        const cXGeneratorInfo* info = cXGeneratorInfo::get(row.id);
        // ASSERT rather than EXPECT, since the lines below dereference the pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->m_id, row.id);
        EXPECT_EQ(info->m_default, row.defaultValue);
        EXPECT_EQ(info->m_minimum, row.minimum);
        EXPECT_EQ(info->m_maximum, row.maximum);
        EXPECT_EQ(std::string(info->m_name), row.name);
        EXPECT_EQ(cXGenerator(row.id).m_value, row.defaultValue);
    }
    // 62 is the first id past the end: the lookup returns null, and a generator built with such an
    // id has the value 0.
    EXPECT_EQ(cXGeneratorInfo::get(62), nullptr);
    EXPECT_EQ(cXGenerator(62).m_value, 0);
    EXPECT_EQ(cXGenerator(1000).m_value, 0);
}

TEST(XGeneratorList, GetAnswersAbsentIdsWithTheTableDefault)
{
    const cXGeneratorList empty;
    for (const GeneratorRow& row : kExpected)
    {
        // The result carries the requested id even when nothing is stored, so a caller can't tell
        // a default from a stored value here; contains does that.
        const cXGenerator generator = empty.get(row.id);
        EXPECT_EQ(generator.m_id, row.id);
        EXPECT_EQ(generator.m_value, row.defaultValue) << row.id;
    }
    EXPECT_EQ(empty.get(17).m_value, -11950);
    EXPECT_EQ(empty.get(13).m_value, 1);
    // 70 has no table row, so there is no default to give.
    EXPECT_EQ(empty.get(70).m_value, 0);
    EXPECT_EQ(empty.getCount(), 0);
}

TEST(XGeneratorList, SetStoresUnclampedAndReplaces)
{
    cXGeneratorList list;
    list.set(cXGenerator(14, 20000)); // above the table's maximum
    list.set(cXGenerator(10, 0));     // a stored 0 is not an absent id
    EXPECT_EQ(list.get(14).m_value, 20000);
    EXPECT_TRUE(list.contains(10));
    EXPECT_FALSE(list.contains(11));
    // Setting 14 again replaces its value, so the count stays at 2, one for each distinct id.
    list.set(cXGenerator(14, -5));
    EXPECT_EQ(list.get(14).m_value, -5);
    EXPECT_EQ(list.getCount(), 2);

    list.set(cXGenerator(62, 7)); // outside the id space: not stored
    EXPECT_FALSE(list.contains(62));
    EXPECT_EQ(list.getCount(), 2);

    // Clearing brings the defaults back: 14 reads 13824 again, not -5.
    list.clear();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.get(14).m_value, 13824);
}

TEST(XGeneratorList, AddStartsAbsentIdsFromTheirDefault)
{
    cXGeneratorList target;
    // 56 is absent, so the sum starts from its default: 1000 - 500 = 500.
    target.add(listOf({ cXGenerator(56, -500) }));
    EXPECT_EQ(target.get(56).m_value, 500);

    cXGeneratorList cutoff;
    // 13824 + 100 = 13924 goes past the maximum of 13824 and is kept as it is.
    cutoff.add(listOf({ cXGenerator(14, 100) }));
    EXPECT_EQ(cutoff.get(14).m_value, 13924);

    cXGeneratorList stored = listOf({ cXGenerator(14, 8000), cXGenerator(10, 0) });
    // A stored value takes the place of the default as the starting point: 8000 - 1000 = 7000.
    stored.add(listOf({ cXGenerator(14, -1000), cXGenerator(10, 40) }));
    EXPECT_EQ(stored.get(14).m_value, 7000);
    EXPECT_EQ(stored.get(10).m_value, 40);
    EXPECT_EQ(stored.getCount(), 2);
}

TEST(XGeneratorList, MergeOverridesIdByIdAndKeepsTheRest)
{
    cXGeneratorList target = listOf({ cXGenerator(23, -100), cXGenerator(22, 5) });
    // Merge overwrites where add would sum: 23 becomes 200, not 100, and 22 keeps 5 because the
    // other list lacks it.
    target.merge(listOf({ cXGenerator(23, 200) }));
    EXPECT_EQ(target.get(23).m_value, 200);
    EXPECT_EQ(target.get(22).m_value, 5);
    EXPECT_EQ(target.getCount(), 2);

    cXGeneratorList copy;
    // Merging into an empty list brings over only the stored ids, so the count is 2, not 62.
    copy.merge(target);
    EXPECT_EQ(copy.getCount(), 2);
    EXPECT_EQ(copy.get(23).m_value, 200);
}
