/*
 * Checks how modulators turn raw controller readings into changes to a generator's value. A source
 * picks a reading by its index and maps it through a curve; a key multiplies its two sources by an
 * amount and names the destination generator; a list holds modulators by key and applies those
 * aimed at a given generator. The tests climb in that order, feeding readings through
 * FixedSources, whose read counter also shows when nothing was consulted. Curve expectations come
 * from formulas worked out here, not from the class under test.
 */
#include "SoundTestSupport.h"

#include "cXModulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr std::uint32_t kLinear = 0, kConcave = 1, kConvex = 2, kSwitch = 3;
constexpr std::uint32_t kVelocity = 2, kPitchWheel = 14, kController1 = 129, kController7 = 135;

cXModulatorSource source(std::uint32_t type, std::uint32_t bipolar, std::uint32_t negative, std::uint32_t index)
{
    return cXModulatorSource(type, bipolar, negative, index);
}

float valueAt(const cXModulatorSource& src, std::int16_t raw)
{
    FixedSources sources;
    sources.m_values[static_cast<int>(src.m_index)] = raw;
    return src.getValue(sources);
}

// Gives the expected concave curve, which climbs slowly and then steeply: entry 64 is about 0.127,
// entry 126 about 0.877. The guard at 127 is needed because the formula would take the logarithm
// of zero there, and both guards also pin values off the scale to 0 or 1.
double concaveEntry(int k)
{
    if (k <= 0)
        return 0.0;
    if (k >= 127)
        return 1.0;
    return -(20.0 / 96.0) * std::log10((127.0 - k) * (127.0 - k) / (127.0 * 127.0));
}

// The concave curve turned around, so convexEntry(k) equals 1 - concaveEntry(127 - k) and entry 64
// is about 0.876. Here the logarithm of zero falls at k = 0.
double convexEntry(int k)
{
    if (k <= 0)
        return 0.0;
    if (k >= 127)
        return 1.0;
    return 1.0 + (20.0 / 96.0) * std::log10(static_cast<double>(k) * k / (127.0 * 127.0));
}

cXModulatorList listOf(std::initializer_list<cXModulator> modulators)
{
    cXModulatorList list;
    for (const cXModulator& modulator : modulators)
        list.set(modulator);
    return list;
}

// The amount comes before the transform and the destination: 960, then 0, then 10. A
// cXModulatorKey takes no amount, since modulators that differ only in amount share one identity.
const cXModulator kVelocityToAttenuation(source(kConcave, 0, 1, kVelocity), cXModulatorSource(), 960, 0, 10);
} // namespace

