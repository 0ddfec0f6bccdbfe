/*
 * Checks how a key, a velocity and a component tag are matched to pairs of preset zone and
 * instrument zone, and how a pair is merged into one voice zone. TestBank builds a one-preset bank
 * in memory; finish has to follow the last added zone, because it sorts the instrument zones, up
 * to 256 of them, and builds the key index the search starts from. The helpers walk and
 * voiceZoneOf then drive the iterator, one collecting index pairs, the other merging the first
 * match. Zone pointers stay usable after finish, but instrument zone indexes follow the sorted
 * order.
 */
#include "SoundTestSupport.h"

#include "cXZoneIterator.h"
#include "cXfont.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "cLog.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The sound suite counts heap allocations through this replacement.
Q8M_COUNTING_OPERATOR_NEW

namespace
{
struct Range
{
    int low;
    int high;
};
constexpr Range kAll = { 0, 127 };

// A one-preset bank built in memory.
class TestBank
{
public:
    TestBank()
    {
        m_preset = new cXPreset;
        m_font.m_presetList.add(m_preset);
    }

    cXInstrument* addInstrument(const char* name)
    {
        auto* instrument = new cXInstrument;
        instrument->m_name = name;
        m_font.m_instrumentList.add(instrument);
        return instrument;
    }

    // Gives each zone a sample of its own, named S0, S1 and so on by the number already in the
    // bank, so the sample identifies the zone. The tag is set before add, because the zone list
    // answers hasComponent as soon as a zone is in.
    cXInstrumentZone* addZone(cXInstrument* instrument, Range keys, Range velocities = kAll, int tag = 0)
    {
        auto* sample = new cXSample;
        sample->m_name = "S" + std::to_string(m_font.m_sampleList.getCount());
        m_font.m_sampleList.add(sample);
        auto* zone = new cXInstrumentZone;
        setRanges(*zone, keys, velocities);
        zone->m_component = tag;
        zone->m_sample = sample;
        instrument->m_zoneList.add(zone);
        return zone;
    }

    cXPresetZone* addPresetZone(cXInstrument* instrument, Range keys = kAll, Range velocities = kAll)
    {
        auto* zone = new cXPresetZone;
        setRanges(*zone, keys, velocities);
        zone->m_instrument = instrument;
        m_preset->m_zoneList.add(zone);
        return zone;
    }

    // Finalises every instrument, as the reader does once its zones are in.
    const cXPreset* finish()
    {
        // Preset zones are not finalised: they keep the order of adding, so their indexes can be
        // read straight from the test.
        for (int i = 0; i < m_font.m_instrumentList.getCount(); ++i)
            m_font.m_instrumentList.get(i)->m_zoneList.finalise();
        return m_preset;
    }

    cXfont m_font;
    cXPreset* m_preset;

private:
    static void setRanges(cXZone& zone, Range keys, Range velocities)
    {
        zone.m_keyLow = keys.low;
        zone.m_keyHigh = keys.high;
        zone.m_velocityLow = velocities.low;
        zone.m_velocityHigh = velocities.high;
    }
};

using Pairs = std::vector<std::pair<int, int>>;

Pairs walk(const cXPreset* preset, int key, int velocity, int tag)
{
    Pairs pairs;
    cXZoneIterator it(preset, key, velocity, tag);
    for (it.begin(); !it.isEnd(); it.next())
        pairs.emplace_back(it.m_presetZoneIndex, it.m_instrumentZoneIndex);
    return pairs;
}

// Fills a voice zone from the first match for component 0. The check is an EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
cXVoiceZone voiceZoneOf(const cXPreset* preset, int key, int velocity, bool defaults = true)
{
    cXZoneIterator it(preset, key, velocity, 0);
    it.m_useDefaultModulators = defaults;
    it.begin();
    EXPECT_FALSE(it.isEnd());
    cXVoiceZone zone;
    it.getVoiceZone(zone);
    return zone;
}

// Must stay above the keys that use it: objects in one source file are initialised in the order of
// their definition.
const cXModulatorSource kNone;
const cXModulatorKey kVelocityKey(cXModulatorSource(1, 0, 1, 2), kNone, 0, 10);
const cXModulatorKey kModWheelKey(cXModulatorSource(0, 0, 0, 129), kNone, 0, 49);
// Has no twin in the default list, where source 13 goes to destination 49, so merging it adds an
// entry. The two keys above do match defaults, with amounts 960 and 50.
const cXModulatorKey kPressureToCutoffKey(cXModulatorSource(0, 0, 0, 13), kNone, 0, 14);
} // namespace

