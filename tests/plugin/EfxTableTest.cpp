#include "ParameterDisplayText.h"
#include "cEfxTable.h"
#include "cEfxType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct ExpectedEntry
{
    int type, index;
    const char* name;
    int min, max, def, displayType;
};

struct ExpectedRow
{
    const char* name;
    int count, main1, main2, manual;
};

// Transcribed from the product's effect list, independently of the table under test.
constexpr ExpectedRow kRows[] = {
    { "Thru", 0, -1, -1, -1 },      { "EPTremolo", 2, 0, 1, -1 },       { "Equalizer", 10, 1, 3, -1 },
    { "Vibrato", 2, 0, 1, -1 },     { "Flanger", 6, 0, 1, -1 },         { "Chorus", 6, 0, 1, -1 },
    { "Phaser", 4, 0, 1, -1 },      { "Reverb", 5, 0, 2, -1 },          { "Delay", 5, 2, 3, -1 },
    { "Cross Delay", 5, 2, 3, -1 }, { "TripleTap Delay", 9, 3, 7, -1 }, { "Rotary", 4, 0, 3, -1 },
    { "Tremolo", 2, 0, 1, -1 },     { "Tremolo Pan", 3, 0, 1, -1 },     { "Overdrive", 7, 0, 1, -1 },
    { "Wah-Wah", 13, 4, 7, 1 },     { "Cut Filter", 7, 0, 3, 0 },       { "Compressor", 7, 0, 1, -1 },
};

constexpr ExpectedEntry kEntries[] = {
    { 1, 0, "Speed", 2, 250, 41, 3 },
    { 1, 1, "Intensity", 0, 100, 33, 2 },
    { 2, 0, "Low Freq", -2, 7, 3, 4 },
    { 2, 1, "Low Gain", -12, 12, 0, 7 },
    { 2, 2, "High Freq", -2, 7, 3, 6 },
    { 2, 3, "High Gain", -12, 12, 0, 7 },
    { 2, 4, "Mid1 Freq", -2, 20, 8, 5 },
    { 2, 5, "Mid1 Gain", -12, 12, 0, 7 },
    { 2, 6, "Mid1 Q", 0, 6, 3, 8 },
    { 2, 7, "Mid2 Freq", -2, 20, 16, 5 },
    { 2, 8, "Mid2 Gain", -12, 12, 0, 7 },
    { 2, 9, "Mid2 Q", 0, 6, 3, 8 },
    { 3, 0, "Rate", 2, 250, 87, 3 },
    { 3, 1, "Intensity", 0, 100, 16, 2 },
    { 4, 0, "Rate", 2, 250, 3, 3 },
    { 4, 1, "Intensity", 0, 100, 50, 2 },
    { 4, 2, "Feedback", -48, 48, 33, 10 },
    { 4, 3, "Balance", 0, 100, 50, 2 },
    { 4, 4, "PreDelay", 0, 100, 0, 11 },
    { 4, 5, "Phase", 0, 18, 9, 12 },
    { 5, 0, "Rate", 2, 250, 12, 3 },
    { 5, 1, "Intensity", 0, 100, 25, 2 },
    { 5, 2, "Feedback", -48, 48, 0, 10 },
    { 5, 3, "Balance", 0, 100, 50, 2 },
    { 5, 4, "PreDelay", 0, 100, 7, 11 },
    { 5, 5, "Phase", 0, 18, 18, 12 },
    { 6, 0, "Rate", 2, 250, 33, 3 },
    { 6, 1, "Intensity", 0, 100, 75, 2 },
    { 6, 2, "Feedback", -48, 48, 12, 10 },
    { 6, 3, "Phase", 0, 18, 9, 12 },
    { 7, 0, "Level", 0, 127, 25, 0 },
    { 7, 1, "Damping", 0, 127, 51, 0 },
    { 7, 2, "Room Size", 0, 127, 64, 0 },
    { 7, 3, "Width", 0, 127, 127, 0 },
    { 7, 4, "PreDelay", 0, 100, 0, 11 },
    { 8, 0, "Delay L", 0, 1000, 500, 11 },
    { 8, 1, "Delay R", 0, 1000, 500, 11 },
    { 8, 2, "Feedback", -48, 48, 12, 10 },
    { 8, 3, "Wet", 0, 100, 50, 2 },
    { 8, 4, "Dry", 0, 100, 100, 2 },
    { 9, 0, "Delay L", 0, 1000, 500, 11 },
    { 9, 1, "Delay R", 0, 1000, 250, 11 },
    { 9, 2, "Feedback", -48, 48, 12, 10 },
    { 9, 3, "Wet", 0, 100, 50, 2 },
    { 9, 4, "Dry", 0, 100, 100, 2 },
    { 10, 0, "Delay L", 0, 1000, 500, 11 },
    { 10, 1, "Delay R", 0, 1000, 125, 11 },
    { 10, 2, "Delay C", 0, 1000, 250, 11 },
    { 10, 3, "Feedback", -48, 48, 10, 10 },
    { 10, 4, "Level L", 0, 100, 50, 0 },
    { 10, 5, "Level R", 0, 100, 50, 0 },
    { 10, 6, "Level C", 0, 100, 100, 0 },
    { 10, 7, "Wet", 0, 100, 75, 2 },
    { 10, 8, "Dry", 0, 100, 100, 2 },
    { 11, 0, "Speed", 0, 1, 0, 13 },
    { 11, 1, "Brake", 0, 1, 0, 1 },
    { 11, 2, "Vibrato Sw", 0, 1, 0, 1 },
    { 11, 3, "Vibrato Type", 0, 5, 5, 14 },
    { 12, 0, "Speed", 2, 250, 108, 3 },
    { 12, 1, "Intensity", 0, 100, 50, 2 },
    { 13, 0, "Speed", 2, 250, 80, 3 },
    { 13, 1, "Intensity", 0, 100, 75, 2 },
    { 13, 2, "Phase", 0, 18, 9, 12 },
    { 14, 0, "Drive", 1, 100, 61, 0 },
    { 14, 1, "Tone", 1, 100, 60, 15 },
    { 14, 2, "Level", 0, 100, 100, 0 },
    { 14, 3, "Low Freq", 0, 7, 3, 4 },
    { 14, 4, "Low Gain", -12, 12, 0, 7 },
    { 14, 5, "High Freq", 0, 7, 3, 6 },
    { 14, 6, "High Gain", -12, 12, 0, 7 },
    { 15, 0, "Mode", 0, 2, 0, 16 },
    { 15, 1, "Manual", 0, 127, 127, 0 },
    { 15, 2, "Filter", 0, 3, 2, 18 },
    { 15, 3, "Low Freq", 1, 100, 3, 17 },
    { 15, 4, "High Freq", 1, 100, 25, 17 },
    { 15, 5, "Low Q", 5, 100, 33, 19 },
    { 15, 6, "High Q", 5, 100, 33, 19 },
    { 15, 7, "Lfo Rate", 2, 250, 20, 3 },
    { 15, 8, "Lfo Curve", 0, 1, 0, 20 },
    { 15, 9, "Balance", 0, 100, 100, 2 },
    { 15, 10, "Env Threshold", -40, 0, -22, 7 },
    { 15, 11, "Env Attack", 0, 250, 24, 11 },
    { 15, 12, "Env Release", 0, 1000, 710, 11 },
    { 16, 0, "Manual", 0, 127, 127, 0 },
    { 16, 1, "Slope", 0, 1, 1, 21 },
    { 16, 2, "Type", 0, 3, 0, 18 },
    { 16, 3, "Low Freq", 1, 100, 3, 17 },
    { 16, 4, "High Freq", 1, 100, 80, 17 },
    { 16, 5, "Low Q", 5, 100, 10, 19 },
    { 16, 6, "High Q", 5, 100, 10, 19 },
    { 17, 0, "Threshold", -40, 0, -12, 7 },
    { 17, 1, "Ratio", 0, 16, 6, 23 },
    { 17, 2, "Knee Width", 0, 10, 0, 22 },
    { 17, 3, "Attack Time", 0, 250, 10, 11 },
    { 17, 4, "Release Time", 0, 1000, 100, 11 },
    { 17, 5, "Makeup", -24, 24, 0, 7 },
    { 17, 6, "Stereo Link", 0, 1, 1, 1 },
};
} // namespace