TEST(XModulatorSource, EveryCurveCodeAtTheRangeEdges)
{
    const float c126 = static_cast<float>(concaveEntry(126));
    const float v126 = static_cast<float>(convexEntry(126));
    struct Case
    {
        std::uint32_t type, bipolar, negative;
        float atZero, atCentre, atTop; // raw 0, 64, 127
    };
    // Unipolar curves with the negative flag read the mirrored entry, so raw 64 looks up 127 - 64
    // = 63. The bipolar concave and convex rows fit a lookup by twice the distance from 64, signed
    // by the side: raw 0 is 128 steps down and saturates at -1, raw 127 is 126 steps up, hence
    // c126 and not 1. There the negative flag flips the sign instead. The linear bipolar centre is
    // 2 x 64 / 127 - 1, about 0.008 rather than 0.
    const Case cases[] = {
        { kLinear, 0, 0, 0.0f, 64.0f / 127.0f, 1.0f },
        { kLinear, 0, 1, 1.0f, 1.0f - 64.0f / 127.0f, 0.0f },
        { kLinear, 1, 0, -1.0f, 128.0f / 127.0f - 1.0f, 1.0f },
        { kLinear, 1, 1, 1.0f, 1.0f - 128.0f / 127.0f, -1.0f },
        { kConcave, 0, 0, 0.0f, static_cast<float>(concaveEntry(64)), 1.0f },
        { kConcave, 0, 1, 1.0f, static_cast<float>(concaveEntry(63)), 0.0f },
        { kConcave, 1, 0, -1.0f, 0.0f, c126 },
        { kConcave, 1, 1, 1.0f, 0.0f, -c126 },
        { kConvex, 0, 0, 0.0f, static_cast<float>(convexEntry(64)), 1.0f },
        { kConvex, 0, 1, 1.0f, static_cast<float>(convexEntry(63)), 0.0f },
        { kConvex, 1, 0, -1.0f, 0.0f, v126 },
        { kConvex, 1, 1, 1.0f, 0.0f, -v126 },
        { kSwitch, 0, 0, 0.0f, 1.0f, 1.0f },
        { kSwitch, 0, 1, 1.0f, 0.0f, 0.0f },
        { kSwitch, 1, 0, -1.0f, 1.0f, 1.0f },
        { kSwitch, 1, 1, 1.0f, -1.0f, -1.0f },
        // An unknown curve type gives nothing, not the raw controller value.
        { 4, 0, 0, 0.0f, 0.0f, 0.0f },
        { 63, 1, 1, 0.0f, 0.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.type * 4 + c.bipolar * 2 + c.negative);
        const cXModulatorSource src = source(c.type, c.bipolar, c.negative, kController1);
        EXPECT_FLOAT_EQ(valueAt(src, 0), c.atZero);
        EXPECT_FLOAT_EQ(valueAt(src, 64), c.atCentre);
        EXPECT_FLOAT_EQ(valueAt(src, 127), c.atTop);
    }
    // The switch turns at 64.
    EXPECT_FLOAT_EQ(valueAt(source(kSwitch, 0, 0, kController1), 63), 0.0f);
    EXPECT_FLOAT_EQ(valueAt(source(kSwitch, 1, 0, kController1), 63), -1.0f);
}

TEST(XModulatorSource, CurveTablesFollowTheLogarithmicFormulas)
{
    const cXModulatorSource concave = source(kConcave, 0, 0, kController1);
    const cXModulatorSource convex = source(kConvex, 0, 0, kController1);
    for (int k = 0; k < 128; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(valueAt(concave, static_cast<std::int16_t>(k)), static_cast<float>(concaveEntry(k)));
        EXPECT_FLOAT_EQ(valueAt(convex, static_cast<std::int16_t>(k)), static_cast<float>(convexEntry(k)));
    }
    // Beyond the 0..127 scale the curves saturate.
    EXPECT_FLOAT_EQ(valueAt(concave, 200), 1.0f);
    EXPECT_FLOAT_EQ(valueAt(convex, -5), 0.0f);
}

TEST(XModulatorSource, RangesAndSourcesWithoutValue)
{
    // The wheel is divided by 16384, not by its highest reading, so 8192 lands on exactly 0 and
    // 16383 stops just short of 1, at about 0.99988.
    const cXModulatorSource wheel = source(kLinear, 1, 0, kPitchWheel);
    EXPECT_FLOAT_EQ(valueAt(wheel, 8192), 0.0f);
    EXPECT_FLOAT_EQ(valueAt(wheel, 0), -1.0f);
    EXPECT_FLOAT_EQ(valueAt(wheel, 16383), 2.0f * 16383.0f / 16384.0f - 1.0f);
    // Concave on the 0..127 scale whatever the range: the wheel is past its top at once.
    EXPECT_FLOAT_EQ(valueAt(source(kConcave, 0, 0, kPitchWheel), 8192), 1.0f);

    for (std::uint32_t index : { 2u, 3u, 10u, 13u, 16u, 18u, 19u, 20u, 127u, 128u, 255u })
        EXPECT_FLOAT_EQ(valueAt(source(kLinear, 0, 0, index), 127), 1.0f) << index;

    // Index 5 holds a reading of 100, so using it by mistake would give 100 / 127 instead of 0.
    // The counter check at the end covers both the loop and the source-less case: neither may
    // consult the readings.
    FixedSources sources;
    sources.m_values[5] = 100;
    for (std::uint32_t index : { 1u, 5u, 15u, 17u, 21u, 126u, 256u })
        EXPECT_FLOAT_EQ(source(kLinear, 0, 0, index).getValue(sources), 0.0f) << index;
    EXPECT_FLOAT_EQ(cXModulatorSource().getValue(sources), 1.0f); // no source: neutral
    EXPECT_EQ(sources.m_reads, 0);
}