TEST(XZoneIterator, VoiceZoneRangesAreTheIntersection)
{
    TestBank bank;
    cXInstrument* piano = bank.addInstrument("Piano");
    cXInstrumentZone* zone = bank.addZone(piano, { 50, 65 }, { 50, 127 });
    bank.addPresetZone(piano, { 60, 72 }, { 10, 100 });
    // The narrower bound wins at each end: keys max(50, 60) = 60 to min(65, 72) = 65, velocities
    // max(50, 10) = 50 to min(127, 100) = 100.
    const cXVoiceZone voice = voiceZoneOf(bank.finish(), 62, 80);
    EXPECT_EQ(voice.m_keyLow, 60);
    EXPECT_EQ(voice.m_keyHigh, 65);
    EXPECT_EQ(voice.m_velocityLow, 50);
    EXPECT_EQ(voice.m_velocityHigh, 100);
    EXPECT_EQ(voice.m_sample, zone->m_sample);
    EXPECT_STREQ(voice.m_name, "Piano");
    EXPECT_EQ(voice.m_component, 0);

    // Outside either range the pair is not found.
    EXPECT_TRUE(walk(bank.m_preset, 59, 80, 0).empty());
    EXPECT_TRUE(walk(bank.m_preset, 66, 80, 0).empty());
    EXPECT_TRUE(walk(bank.m_preset, 62, 101, 0).empty());
    EXPECT_TRUE(walk(bank.m_preset, 62, 49, 0).empty());
    EXPECT_EQ(walk(bank.m_preset, 65, 100, 0), (Pairs { { 0, 0 } }));
}

TEST(XZoneIterator, OnlyZonesOfTheAskingComponent)
{
    TestBank bank;
    cXInstrument* noises = bank.addInstrument("Noises");
    bank.addZone(noises, { 64, 127 }, kAll, 2);
    bank.addZone(noises, { 0, 63 }, kAll, 2);
    bank.addZone(noises, { 60, 70 }, kAll, 2);
    bank.addZone(noises, { 60, 70 }, { 0, 99 }, 2); // velocity 100 is outside
    bank.addZone(noises, { 62, 66 }, kAll, 10);
    bank.addPresetZone(noises);
    const cXPreset* preset = bank.finish();

    EXPECT_TRUE(walk(preset, 64, 100, 0).empty()); // no zone tagged 0
    // Sorted zones 1 and 4 remain: zone 0 ends at key 63, zone 2 stops at velocity 99 and zone 3
    // has tag 10. The checks look zones up by index because sorting has changed the order of
    // adding.
    const Pairs tagged = walk(preset, 64, 100, 2);
    ASSERT_EQ(tagged.size(), 2u);
    // Sorted by lower key: 0-63, 60-70, 60-70 (velocity 0-99), 62-66, 64-127.
    EXPECT_EQ(noises->m_zoneList.get(tagged[0].second)->m_keyLow, 60);
    EXPECT_EQ(noises->m_zoneList.get(tagged[0].second)->m_velocityHigh, 127);
    EXPECT_EQ(noises->m_zoneList.get(tagged[1].second)->m_keyLow, 64);
    EXPECT_EQ(walk(preset, 64, 100, 10), (Pairs { { 0, 3 } }));
    EXPECT_TRUE(walk(preset, 64, 100, 35).empty());

    cXZoneIterator it(preset, 64, 100, 2);
    it.begin();
    cXVoiceZone voice;
    it.getVoiceZone(voice);
    EXPECT_EQ(voice.m_component, 2);
}

