/*
 * Checks the effect catalogue against a separately listed table of effect types and parameters,
 * and checks that the descriptors handed out by the catalogue agree with its rows. Types below
 * kShownTypeCount must match the table in both directions, while the rest up to kTypeCount must
 * have rows but no shown names. Each row carries two defaults, its own and the one shown to the
 * user: the table is compared with the shown one, the descriptors with the row's own. Pointers are
 * asserted before use where a lookup may fail, and failures are labelled with the type and index.
 */
#include "support/EffectListRows.h"
#include "cEfxCatalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Returns the first entry with this pair, or null if there is none. A duplicate entry is never
// reached, but the count comparison in the parameter test then fails.
const EffectListEntry* findEntry(int type, int index)
{
    for (const EffectListEntry& entry : kEffectListEntries)
        if (entry.type == type && entry.index == index)
            return &entry;
    return nullptr;
}

std::string where(int type, int index)
{
    return "type " + std::to_string(type) + " index " + std::to_string(index);
}
} // namespace

TEST(EfxCatalogue, ShownTypesHaveTheColumnsOfTheEffectList)
{
    // Asserted first because the loop indexes the list by the catalogue's type number; a shorter
    // list would be read past its end.
    ASSERT_EQ(std::size(kEffectListTypes), static_cast<std::size_t>(cEfxCatalogue::kShownTypeCount));
    for (int type = 0; type < cEfxCatalogue::kShownTypeCount; ++type)
    {
        const EffectListType& expected = kEffectListTypes[type];
        const cEfxCatalogueType* row = cEfxCatalogue::getType(type);
        ASSERT_NE(row, nullptr) << type;
        ASSERT_NE(row->shownName, nullptr) << type;
        EXPECT_STREQ(row->shownName, expected.name) << type;
        // The catalogue's count also bounds the parameter loops of the later tests, so a wrong one
        // would make them skip rows or run too far.
        EXPECT_EQ(row->count, expected.count) << expected.name;
        EXPECT_EQ(row->mainParam1, expected.main1) << expected.name;
        EXPECT_EQ(row->mainParam2, expected.main2) << expected.name;
        EXPECT_EQ(row->manualParam, expected.manual) << expected.name;
    }
}

// Every parameter of a shown type, checked both ways: each row of the catalogue has its entry in
// the effect list with the same range, shown default, name and display, and each entry its row.
TEST(EfxCatalogue, EveryShownParameterMatchesTheEffectList)
{
    std::size_t checked = 0;
    for (int type = 0; type < cEfxCatalogue::kShownTypeCount; ++type)
    {
        const cEfxCatalogueType& row = *cEfxCatalogue::getType(type);
        for (int index = 0; index < row.count; ++index)
        {
            const cEfxCatalogueRow& prm = row.rows[index];
            const EffectListEntry* expected = findEntry(type, index);
            ASSERT_NE(expected, nullptr) << where(type, index);
            ASSERT_NE(prm.shownName, nullptr) << where(type, index);
            EXPECT_STREQ(prm.shownName, expected->name) << where(type, index);
            EXPECT_EQ(prm.minimum, expected->min) << expected->name;
            EXPECT_EQ(prm.maximum, expected->max) << expected->name;
            EXPECT_EQ(prm.getShownDefault(), expected->def) << expected->name;
            EXPECT_EQ(static_cast<int>(prm.display), expected->displayType) << expected->name;
            ++checked;
        }
    }
    // Every row looked up its own distinct pair, so equal totals mean that no entry of the list
    // was left without a row.
    EXPECT_EQ(checked, std::size(kEffectListEntries));
    for (const EffectListEntry& entry : kEffectListEntries)
        EXPECT_LT(entry.index, cEfxCatalogue::getPrmCount(entry.type)) << where(entry.type, entry.index);
}

TEST(EfxCatalogue, TypesThePlugInDoesNotOfferShowNothing)
{
    for (int type = cEfxCatalogue::kShownTypeCount; type < cEfxCatalogue::kTypeCount; ++type)
    {
        const cEfxCatalogueType* row = cEfxCatalogue::getType(type);
        ASSERT_NE(row, nullptr) << type;
        EXPECT_EQ(row->shownName, nullptr) << type;
        // A type that is not offered still needs its parameters, as descriptors are made for it as
        // well.
        EXPECT_GT(row->count, 0) << type;
        for (int index = 0; index < row->count; ++index)
            EXPECT_EQ(row->rows[index].shownName, nullptr) << where(type, index);
    }
    // One below the range, the first number past it and one far beyond: each must give null rather
    // than a neighbouring row.
    for (int type : { -1, static_cast<int>(cEfxCatalogue::kTypeCount), 100 })
        EXPECT_EQ(cEfxCatalogue::getType(type), nullptr) << type;
}

// The descriptors that the bank model and the effect types read are made from the same rows.
TEST(EfxCatalogue, DescriptorsAreTheRows)
{
    int seen = 0;
    // Runs over all types, including those that are not shown, since descriptors exist for both.
    for (int type = 0; type < cEfxCatalogue::kTypeCount; ++type)
    {
        const cEfxCatalogueType& row = *cEfxCatalogue::getType(type);
        ASSERT_EQ(cEfxCatalogue::getPrmCount(type), row.count);
        for (int index = 0; index < row.count; ++index)
        {
            const cEfxPrm* prm = cEfxCatalogue::getPrm(type, index);
            ASSERT_NE(prm, nullptr) << where(type, index);
            EXPECT_EQ(prm->getIndex(), index);
            // The row's internal name is compared here, because shownName is null for types that
            // are not offered.
            EXPECT_STREQ(prm->getName(), row.rows[index].name) << where(type, index);
            EXPECT_EQ(prm->getMinimum(), row.rows[index].minimum) << where(type, index);
            EXPECT_EQ(prm->getMaximum(), row.rows[index].maximum) << where(type, index);
            EXPECT_EQ(prm->getDefault(), row.rows[index].defaultValue) << where(type, index);
            EXPECT_EQ(prm->getAuxiliary(), row.rows[index].auxiliary) << where(type, index);
            ++seen;
        }
        // The index just past the last parameter gives null, so callers can detect the end of a
        // type's parameters.
        EXPECT_EQ(cEfxCatalogue::getPrm(type, row.count), nullptr) << type;
    }
    // Guards against passing without a single comparison, should every type report no parameters.
    EXPECT_GT(seen, 0);
}

// A type's own defaults start a bank's effect settings; where the plug-in starts a newly chosen
// type otherwise, only the shown default differs.
TEST(EfxCatalogue, ShownDefaultsDifferOnlyWhereWritten)
{
    // This row has a shown default of its own: 3 for a newly chosen type, against 5 in the type's
    // defaults.
    const cEfxCatalogueRow& wahLow = cEfxCatalogue::getType(cEfxCatalogue::kWah)->rows[3];
    EXPECT_EQ(wahLow.defaultValue, 5);
    EXPECT_EQ(wahLow.getShownDefault(), 3);
    // The contrasting case, where both defaults are 25, so a difference in one row does not carry
    // over to the next.
    const cEfxCatalogueRow& wahHigh = cEfxCatalogue::getType(cEfxCatalogue::kWah)->rows[4];
    EXPECT_EQ(wahHigh.defaultValue, 25);
    EXPECT_EQ(wahHigh.getShownDefault(), 25);
}
