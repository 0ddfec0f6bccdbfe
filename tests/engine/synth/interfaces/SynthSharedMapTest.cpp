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
    EXPECT_EQ(slot->m_object, nullptr);
    EXPECT_EQ(slot->m_userCount, 0);

    int organ = 0;
    slot->m_object = &organ;
    slot->m_userCount = 2;
    // Many later names do not move the slot.
    for (int i = 0; i < 1000; ++i)
        map.getSharedObject("path " + std::to_string(i));
    EXPECT_EQ(map.getSharedObject("0/0/1"), slot);
    EXPECT_EQ(slot->m_object, &organ);
    EXPECT_EQ(slot->m_userCount, 2);
}

TEST(SynthSharedMap, NamesAreCaseSensitive)
{
    cSynthSharedMap map;
    cSynthSharedObject* lower = map.getSharedObject("organ");
    lower->m_userCount = 1;
    cSynthSharedObject* upper = map.getSharedObject("Organ");
    EXPECT_NE(lower, upper);
    EXPECT_EQ(upper->m_userCount, 0);
    EXPECT_NE(map.getSharedObject(""), lower);
}
} // namespace