TEST(XZoneIterator, EachPresetZoneYieldsItsInstrumentsZonesInTurn)
{
    TestBank bank;
    cXInstrument* layer = bank.addInstrument("Layer");
    bank.addZone(layer, { 0, 127 });
    bank.addZone(layer, { 40, 80 });
    cXInstrument* other = bank.addInstrument("Other");
    bank.addZone(other, { 0, 127 });
    bank.addPresetZone(layer);
    bank.addPresetZone(other, { 0, 10 }); // does not hold the key
    bank.addPresetZone(layer);
    // Preset zones 0 and 2 share one instrument, whose zones come out once for each. The preset
    // position moves on only after the instrument's zones are used up.
    EXPECT_EQ(walk(bank.finish(), 64, 100, 0), (Pairs { { 0, 0 }, { 0, 1 }, { 2, 0 }, { 2, 1 } }));

    cXZoneIterator it(bank.m_preset, 64, 100, 0);
    EXPECT_TRUE(it.isEnd()); // construction does not search
    EXPECT_TRUE(it.m_useDefaultModulators);
    // The search begins after the given pair, not at it. Pair (0, 1) is the last of preset zone 0,
    // and preset zone 1 ends at key 10, so the next match is (2, 0).
    ASSERT_TRUE(it.find(0, 1));
    EXPECT_EQ(it.m_presetZoneIndex, 2);
    EXPECT_EQ(it.m_instrumentZoneIndex, 0);
}

// The key index covers 21 to 108, and keys above it borrow the entry of key 108. Key 120 therefore
// finds the zone 100-127, which holds 108, but not the zone 110-127, where no zone holds 108 and
// the search starts past the end. Keys below 21 start at zone 0.
TEST(XZoneIterator, KeyIndexBoundsTheSearch)
{
    {
        TestBank bank;
        cXInstrument* high = bank.addInstrument("High");
        bank.addZone(high, { 110, 127 });
        bank.addPresetZone(high);
        EXPECT_TRUE(walk(bank.finish(), 120, 100, 0).empty()); // key 108's entry is past the end
    }
    {
        TestBank bank;
        cXInstrument* high = bank.addInstrument("High");
        bank.addZone(high, { 100, 127 });
        bank.addPresetZone(high);
        EXPECT_EQ(walk(bank.finish(), 120, 100, 0), (Pairs { { 0, 0 } }));
    }
    {
        TestBank bank;
        cXInstrument* low = bank.addInstrument("Low");
        bank.addZone(low, { 30, 40 });
        bank.addZone(low, { 0, 10 });
        bank.addPresetZone(low);
        EXPECT_EQ(walk(bank.finish(), 5, 100, 0), (Pairs { { 0, 0 } })); // below 21: from zone 0
    }
}

TEST(XZoneIterator, LargeInstrumentsSortedAt256AndScannedWholeAbove)
{
    // Puts three zones on each key from 21 up, added in descending order so that sorted and
    // unsorted lists give different indexes. With 256 zones the last i is 255, and 21 + 255 / 3 =
    // 106 is held by one zone only; with 257, both i = 255 and i = 256 fall on 106.
    auto build = [](TestBank& bank, int count) {
        cXInstrument* many = bank.addInstrument("Many");
        for (int i = count - 1; i >= 0; --i)
            bank.addZone(many, { 21 + i / 3, 21 + i / 3 });
        bank.addPresetZone(many);
        return bank.finish();
    };
    TestBank sorted;
    const cXPreset* preset = build(sorted, 256);
    // A start of 255 usually lies past the end and means that no zone holds the key. With 256
    // zones it is also a real index, and a scan from there still finds the zone.
    EXPECT_EQ(walk(preset, 106, 100, 0), (Pairs { { 0, 255 } })); // the 256th zone, whose index is 255
    EXPECT_EQ(walk(preset, 21, 100, 0), (Pairs { { 0, 0 }, { 0, 1 }, { 0, 2 } }));
    EXPECT_TRUE(walk(preset, 107, 100, 0).empty());

    TestBank unsorted;
    preset = build(unsorted, 257);
    // Left in the order added (descending keys): every zone is looked at.
    EXPECT_EQ(walk(preset, 106, 100, 0), (Pairs { { 0, 0 }, { 0, 1 } }));
    EXPECT_EQ(walk(preset, 21, 100, 0), (Pairs { { 0, 254 }, { 0, 255 }, { 0, 256 } }));
}

