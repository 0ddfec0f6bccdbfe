/*
 * Checks the effect parameter list and the small program and control containers. Effect ids form
 * three groups starting at 0, 200 and 400: the first id of a group holds the effect type, and the
 * 16 ids from 100 above it hold that type's parameters. Storing a type rewrites its parameter
 * block, so the order of calls matters, and merging depends on the same rule. Contents are
 * compared as id and value pairs in ascending id order, and captured log text is used to check
 * warnings and dumps.
 */
#include "SoundTestSupport.h"

#include "cXControlList.h"
#include "cXEffectPrm.h"
#include "cXProgram.h"
#include "cEfxType.h"
#include "support/CapturedLog.h"
#include "cLog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using Pairs = std::vector<std::pair<int, int>>;

Pairs pairsOf(const std::vector<cXEffectPrm>& prms)
{
    Pairs pairs;
    for (const cXEffectPrm& prm : prms)
        pairs.emplace_back(prm.m_id, prm.m_value);
    return pairs;
}

// Chorus (type 5): Rate, Intensity, Feedback, Balance, Pre-Delay, Phase.
const Pairs kChorusDefaultsInGroupA = { { 100, 12 }, { 101, 25 }, { 102, 0 }, { 103, 50 }, { 104, 7 }, { 105, 18 } };

// Four entries for each group. The type is 0, which has no parameters, so the blocks from 100, 300
// and 500 hold nothing.
const Pairs kDefaultList = { { 0, 0 },     { 1, 1 },   { 2, 127 }, { 3, 0 },   { 200, 0 },   { 201, 1 },
                             { 202, 127 }, { 203, 0 }, { 400, 0 }, { 401, 1 }, { 402, 127 }, { 403, 0 } };
} // namespace

// Each inequality changes a single field, so a comparison that skips one fails here. A
// default-built program equals one with all zeros.
TEST(XProgram, EqualOnlyWhenAllThreeFieldsAre)
{
    const cXProgram program(5, 1, 7);
    EXPECT_EQ(program, cXProgram(5, 1, 7));
    EXPECT_NE(program, cXProgram(6, 1, 7));
    EXPECT_NE(program, cXProgram(5, 2, 7));
    EXPECT_NE(program, cXProgram(5, 1, 8));
    const cXProgram none;
    EXPECT_EQ(none, cXProgram(0, 0, 0));
}

TEST(XEffectPrmList, TypeReplacesItsBlockParametersWithTheTypeDefaults)
{
    cXEffectPrmList list;
    list.set(cXEffectPrm(101, 80));
    list.set(cXEffectPrm(301, 9)); // another block: kept
    list.set(cXEffectPrm(0, 5));
    // Setting type 5 drops the 80 stored at 101 and loads six defaults, so 101 becomes 25. The
    // pairs stay in id order, which puts 301 after the block.
    Pairs expected = { { 0, 5 } };
    expected.insert(expected.end(), kChorusDefaultsInGroupA.begin(), kChorusDefaultsInGroupA.end());
    expected.emplace_back(301, 9);
    EXPECT_EQ(pairsOf(list.getAll()), expected);

    // Parameters after the type are kept; before it they are lost.
    list.set(cXEffectPrm(101, 80));
    EXPECT_EQ(pairsOf(list.getRange(101, 101)), (Pairs { { 101, 80 } }));
    list.set(cXEffectPrm(0, 5));
    EXPECT_EQ(pairsOf(list.getRange(101, 101)), (Pairs { { 101, 25 } }));

    // Thru has no parameters: its block is emptied.
    list.set(cXEffectPrm(200, 0));
    // 301 held 9 until the type at 200 was set, so the empty range shows that the block was
    // cleared.
    EXPECT_TRUE(list.getRange(300, 315).empty());
    EXPECT_EQ(pairsOf(list.getRange(200, 200)), (Pairs { { 200, 0 } }));

    // A number that names no type also clears and adds nothing.
    list.set(cXEffectPrm(400, 99));
    EXPECT_TRUE(list.getRange(500, 515).empty());
}