// A key is fixed at note-on only if both its sources are. Index 0, no source, belongs to the fixed
// set; otherwise a velocity key without an amount source could not qualify.
TEST(XModulatorSource, NoteOnSources)
{
    for (std::uint32_t index = 0; index < 256; ++index)
    {
        const bool fixed = index == 0 || index == 2 || index == 3 || index == 18 || index == 19;
        EXPECT_EQ(source(kLinear, 0, 0, index).isNoteOn(), fixed) << index;
    }
    const cXModulatorKey both(source(kLinear, 0, 0, kVelocity), cXModulatorSource(), 0, 10);
    const cXModulatorKey mixed(source(kLinear, 0, 0, kVelocity), source(kLinear, 0, 0, kController7), 0, 10);
    EXPECT_TRUE(both.isNoteOn());
    EXPECT_FALSE(mixed.isNoteOn());
}

TEST(XModulatorKey, ValueIsAmountTimesSourcesTruncatedTowardZero)
{
    FixedSources sources;
    sources.m_values[kVelocity] = 127;
    EXPECT_EQ(kVelocityToAttenuation.m_key.getValue(sources, 960).m_value, 0);
    sources.m_values[kVelocity] = 0;
    const cXGenerator full = kVelocityToAttenuation.m_key.getValue(sources, 960);
    EXPECT_EQ(full.m_id, 10u);
    EXPECT_EQ(full.m_value, 960);

    const cXModulatorKey modWheel(source(kLinear, 0, 0, kController1), cXModulatorSource(), 0, 49);
    sources.m_values[kController1] = 64;
    EXPECT_EQ(modWheel.getValue(sources, 50).m_value, 25); // 25.2
    // The product is -25.197. Cutting toward zero gives -25, where rounding down would give -26.
    EXPECT_EQ(modWheel.getValue(sources, -50).m_value, -25);

    // An amount of 0 settles the product in advance, so the key must return without reading any
    // source.
    FixedSources untouched;
    EXPECT_EQ(modWheel.getValue(untouched, 0).m_value, 0);
    EXPECT_EQ(untouched.m_reads, 0);
}

TEST(XModulatorKey, IdentityCoversAllTenNumbersAndOrdersByDestinationFirst)
{
    const cXModulatorKey base(source(1, 0, 1, 2), source(0, 0, 0, 0), 0, 10);
    cXModulatorKey other = base;
    EXPECT_EQ(base, other);
    // Raises one number at a time and leaves the other nine equal to base, which shows that each
    // number takes part in both equality and ordering, and that the ordering holds in one
    // direction only.
    for (int field = 0; field < 10; ++field)
    {
        other = base;
        std::uint32_t* numbers[] = { &other.m_primary.m_type,
                                     &other.m_primary.m_bipolar,
                                     &other.m_primary.m_negative,
                                     &other.m_primary.m_index,
                                     &other.m_amountSource.m_type,
                                     &other.m_amountSource.m_bipolar,
                                     &other.m_amountSource.m_negative,
                                     &other.m_amountSource.m_index,
                                     &other.m_transform,
                                     &other.m_destination };
        *numbers[field] += 1;
        EXPECT_NE(base, other) << field;
        EXPECT_TRUE(base < other) << field;
        EXPECT_FALSE(other < base) << field;
    }

    // Destination before transform before amount source before primary; signed comparison.
    const cXModulatorKey lowDestination(source(3, 1, 1, 255), source(3, 1, 1, 255), 9, 9);
    EXPECT_TRUE(lowDestination < base);
    const cXModulatorKey lowTransform(source(3, 1, 1, 255), source(3, 1, 1, 255), 0, 10);
    const cXModulatorKey highTransform(source(0, 0, 0, 0), source(0, 0, 0, 0), 1, 10);
    EXPECT_TRUE(lowTransform < highTransform);
    // Read as signed this is -1 and sorts before the default key; as an unsigned number it would
    // sort last.
    const cXModulatorKey negativeDestination(source(0, 0, 0, 0), source(0, 0, 0, 0), 0, 0xFFFFFFFFu);
    EXPECT_TRUE(negativeDestination < cXModulatorKey());
    // Within a source: index before negative before bipolar before type.
    EXPECT_TRUE(cXModulatorKey(source(3, 1, 1, 2), {}, 0, 10) < cXModulatorKey(source(0, 0, 0, 3), {}, 0, 10));
    // The left key has the larger bipolar and type values, so it comes first only if the negative
    // flag is compared before them. The next line does the same for bipolar against type.
    EXPECT_TRUE(cXModulatorKey(source(3, 1, 0, 2), {}, 0, 10) < cXModulatorKey(source(0, 0, 1, 2), {}, 0, 10));
    EXPECT_TRUE(cXModulatorKey(source(3, 0, 1, 2), {}, 0, 10) < cXModulatorKey(source(0, 1, 1, 2), {}, 0, 10));
}

