/*
 * Holds two tables of effect parameters, the plug-in's cEfxTable and the engine's cEfxType,
 * against one reference, the effect list from the test support. Since both are compared by the
 * same type and index numbers, a number has to mean the same parameter in either table. The
 * remaining tests cover the texts made from the display types, type numbers outside the table and
 * the manual controller.
 */
#include "ParameterDisplayText.h"
#include "cEfxTable.h"
#include "support/EffectListRows.h"
#include "cEfxType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EfxTable, RowsMatchTheEffectList)
{
    const cEfxTable table;
    int total = 0;
    for (int type = 0; type < cEfxTable::kTypeCount; ++type)
    {
        const cEfxTypeInfo& row = table.getEfxType(type);
        // The reference rows are found by type number, so their order has to be that of the table.
        const EffectListType& expected = kEffectListTypes[type];
        EXPECT_STREQ(row.name, expected.name) << type;
        EXPECT_EQ(row.count, expected.count) << expected.name;
        EXPECT_EQ(row.mainParam1, expected.main1) << expected.name;
        EXPECT_EQ(row.mainParam2, expected.main2) << expected.name;
        EXPECT_EQ(row.manualParam, expected.manual) << expected.name;
        EXPECT_LE(row.count, cEfxTable::kMaxParams);
        total += row.count;
    }
    // Equals the number of entries asserted in the next test, so the counts per type add up to the
    // whole list.
    EXPECT_EQ(total, 97);
}

TEST(EfxTable, EveryEntryMatchesTheEffectList)
{
    const cEfxTable table;
    ASSERT_EQ(std::size(kEffectListEntries), 97u);
    for (const EffectListEntry& expected : kEffectListEntries)
    {
        const cEfxTypeInfo& row = table.getEfxType(expected.type);
        // Fatal, because the index is used right after this to read from params.
        ASSERT_LT(expected.index, row.count);
        const cEfxParamInfo& entry = row.params[expected.index];
        const std::string where = std::string(row.name) + ":" + expected.name;
        EXPECT_STREQ(entry.name, expected.name) << where;
        EXPECT_EQ(entry.min, expected.min) << where;
        EXPECT_EQ(entry.max, expected.max) << where;
        EXPECT_EQ(entry.def, expected.def) << where;
        EXPECT_EQ(entry.displayType, expected.displayType) << where;
    }
}

// The engine's catalogue gives the plug-in its ranges: its numbers are those of the effect list,
// except the defaults that the effect types' own lists give differently (the plug-in starts a
// newly chosen type with the effect list's values, a bank's effect settings with the engine's).
TEST(EfxTable, EngineCatalogueHasTheNumbersOfTheEffectList)
{
    struct EngineDefault
    {
        int type, index, def;
    };
    // Each row holds a type, a parameter index and the default that the engine has there.
    constexpr EngineDefault kEngineDefaults[] = {
        { 15, 3, 5 }, { 16, 1, 0 }, { 16, 3, 5 }, { 16, 4, 25 }, { 16, 5, 33 }, { 16, 6, 33 },
    };
    for (int type = 0; type < cEfxTable::kTypeCount; ++type)
        EXPECT_EQ(cEfxType::getPrmCount(type), kEffectListTypes[type].count) << kEffectListTypes[type].name;
    for (const EffectListEntry& expected : kEffectListEntries)
    {
        const cEfxPrm* prm = cEfxType::getPrm(expected.type, expected.index);
        // Fatal, because the pointer is dereferenced below.
        ASSERT_NE(prm, nullptr) << expected.type << ":" << expected.index;
        const std::string where = std::string(kEffectListTypes[expected.type].name) + ":" + expected.name;
        EXPECT_EQ(prm->getIndex(), expected.index) << where;
        EXPECT_EQ(prm->getMinimum(), expected.min) << where;
        EXPECT_EQ(prm->getMaximum(), expected.max) << where;
        // Starts as the list's default and is replaced when both type and index match a row above.
        // Type 16, index 4 therefore expects 25, while type 16, index 2 has no row and keeps the
        // list's value.
        int def = expected.def;
        for (const EngineDefault& engine : kEngineDefaults)
            if (engine.type == expected.type && engine.index == expected.index)
                def = engine.def;
        EXPECT_EQ(prm->getDefault(), def) << where;
    }
}

TEST(EfxTable, EveryDefaultLiesInItsRangeAndHasAText)
{
    const cEfxTable table;
    for (int type = 0; type < cEfxTable::kTypeCount; ++type)
    {
        const cEfxTypeInfo& row = table.getEfxType(type);
        for (int p = 0; p < row.count; ++p)
        {
            const cEfxParamInfo& entry = row.params[p];
            EXPECT_LE(entry.min, entry.def) << row.name << ":" << entry.name;
            EXPECT_LE(entry.def, entry.max) << row.name << ":" << entry.name;
            // Every value of the range has a text of its own, and the text reads back to it.
            for (int value = entry.min; value <= entry.max; ++value)
            {
                const std::string text = prmValueToText(value, entry.displayType);
                EXPECT_NE(text, "-") << row.name << ":" << entry.name << " " << value;
                // Reading back also rules out shared texts: if two values gave the same text, it
                // could be read as only one of them, and the other would fail.
                EXPECT_EQ(prmTextToValue(text, entry.displayType), value)
                    << row.name << ":" << entry.name << " '" << text << "'";
            }
        }
    }
}

// A number below the table gives "Thru" and one above it "Compressor", so a type out of range
// still yields a usable row.
TEST(EfxTable, TypeIsClampedToTheTable)
{
    const cEfxTable table;
    EXPECT_STREQ(table.getEfxType(-3).name, "Thru");
    EXPECT_STREQ(table.getEfxType(40).name, "Compressor");
}

TEST(EfxTable, ManualControllerDrivesOnlyWahAndCutFilter)
{
    const cEfxTable table;
    struct Case
    {
        int type, controller;
        bool driven;
        int index, value;
    };
    // The controller value is passed on unscaled, 127 as 127, to parameter 1 of type 15 and
    // parameter 0 of type 16. As 0 is a proper value too, the returned bool alone tells whether
    // the type is driven. The -1 and 0 in the undriven rows are fillers that are not compared.
    constexpr Case kCases[] = {
        { 15, 127, true, 1, 127 }, { 15, 0, true, 1, 0 },   { 16, 64, true, 0, 64 },
        { 16, 1, true, 0, 1 },     { 5, 64, false, -1, 0 }, { 0, 64, false, -1, 0 },
    };
    for (const Case& c : kCases)
    {
        // Set anew for each case, so that a result left from the previous one cannot pass for this
        // one's.
        int index = -1;
        int value = 0;
        EXPECT_EQ(table.getManualValue(c.type, c.controller, index, value), c.driven) << c.type;
        if (c.driven)
        {
            EXPECT_EQ(index, c.index);
            EXPECT_EQ(value, c.value);
        }
    }
}