TEST(XEffectPrmList, TypeDefaultsMatchTheCatalogueInEveryGroup)
{
    for (int type = 0; type < 25; ++type)
    {
        SCOPED_TRACE(type);
        // A parameter block starts 100 above the id of its type: base 300 goes with type id 200.
        for (int base : { 100, 300, 500 })
        {
            cXEffectPrmList list;
            list.set(cXEffectPrm(base - 100, type));
            Pairs expected;
            for (int i = 0; i < cEfxType::getPrmCount(type); ++i)
                if (const cEfxPrm* prm = cEfxType::getPrm(type, i))
                    expected.emplace_back(base + prm->getIndex(), prm->getDefault());
            EXPECT_EQ(pairsOf(list.getRange(base, base + 15)), expected);
        }
    }
}

TEST(XEffectPrmList, DefaultListLogsEachGroupAndHoldsTwelveEntries)
{
    cXEffectPrmList list;
    list.set(cXEffectPrm(105, 3));
    // Capture starts after the set call, so the six lines counted below come from setDefault
    // alone: one clear and one init for each of three groups.
    CapturedLog info({ cLog::kInfo });
    list.setDefault();
    const std::string log = info.text();
    EXPECT_EQ(pairsOf(list.getAll()), kDefaultList);
    EXPECT_TRUE(list.getRange(100, 115).empty());
    for (const char* group : { "A", "B", "C" })
    {
        EXPECT_EQ(countOf(log, std::string("Clear Parameter List (Group ") + group + ")\n"), 1) << group;
        EXPECT_EQ(countOf(log, std::string("Init Parameter List (Group ") + group + ")\n"), 1) << group;
    }
    EXPECT_LT(log.find("Clear Parameter List (Group A)"), log.find("Init Parameter List (Group A)"));
    EXPECT_EQ(countOf(log, "\n"), 6);
}

TEST(XEffectPrmList, MergeRangeCopyAndClear)
{
    cXEffectPrmList common;
    common.setDefault();
    common.set(cXEffectPrm(0, 5));
    cXEffectPrmList explicitPrms;
    explicitPrms.set(cXEffectPrm(101, 50));
    explicitPrms.set(cXEffectPrm(2, 90));
    // Only ids present in the other list are replaced: 101 goes from 25 to 50, while 100 keeps the
    // chorus default 12.
    common.merge(explicitPrms);
    EXPECT_EQ(pairsOf(common.getRange(101, 101)), (Pairs { { 101, 50 } }));
    EXPECT_EQ(pairsOf(common.getRange(2, 2)), (Pairs { { 2, 90 } }));
    EXPECT_EQ(pairsOf(common.getRange(100, 100)), (Pairs { { 100, 12 } }));

    // A merged type, taken in id order, loads its defaults before later ids of the other list.
    cXEffectPrmList typed;
    // Storing 200 clears the block at 300. If 301 went in first, its 44 would be lost.
    typed.set(cXEffectPrm(200, 0));
    typed.set(cXEffectPrm(301, 44));
    cXEffectPrmList target;
    target.merge(typed);
    EXPECT_EQ(pairsOf(target.getAll()), (Pairs { { 200, 0 }, { 301, 44 } }));

    cXEffectPrmList copy(common);
    // Both ends of the range are included, so this removes six entries, while the copy made before
    // keeps its own six.
    common.eraseRange(100, 105);
    EXPECT_TRUE(common.getRange(100, 115).empty());
    EXPECT_EQ(copy.getRange(100, 115).size(), 6u);
    copy = common;
    EXPECT_EQ(pairsOf(copy.getAll()), pairsOf(common.getAll()));
    EXPECT_TRUE(common.getRange(5, 4).empty());

    common.clear();
    EXPECT_TRUE(common.getAll().empty());
}

