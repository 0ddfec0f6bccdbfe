/*
 * Checks the map that hands out one shared slot per name, created at the first request. Users keep
 * the returned pointer, so a slot must never move, and it remembers the type it was set with. The
 * map only stores the address: the tests share plain locals.
 */
#include "cSynthSharedMap.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(SynthSharedMap, OneSlotPerNameThatStaysPut)
{
    cSynthSharedMap map;
    cSynthSharedObject* slot = map.getSharedObject("0/0/1");
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->isEmpty());
    EXPECT_EQ(slot->get<int>(), nullptr);
    EXPECT_EQ(slot->m_userCount, 0);

    int organ = 0;
    slot->set<int>(&organ);
    slot->m_userCount = 2;
    // Many later names do not move the slot.
    for (int i = 0; i < 1000; ++i)
        map.getSharedObject("path " + std::to_string(i));
    // A container that relocates its elements as it grows would fail here after 1000 more names.
    EXPECT_EQ(map.getSharedObject("0/0/1"), slot);
    EXPECT_EQ(slot->get<int>(), &organ);
    EXPECT_EQ(slot->m_userCount, 2);
}

// A slot is read as the type it was set with; another type, or a cleared slot, answers null.
TEST(SynthSharedMap, SlotIsReadAsItsOwnType)
{
    struct Organ
    {
        int manuals = 2;
    };
    struct Effect
    {
        float level = 1.0f;
    };
    cSynthSharedMap map;
    cSynthSharedObject* slot = map.getSharedObject("organ");
    Organ organ;
    slot->set<Organ>(&organ);
    EXPECT_FALSE(slot->isEmpty());
    ASSERT_EQ(slot->get<Organ>(), &organ);
    EXPECT_EQ(slot->get<Organ>()->manuals, 2);
    EXPECT_EQ(slot->get<Effect>(), nullptr);

    Effect effect;
    slot->set<Effect>(&effect);
    // Setting a second type replaces the first, so the slot holds one object at a time.
    EXPECT_EQ(slot->get<Effect>(), &effect);
    EXPECT_EQ(slot->get<Organ>(), nullptr);

    slot->clear();
    EXPECT_TRUE(slot->isEmpty());
    EXPECT_EQ(slot->get<Effect>(), nullptr);
}

TEST(SynthSharedMap, NamesAreCaseSensitive)
{
    cSynthSharedMap map;
    cSynthSharedObject* lower = map.getSharedObject("organ");
    // Marks this slot, so that a shared one would show 1 under the other spelling.
    lower->m_userCount = 1;
    cSynthSharedObject* upper = map.getSharedObject("Organ");
    EXPECT_NE(lower, upper);
    EXPECT_EQ(upper->m_userCount, 0);
    EXPECT_NE(map.getSharedObject(""), lower);
}
} // namespace