TEST(XZoneIterator, NoPresetOrNoPairEndsAtOnceAndVoiceZoneStaysCleared)
{
    EXPECT_TRUE(walk(nullptr, 60, 100, 0).empty());
    TestBank empty;
    EXPECT_TRUE(walk(empty.finish(), 60, 100, 0).empty());

    cXZoneIterator it(nullptr, 60, 100, 0);
    it.begin();
    it.next(); // at the end: nothing happens
    EXPECT_TRUE(it.isEnd());
    EXPECT_EQ(it.m_presetZoneIndex, -1);
    EXPECT_EQ(it.m_instrumentZoneIndex, -1);

    cXVoiceZone voice;
    EXPECT_STREQ(voice.m_name, "Voice");
    // Leftovers show what getVoiceZone resets when the iterator has no pair: the ranges return to
    // 0-127 and both lists are emptied, while component and name stay as they were.
    voice.m_keyLow = 40;
    voice.set(cXGenerator(14, 1));
    voice.merge(cXModulatorListDefault);
    voice.m_component = 9;
    CapturedLog errors({ cLog::kError });
    it.getVoiceZone(voice);
    EXPECT_EQ(countOf(errors.text(), "Invalid iterator value cXZoneIterator.\n"), 1);
    EXPECT_EQ(voice.m_keyLow, 0);
    EXPECT_EQ(voice.m_keyHigh, 127);
    // The base list is spelled out because cXVoiceZone gets a getCount from both its generator
    // list and its modulator list, and a plain call would be ambiguous.
    EXPECT_EQ(voice.cXGeneratorList::getCount(), 0);
    EXPECT_EQ(voice.cXModulatorList::getCount(), 0);
    EXPECT_EQ(voice.m_component, 9);
    EXPECT_STREQ(voice.m_name, "Voice");
}

TEST(XZoneIterator, DefaultModulatorsOnAndOff)
{
    TestBank bank;
    cXInstrument* plain = bank.addInstrument("Plain");
    bank.addZone(plain, kAll);
    bank.addPresetZone(plain);
    const cXPreset* preset = bank.finish();

    const cXVoiceZone withDefaults = voiceZoneOf(preset, 60, 100, true);
    ASSERT_EQ(withDefaults.cXModulatorList::getCount(), 8);
    auto expected = cXModulatorListDefault.begin();
    for (const cXModulator& modulator : withDefaults)
    {
        EXPECT_EQ(modulator.m_key, expected->m_key);
        EXPECT_EQ(modulator.m_amount, expected->m_amount);
        ++expected;
    }

    const cXVoiceZone without = voiceZoneOf(preset, 60, 100, false);
    // Switching the defaults off does not leave the list empty: the single entry of the disable
    // list takes their place.
    ASSERT_EQ(without.cXModulatorList::getCount(), 1);
    EXPECT_EQ(without.begin()->m_key, cXModulatorListDisable.begin()->m_key);
}

TEST(XZoneIterator, InstrumentLevelsOverridePresetLevelsAdd)
{
    TestBank bank;
    cXInstrument* piano = bank.addInstrument("Piano");
    auto* instrumentGlobal = new cXInstrumentZone;
    instrumentGlobal->set(cXGenerator(23, 100));
    instrumentGlobal->set(cXGenerator(22, 5));
    piano->setGlobalZone(instrumentGlobal);
    cXInstrumentZone* local = bank.addZone(piano, kAll);
    local->set(cXGenerator(23, -50));
    local->set(cXGenerator(14, 8000));

    auto* presetGlobal = new cXPresetZone;
    presetGlobal->set(cXGenerator(10, 20));
    presetGlobal->set(cXGenerator(11, 2));
    bank.m_preset->setGlobalZone(presetGlobal);
    cXPresetZone* presetZone = bank.addPresetZone(piano);
    presetZone->set(cXGenerator(10, 30));
    presetZone->set(cXGenerator(14, -1000));
    presetZone->set(cXGenerator(17, 100));

    // Within the instrument, and likewise within the preset, a local value replaces the global
    // one. The preset's result is then added to the instrument's value, or to the table default if
    // the instrument has none, so generator 10 ends at 0 + 30 and not at 50.
    const cXVoiceZone voice = voiceZoneOf(bank.finish(), 60, 100);
    struct Expect
    {
        std::uint32_t id;
        std::int32_t value;
    };
    const Expect expected[] = {
        { 23, -50 },    // local over global
        { 22, 5 },      // global alone
        { 14, 7000 },   // 8000 - 1000
        { 10, 30 },     // preset local over preset global, added to the default 0
        { 11, 2 },      // preset global alone
        { 17, -11850 }, // added to the default -11950
    };
    for (const Expect& e : expected)
    {
        EXPECT_TRUE(voice.contains(e.id)) << e.id;
        EXPECT_EQ(voice.get(e.id).m_value, e.value) << e.id;
    }
    // Only the six identifiers set at some level are stored; untouched table defaults do not
    // count.
    EXPECT_EQ(voice.cXGeneratorList::getCount(), 6);

    // Without an instrument-level value the preset's adds to the table default.
    local->cXGeneratorList::clear();
    EXPECT_EQ(voiceZoneOf(bank.m_preset, 60, 100).get(14).m_value, 12824);
}

