/*
 * Checks the bank model beneath the zone search: instrument zones and their key index, lists that
 * report bad indexes, bank renumbering, global zones and sample ownership. An instrument zone list
 * works in two phases: zones are added in any order, then finalise sorts them and fills the index,
 * and a later add or clear drops the sorted state. getFirstZone gives a starting place for a scan
 * rather than a match: 255 if no zone holds the indexed key, and 0 whenever the list is unsorted.
 */
#include "SoundTestSupport.h"

#include "cXfont.h"
#include "support/CapturedLog.h"
#include "cLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
cXInstrumentZone* zoneOf(int keyLow, int keyHigh, int tag = 0)
{
    auto* zone = new cXInstrumentZone;
    zone->m_keyLow = keyLow;
    zone->m_keyHigh = keyHigh;
    zone->m_component = tag;
    return zone;
}

cXPreset* presetAt(const cXProgram& program)
{
    auto* preset = new cXPreset;
    preset->m_program = program;
    return preset;
}

// Does one lookup while errors are captured and returns what was logged, so a caller can check the
// null result together with the message, or the absence of one.
template <typename List>
std::string indexErrors(const List& list, int index, bool expectNull)
{
    CapturedLog errors({ cLog::kError });
    const auto* element = list.get(index);
    EXPECT_EQ(element == nullptr, expectNull) << index;
    return errors.text();
}
} // namespace