TEST(XEffectPrmList, IdsOutsideTheEffectUnitAreRefusedAndRangesClipped)
{
    cXEffectPrmList list;
    // 599 is the highest id accepted. Refused ids leave the list unchanged and log one warning
    // each.
    list.set(cXEffectPrm(599, 7));
    CapturedLog log({ cLog::kWarning });
    list.set(cXEffectPrm(600, 1));
    list.set(cXEffectPrm(-1, 1));
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "WARNING Effect parameter id 600 out of range",
                                                       "WARNING Effect parameter id -1 out of range" }));
    EXPECT_EQ(pairsOf(list.getAll()), (Pairs { { 599, 7 } }));
    EXPECT_EQ(pairsOf(list.getRange(-100, 1000)), (Pairs { { 599, 7 } }));

    // The visits see what getRange returns.
    list.setDefault();
    Pairs visited;
    // The visit covers 200 to 203 and 400 to 403, since setDefault leaves the block at 300 empty.
    list.forEachInRange(200, 403, [&visited](const cXEffectPrm& prm) { visited.emplace_back(prm.m_id, prm.m_value); });
    EXPECT_EQ(visited, pairsOf(list.getRange(200, 403)));
    // The negative start is clipped to 0, so 0, 1 and 2 go and 3 remains.
    list.eraseRange(-5, 2);
    EXPECT_EQ(pairsOf(list.getRange(0, 3)), (Pairs { { 3, 0 } }));
}

TEST(XControlList, IndicesOutsideTheSixAreIgnored)
{
    cXControlList controls;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(controls.get(i), 0);
    controls.set(6, 3);
    controls.set(-1, 3);
    // Reads outside 0 to 5 give 0, and the two ignored writes must not have reached a valid slot.
    for (int i = -2; i < 9; ++i)
        EXPECT_EQ(controls.get(i), 0) << i;
    controls.set(5, 29);
    EXPECT_EQ(controls.get(5), 29);

    cXControlList copy;
    copy.copyFrom(controls);
    EXPECT_EQ(copy.get(5), 29);
    controls.clear();
    EXPECT_EQ(controls.get(5), 0);
    EXPECT_EQ(copy.get(5), 29);
}

TEST(XControlList, DumpNamesValuesOnlyInsideTheTable)
{
    cXControlList controls;
    // Values are stored unchecked, so 30 and -1 reach the dump, which prints Error None for them.
    const int values[] = { 1, 0, 29, 30, -1, 4 };
    for (int i = 0; i < 6; ++i)
        controls.set(i, values[i]);
    CapturedLog info({ cLog::kInfo });
    controls.dump();
    const std::string log = info.text();
    const char* expected[] = { "Control 0: 1 (Hammer Noise)\n", "Control 1: 0 (None)\n",
                               "Control 2: 29 (Mic)\n",         "Control 3: 30 (Error None)\n",
                               "Control 4: -1 (Error None)\n",  "Control 5: 4 (String Resonance)\n" };
    std::size_t at = 0;
    for (const char* line : expected)
    {
        // Searching from the previous match makes the order of the lines count.
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << log;
        at = found;
    }
    EXPECT_EQ(countOf(log, "\n"), 6);

    const char* names[] = { "None",
                            "Hammer Noise",
                            "Key Off Noise",
                            "Damper Noise",
                            "String Resonance",
                            "Off Noise",
                            "Bell",
                            "Growl",
                            "Cabinet Resonance",
                            "Click On",
                            "Click Off",
                            "Percussion",
                            "Ride",
                            "Attack",
                            "Hold",
                            "Decay",
                            "Sustain",
                            "Release",
                            "On Noise",
                            "Damper Reso",
                            "Polyphonic",
                            "Pluck",
                            "String Noise",
                            "Amp Noise",
                            "Blow",
                            "Key Noise",
                            "Cutoff",
                            "Resonance",
                            "Line",
                            "Mic" };
    // Valid part numbers run from 0 to 29, and on either side getPartName returns null.
    for (int value = 0; value < 30; ++value)
        EXPECT_STREQ(cXControlList::getPartName(value), names[value]);
    EXPECT_EQ(cXControlList::getPartName(30), nullptr);
    EXPECT_EQ(cXControlList::getPartName(-1), nullptr);
}