TEST(XModulatorList, DefaultAndDisableListsHoldTheirEntriesInKeyOrder)
{
    struct Row
    {
        cXModulatorSource primary;
        cXModulatorSource amountSource;
        std::int16_t amount;
        std::uint32_t destination;
    };
    // In key order: destination, then (amount sources all but one none) primary index.
    const Row expected[] = {
        { source(kConcave, 0, 1, 2), {}, 960, 10 },
        { source(kConcave, 0, 1, 20), {}, 960, 10 },
        { source(kConcave, 0, 1, 135), {}, 960, 10 },
        { source(kConcave, 0, 1, 139), {}, 960, 10 },
        { source(kLinear, 1, 0, 14), source(kLinear, 0, 0, 16), 12700, 12 },
        { source(kLinear, 1, 0, 138), {}, 1000, 23 },
        { source(kLinear, 0, 0, 13), {}, 50, 49 },
        { source(kLinear, 0, 0, 129), {}, 50, 49 },
    };
    // Must stop the test on failure, because the loop indexes expected with a running counter and
    // a ninth entry would read past its end.
    ASSERT_EQ(cXModulatorListDefault.getCount(), 8);
    int i = 0;
    for (const cXModulator& modulator : cXModulatorListDefault)
    {
        SCOPED_TRACE(i);
        const Row& row = expected[i++];
        EXPECT_EQ(modulator.m_key, cXModulatorKey(row.primary, row.amountSource, 0, row.destination));
        EXPECT_EQ(modulator.m_amount, row.amount);
    }

    ASSERT_EQ(cXModulatorListDisable.getCount(), 1);
    const cXModulator& only = *cXModulatorListDisable.begin();
    EXPECT_EQ(only.m_key, cXModulatorKey(expected[1].primary, {}, 0, 10));
    EXPECT_EQ(only.m_amount, 960);
}

TEST(XModulatorList, SetMergeAndAddFollowIdentity)
{
    cXModulatorList list = listOf({ kVelocityToAttenuation });
    // Differing only in the transform: a second entry.
    cXModulator transformed = kVelocityToAttenuation;
    transformed.m_key.m_transform = 2;
    list.set(transformed);
    EXPECT_EQ(list.getCount(), 2);

    // merge replaces the amount of the same identity (an amount 0 switches a default off).
    cXModulatorList merged = cXModulatorListDefault;
    // The entry with amount 0 stays in the list, so the count remains 8 and find still returns it.
    merged.merge(listOf({ cXModulator(kVelocityToAttenuation.m_key, 0) }));
    EXPECT_EQ(merged.getCount(), 8);
    EXPECT_EQ(merged.find(kVelocityToAttenuation.m_key)->m_amount, 0);

    // add sums amounts of the same identity and inserts new ones with their own amount.
    cXModulatorList preset = listOf({ cXModulator(kVelocityToAttenuation.m_key, -200), transformed });
    cXModulatorList instrument = listOf({ kVelocityToAttenuation });
    // The shared identity becomes 960 - 200 = 760; the transformed entry has no counterpart in the
    // instrument and arrives with its own 960.
    instrument.add(preset);
    EXPECT_EQ(instrument.getCount(), 2);
    EXPECT_EQ(instrument.find(kVelocityToAttenuation.m_key)->m_amount, 760);
    EXPECT_EQ(instrument.find(transformed.m_key)->m_amount, 960);

    // Sums stay within the 16-bit amount rather than wrapping to the other sign.
    cXModulatorList high = listOf({ cXModulator(kVelocityToAttenuation.m_key, 32000) });
    // The sum of 33000 exceeds the 16-bit range and is held at 32767; wrapping would give -32536.
    high.add(cXModulator(kVelocityToAttenuation.m_key, 1000));
    EXPECT_EQ(high.find(kVelocityToAttenuation.m_key)->m_amount, 32767);

    instrument.clear();
    EXPECT_EQ(instrument.getCount(), 0);
    EXPECT_EQ(instrument.find(kVelocityToAttenuation.m_key), nullptr);
}