TEST(EfxTable, RowsMatchTheEffectList)
{
    const cEfxTable table;
    int total = 0;
    for (int type = 0; type < cEfxTable::kTypeCount; ++type)
    {
        const cEfxTypeInfo& row = table.getEfxType(type);
        const ExpectedRow& expected = kRows[type];
        EXPECT_STREQ(row.name, expected.name) << type;
        EXPECT_EQ(row.count, expected.count) << expected.name;
        EXPECT_EQ(row.mainParam1, expected.main1) << expected.name;
        EXPECT_EQ(row.mainParam2, expected.main2) << expected.name;
        EXPECT_EQ(row.manualParam, expected.manual) << expected.name;
        EXPECT_LE(row.count, cEfxTable::kMaxParams);
        total += row.count;
    }
    EXPECT_EQ(total, 97);
}

TEST(EfxTable, EveryEntryMatchesTheEffectList)
{
    const cEfxTable table;
    ASSERT_EQ(std::size(kEntries), 97u);
    for (const ExpectedEntry& expected : kEntries)
    {
        const cEfxTypeInfo& row = table.getEfxType(expected.type);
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
    constexpr EngineDefault kEngineDefaults[] = {
        { 15, 3, 5 }, { 16, 1, 0 }, { 16, 3, 5 }, { 16, 4, 25 }, { 16, 5, 33 }, { 16, 6, 33 },
    };
    for (int type = 0; type < cEfxTable::kTypeCount; ++type)
        EXPECT_EQ(cEfxType::getPrmCount(type), kRows[type].count) << kRows[type].name;
    for (const ExpectedEntry& expected : kEntries)
    {
        const cEfxPrm* prm = cEfxType::getPrm(expected.type, expected.index);
        ASSERT_NE(prm, nullptr) << expected.type << ":" << expected.index;
        const std::string where = std::string(kRows[expected.type].name) + ":" + expected.name;
        EXPECT_EQ(prm->getIndex(), expected.index) << where;
        EXPECT_EQ(prm->getMinimum(), expected.min) << where;
        EXPECT_EQ(prm->getMaximum(), expected.max) << where;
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
                EXPECT_EQ(prmTextToValue(text, entry.displayType), value)
                    << row.name << ":" << entry.name << " '" << text << "'";
            }
        }
    }
}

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
    constexpr Case kCases[] = {
        { 15, 127, true, 1, 127 }, { 15, 0, true, 1, 0 },   { 16, 64, true, 0, 64 },
        { 16, 1, true, 0, 1 },     { 5, 64, false, -1, 0 }, { 0, 64, false, -1, 0 },
    };
    for (const Case& c : kCases)
    {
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