TEST(XInstrumentZoneList, FourZoneIndexAtEveryBoundary)
{
    cXInstrumentZoneList zones;
    // Added out of order; sorted by lower key they are 0: 0-30, 1: 25-50, 2: 60-108, 3: 100-127.
    zones.add(zoneOf(60, 108));
    zones.add(zoneOf(100, 127));
    zones.add(zoneOf(25, 50));
    zones.add(zoneOf(0, 30));
    EXPECT_FALSE(zones.m_sorted);
    EXPECT_EQ(zones.getFirstZone(60), 0); // not sorted yet: every search starts at 0

    zones.finalise();
    ASSERT_TRUE(zones.m_sorted);
    const int lows[] = { 0, 25, 60, 100 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(zones.get(i)->m_keyLow, lows[i]);

    struct Case
    {
        int key;
        int first;
    };
    // Key 31 skips zone 0, which ends at 30, and keys 51 to 59 lie in a gap and give 255. From 109
    // up the entry of key 108 is used, so key 120 starts at zone 2 although only zone 3 holds it;
    // a scan from there still arrives at it.
    const Case cases[] = {
        { -1, 0 },  { 0, 0 },   { 15, 0 },  { 20, 0 },   { 21, 0 },   { 24, 0 },  { 25, 0 },
        { 30, 0 },  { 31, 1 },  { 50, 1 },  { 51, 255 }, { 59, 255 }, { 60, 2 },  { 99, 2 },
        { 100, 2 }, { 108, 2 }, { 109, 2 }, { 120, 2 },  { 127, 2 },  { 500, 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(zones.getFirstZone(c.key), c.first) << c.key;

    // Adding clears the sorted state until the next finalise.
    zones.add(zoneOf(40, 45));
    EXPECT_FALSE(zones.m_sorted);
    // In a sorted list key 45 would skip the zone 0-30 and start at index 1.
    EXPECT_EQ(zones.getFirstZone(45), 0);
}

TEST(XInstrumentZoneList, ZonesOutsideTheIndexedKeysAndTheFullRange)
{
    cXInstrumentZoneList outside;
    // The two zones stop one key short of the indexed range on either side, so all its entries
    // read 255.
    outside.add(zoneOf(0, 20));
    outside.add(zoneOf(109, 127));
    outside.finalise();
    for (int key = 21; key <= 108; ++key)
        EXPECT_EQ(outside.m_firstZone[key - 21], 255) << key;
    EXPECT_EQ(outside.getFirstZone(120), 255); // key 108's entry, though zone 1 holds key 120

    cXInstrumentZoneList full;
    // Added first but sorted second, so the zone that holds every key takes index 0 and fills the
    // whole index with it.
    full.add(zoneOf(30, 40));
    full.add(zoneOf(0, 127));
    full.finalise();
    for (int key = 21; key <= 108; ++key)
        EXPECT_EQ(full.m_firstZone[key - 21], 0) << key;
}

TEST(XInstrumentZoneList, SortedUpTo256ZonesAndSearchedFromZeroAbove)
{
    // Three zones per key from 21 on: zone i holds key 21 + i / 3.
    auto build = [](cXInstrumentZoneList& zones, int count) {
        for (int i = count - 1; i >= 0; --i)
            zones.add(zoneOf(21 + i / 3, 21 + i / 3));
    };
    cXInstrumentZoneList most;
    build(most, 256);
    most.finalise();
    ASSERT_TRUE(most.m_sorted);
    EXPECT_EQ(most.getFirstZone(21), 0);
    EXPECT_EQ(most.getFirstZone(22), 3);
    // Zone 252 is the first of the three on this key, since 21 + 252 / 3 = 105.
    EXPECT_EQ(most.getFirstZone(105), 252);
    // The 256th zone (index 255) alone holds key 106: its index reads like "no zone".
    EXPECT_EQ(most.getFirstZone(106), 255);
    EXPECT_EQ(most.get(255)->m_keyLow, 106);
    EXPECT_EQ(most.getFirstZone(107), 255);

    cXInstrumentZoneList tooMany;
    build(tooMany, 257);
    tooMany.finalise();
    // Above 256 zones finalise leaves the order alone, so a scan has to begin at 0 to miss
    // nothing.
    EXPECT_FALSE(tooMany.m_sorted);
    EXPECT_EQ(tooMany.get(0)->m_keyLow, 21 + 256 / 3); // left in the order added
    for (int key : { 0, 21, 60, 106, 108, 120 })
        EXPECT_EQ(tooMany.getFirstZone(key), 0) << key;
}

TEST(XInstrumentZoneList, ComponentFlagsSurviveClear)
{
    cXInstrumentZoneList zones;
    zones.add(zoneOf(0, 127, 2));
    zones.add(zoneOf(0, 127, 34));
    zones.add(zoneOf(0, 127, 35)); // beyond the recorded tags
    EXPECT_TRUE(zones.hasComponent(2));
    EXPECT_TRUE(zones.hasComponent(34));
    EXPECT_FALSE(zones.hasComponent(0));
    // Tags outside the recorded span are answered with false, even though a zone tagged 35 was
    // added.
    EXPECT_FALSE(zones.hasComponent(35));
    EXPECT_FALSE(zones.hasComponent(-1));

    zones.finalise();
    // Clearing empties the zones but keeps the tags, so hasComponent tells which tags have been
    // added at some time, not which are present now.
    zones.clear();
    EXPECT_EQ(zones.getCount(), 0);
    EXPECT_FALSE(zones.m_sorted);
    EXPECT_TRUE(zones.hasComponent(2));
    EXPECT_TRUE(zones.hasComponent(34));
}

TEST(XOwningLists, OutOfRangeIndexLogsTheListsTextOnce)
{
    cXfont font;
    font.m_sampleList.add(new cXSample);
    font.m_instrumentList.add(new cXInstrument);
    font.m_presetList.add(new cXPreset);
    auto* preset = new cXPreset;
    font.m_presetList.add(preset);
    preset->m_zoneList.add(new cXPresetZone);
    auto* instrument = new cXInstrument;
    font.m_instrumentList.add(instrument);
    instrument->m_zoneList.add(zoneOf(0, 127));

    const std::string presetText = "Wrong Preset Index!!!\n";
    const std::string sampleText = "Wrong Sample Index!!!\n";
    const std::string instrumentText = "Wrong Instrument Index!!!\n";
    EXPECT_EQ(countOf(indexErrors(font.m_presetList, 2, true), presetText), 1);
    EXPECT_EQ(countOf(indexErrors(font.m_sampleList, 1, true), sampleText), 1);
    EXPECT_EQ(countOf(indexErrors(font.m_instrumentList, 2, true), instrumentText), 1);
    // Both kinds of zone list report with the instrument text rather than one of their own.
    EXPECT_EQ(countOf(indexErrors(preset->m_zoneList, 1, true), instrumentText), 1);
    EXPECT_EQ(countOf(indexErrors(instrument->m_zoneList, 1, true), instrumentText), 1);
    EXPECT_EQ(countOf(indexErrors(font.m_presetList, -1, true), presetText), 1);

    EXPECT_EQ(indexErrors(font.m_presetList, 1, false), "");
    EXPECT_EQ(font.m_presetList.get(1), preset);
    EXPECT_EQ(indexErrors(instrument->m_zoneList, 0, false), "");

    font.m_presetList.clear();
    EXPECT_EQ(font.m_presetList.getCount(), 0);
}

TEST(Xfont, SetBlockMovesEveryPresetToTheNewBankLsb)
{
    cXfont font;
    EXPECT_EQ(font.m_block, 0);
    EXPECT_EQ(font.m_size, 0);
    font.m_presetList.add(presetAt(cXProgram(0, 0, 0)));
    font.m_presetList.add(presetAt(cXProgram(4, 1, 0)));
    font.m_presetList.add(presetAt(cXProgram(4, 1, 0))); // a twin: the first wins
    ASSERT_EQ(font.findPreset(cXProgram(4, 1, 0)), font.m_presetList.get(1));

    // Replaces the third number of each program and leaves the other two alone, so the preset
    // answers to (4, 1, 7) and no longer to (4, 1, 0). Of the twins, the first in the list still
    // wins.
    font.setBlock(7);
    EXPECT_EQ(font.m_block, 7);
    EXPECT_EQ(font.findPreset(cXProgram(4, 1, 0)), nullptr);
    EXPECT_EQ(font.findPreset(cXProgram(4, 1, 7)), font.m_presetList.get(1));
    EXPECT_EQ(font.findPreset(cXProgram(0, 0, 7)), font.m_presetList.get(0));
    EXPECT_EQ(font.findPreset(cXProgram(1, 0, 7)), nullptr);

    font.setFileName("/data/bank.qvs");
    EXPECT_EQ(font.m_fileName, "/data/bank.qvs");
}

TEST(XPreset, PluginTypesComeFromTheGlobalZone)
{
    cXPreset preset;
    // A preset without a global zone must answer 0 for both types, the same as one whose global
    // zone sets neither.
    EXPECT_EQ(preset.getPluginType(), 0);
    EXPECT_EQ(preset.getPluginSubType(), 0);

    preset.setGlobalZone(new cXPresetZone);
    EXPECT_EQ(preset.getPluginType(), 0); // table default
    auto* global = new cXPresetZone;
    global->set(cXGenerator(29, 2));
    global->set(cXGenerator(61, 3));
    preset.setGlobalZone(global); // replaces (and deletes) the first
    EXPECT_EQ(preset.m_globalZone.get(), global);
    EXPECT_EQ(preset.getPluginType(), 2);
    EXPECT_EQ(preset.getPluginSubType(), 3);

    cXInstrument instrument;
    instrument.setGlobalZone(zoneOf(0, 127));
    instrument.setGlobalZone(zoneOf(10, 20));
    EXPECT_EQ(instrument.m_globalZone->m_keyLow, 10);
}

TEST(XSampleData, TakesTheArraysAndFreesThem)
{
    cXSampleData data;
    EXPECT_EQ(data.m_count, 0u);
    EXPECT_EQ(data.m_samples24, nullptr);
    std::unique_ptr<std::int16_t[]> words(new std::int16_t[4] { 1, -2, 3, -4 });
    // Keeps the address from before the move, which leaves words empty, so the check below can
    // tell a handover from a copy.
    std::int16_t* raw = words.get();
    data.take(4, std::move(words), nullptr);
    EXPECT_EQ(data.m_samples.get(), raw); // no copy
    EXPECT_EQ(data.m_count, 4u);
    data.free();
    EXPECT_EQ(data.m_count, 0u);
    EXPECT_EQ(data.m_samples, nullptr);

    const cXSample sample;
    EXPECT_TRUE(sample.m_name.empty());
    EXPECT_EQ(sample.m_start + sample.m_end + sample.m_loopStart + sample.m_loopEnd + sample.m_sampleRate, 0u);
    EXPECT_EQ(sample.m_sampleData, nullptr);
}