TEST(XModulatorList, ModulateAddsTheContributionsOfItsDestinationOnly)
{
    FixedSources sources;
    sources.m_values[kVelocity] = 0;    // concave negative: full 960
    sources.m_values[kController7] = 0; // full 960, but not fixed at note-on
    sources.m_values[139] = 127;        // expression up: nothing
    sources.m_values[20] = 127;         // component source up: nothing
    sources.m_values[kPitchWheel] = 16383;
    sources.m_values[16] = 2;

    cXGenerator attenuation(10, 100);
    // Four defaults aim at generator 10. The readings open two of them fully and shut the other
    // two, and the sum goes on top of the 100 already there.
    cXModulatorListDefault.modulate(attenuation, sources);
    EXPECT_EQ(attenuation.m_value, 100 + 960 + 960);

    cXGenerator atNoteOn(10, 100);
    // Velocity is fixed at note-on and counts; source 135 is not and is left out, although its
    // reading would give another 960.
    cXModulatorListDefault.modulateNoteOn(atNoteOn, sources);
    EXPECT_EQ(atNoteOn.m_value, 100 + 960);

    // Pitch wheel x sensitivity x 12700 to fine tune: (2 x 16383 / 16384 - 1) x 2/127 x 12700.
    cXGenerator fine(12);
    cXModulatorListDefault.modulate(fine, sources);
    // The product is about 199.98 and loses its fraction.
    EXPECT_EQ(fine.m_value, 199);

    cXGenerator untouched(14);
    cXModulatorListDefault.modulate(untouched, sources);
    EXPECT_EQ(untouched.m_value, 13824);

    // A modulator of an unknown curve type contributes nothing.
    const cXModulatorList unknown = listOf({ cXModulator(source(4, 0, 0, kController1), {}, 50, 0, 49) });
    sources.m_values[kController1] = 127;
    cXGenerator vibrato(49, 3);
    unknown.modulate(vibrato, sources);
    EXPECT_EQ(vibrato.m_value, 3);
}

TEST(XModulatorList, SourceFlagsCollectTheDestinationsOfASource)
{
    std::uint8_t flags[kXGeneratorCount] = {};
    flags[10] = 1;
    flags[12] = 4;
    flags[23] = 1;
    const int count = static_cast<int>(kXGeneratorCount);
    // Flags are looked up by destination and ORed over the modulators that use the given source in
    // either role. Source 135 drives destination 10, whose flag is 1.
    EXPECT_EQ(cXModulatorListDefault.getSourceFlags(flags, count, 135), 1);
    EXPECT_EQ(cXModulatorListDefault.getSourceFlags(flags, count, 16), 4); // as amount source
    EXPECT_EQ(cXModulatorListDefault.getSourceFlags(flags, count, 14), 4);
    EXPECT_EQ(cXModulatorListDefault.getSourceFlags(flags, count, 129), 0); // destination 49 has no flag
    EXPECT_EQ(cXModulatorListDefault.getSourceFlags(flags, count, 5), 0);
    // A count of 12 allows destinations 0 to 11, so the 4 stored at index 12 must not be picked
    // up.
    EXPECT_EQ(cXModulatorListDefault.getSourceFlags(flags, 12, 14), 0); // destination 12 beyond count

    const cXModulatorList both =
        listOf({ cXModulator(source(0, 0, 0, 129), {}, 10, 0, 10), cXModulator(source(0, 0, 0, 129), {}, 10, 0, 12) });
    EXPECT_EQ(both.getSourceFlags(flags, count, 129), 5);
}