TEST(XZoneIterator, ModulatorLevelsCombineByIdentity)
{
    TestBank bank;
    cXInstrument* piano = bank.addInstrument("Piano");
    cXInstrumentZone* local = bank.addZone(piano, kAll);
    local->set(cXModulator(kVelocityKey, 0)); // switches the velocity default off

    auto* presetGlobal = new cXPresetZone;
    presetGlobal->set(cXModulator(kModWheelKey, 30));
    presetGlobal->set(cXModulator(kPressureToCutoffKey, -40));
    bank.m_preset->setGlobalZone(presetGlobal);
    cXPresetZone* presetZone = bank.addPresetZone(piano);
    presetZone->set(cXModulator(kModWheelKey, 20)); // overrides the preset global one
    presetZone->set(cXModulator(kVelocityKey, -200));

    const cXVoiceZone voice = voiceZoneOf(bank.finish(), 60, 100);
    // Eight defaults plus the entry without a twin; the other keys only change amounts. The 20 on
    // the mod wheel key has replaced the preset global 30 before it is added, so the result is 70
    // and not 100.
    EXPECT_EQ(voice.cXModulatorList::getCount(), 9);
    EXPECT_EQ(voice.find(kVelocityKey)->m_amount, -200);        // 0 + -200
    EXPECT_EQ(voice.find(kModWheelKey)->m_amount, 70);          // default 50 + preset 20
    EXPECT_EQ(voice.find(kPressureToCutoffKey)->m_amount, -40); // preset global, no twin

    // With the defaults on and no instrument-level twin, the preset amount adds to 960.
    local->cXModulatorList::clear();
    EXPECT_EQ(voiceZoneOf(bank.m_preset, 60, 100).find(kVelocityKey)->m_amount, 760);
}

// All four levels carry both a generator and a modulator, so the counted loop goes through
// replacing, adding and inserting entries.
TEST(XZoneIterator, VoiceZoneRefillAllocatesNothing)
{
    TestBank bank;
    cXInstrument* piano = bank.addInstrument("A Long Instrument Name Of 32");
    auto* instrumentGlobal = new cXInstrumentZone;
    instrumentGlobal->set(cXGenerator(22, 5));
    instrumentGlobal->set(cXModulator(kPressureToCutoffKey, 10));
    piano->setGlobalZone(instrumentGlobal);
    cXInstrumentZone* local = bank.addZone(piano, kAll);
    local->set(cXGenerator(14, 8000));
    local->set(cXModulator(kModWheelKey, 5));
    auto* presetGlobal = new cXPresetZone;
    presetGlobal->set(cXGenerator(10, 20));
    presetGlobal->set(cXModulator(kVelocityKey, 10));
    bank.m_preset->setGlobalZone(presetGlobal);
    cXPresetZone* presetZone = bank.addPresetZone(piano);
    presetZone->set(cXGenerator(14, -1000));
    presetZone->set(cXModulator(cXModulatorKey(cXModulatorSource(0, 0, 0, 130), kNone, 0, 23), 7));
    const cXPreset* preset = bank.finish();

    cXVoiceZone voice;
    int allocations = 0;
    {
        // The voice zone is built before counting starts, so only searching and filling are
        // measured, the first fill included. The count is copied out while the counter lives, and
        // the gtest check stays outside because it may allocate.
        AllocationCounter counter;
        for (int note = 0; note < 4; ++note)
        {
            cXZoneIterator it(preset, 60 + note, 100, 0);
            for (it.begin(); !it.isEnd(); it.next())
                it.getVoiceZone(voice);
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(voice.cXModulatorList::getCount(), 10);
    EXPECT_EQ(voice.get(14).m_value, 7000);
    EXPECT_STREQ(voice.m_name, "A Long Instrument Na"); // the 20 characters a bank name holds
}
