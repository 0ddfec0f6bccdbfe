/*
 * Compares the macro table behind cReverbMacro::getMacro with a second, hand-written table of the
 * same values. One test walks both tables in step by index, one feeds getMacro indices outside the
 * table, and one bounds the numbers of each macro. Nothing is shared between the tests but the
 * constant expected table, so they can run in any order.
 */
#include "cReverbMacro.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ExpectedMacro
{
    const char* name;
    int level;
    int damping;
    int size;
    int width;
    int predelay;
};

// Row order is part of the check: row i is compared with getMacro(i), so "Hall" has to stay at
// index 0 and "AmpSpring" at 23.
constexpr ExpectedMacro kExpected[] = {
    { "Hall", 30, 110, 68, 127, 10 },        { "Dark Hall", 30, 127, 75, 127, 20 },
    { "Mid Hall", 30, 85, 82, 127, 30 },     { "Concert Hall", 30, 90, 95, 127, 40 },
    { "Large Hall", 30, 88, 112, 127, 60 },  { "Cathedral", 30, 100, 112, 127, 90 },
    { "Arena", 30, 80, 120, 127, 110 },      { "Cave", 30, 127, 122, 127, 127 },
    { "Chamber", 30, 10, 30, 127, 20 },      { "Room", 30, 60, 45, 127, 30 },
    { "Venue", 30, 100, 55, 127, 25 },       { "Ambience", 30, 80, 60, 127, 50 },
    { "Wooden Room", 30, 127, 62, 127, 8 },  { "Brick Room", 30, 0, 65, 127, 12 },
    { "Studio Booth", 50, 60, 0, 127, 10 },  { "Small Room", 45, 80, 10, 127, 15 },
    { "Living Room", 35, 90, 20, 127, 20 },  { "Office", 30, 127, 22, 127, 8 },
    { "Warehouse", 30, 110, 25, 127, 50 },   { "Music Club", 30, 70, 28, 127, 25 },
    { "Plate", 40, 0, 4, 80, 60 },           { "Small Spring", 40, 0, 25, 80, 40 },
    { "Bright Spring", 35, 10, 45, 80, 40 }, { "AmpSpring", 30, 10, 75, 80, 40 },
};
// Stops the build when the two tables differ in length; without it a longer macro table would make
// the loop below read past kExpected.
static_assert(sizeof(kExpected) / sizeof(kExpected[0]) == cReverbMacro::kMacroCount);

void expectMacro(const cReverbMacro::Macro& macro, const ExpectedMacro& expected, int index)
{
    // Wrapped in std::string so that the text is compared, not the pointers.
    EXPECT_EQ(std::string(macro.name), expected.name) << index;
    EXPECT_EQ(macro.level, expected.level) << expected.name;
    EXPECT_EQ(macro.damping, expected.damping) << expected.name;
    EXPECT_EQ(macro.size, expected.size) << expected.name;
    EXPECT_EQ(macro.width, expected.width) << expected.name;
    EXPECT_EQ(macro.predelay, expected.predelay) << expected.name;
}
} // namespace

TEST(ReverbMacro, TableHoldsTheTwentyFourTypesInOrder)
{
    const cReverbMacro macros;
    for (int i = 0; i < cReverbMacro::kMacroCount; ++i)
        expectMacro(macros.getMacro(i), kExpected[i], i);
}

TEST(ReverbMacro, IndexIsClampedToTheTable)
{
    const cReverbMacro macros;
    EXPECT_EQ(std::string(macros.getMacro(-1).name), "Hall");
    EXPECT_EQ(std::string(macros.getMacro(-1000).name), "Hall");
    EXPECT_EQ(std::string(macros.getMacro(24).name), "AmpSpring");
    // 1 << 30 is 1073741824, far past the last index 23, and still ends at the last entry.
    EXPECT_EQ(std::string(macros.getMacro(1 << 30).name), "AmpSpring");
    // Clamping hands out the table's own entries, not copies.
    EXPECT_EQ(&macros.getMacro(-1), &macros.getMacro(0));
    EXPECT_EQ(&macros.getMacro(99), &macros.getMacro(23));
}

TEST(ReverbMacro, EveryValueFitsTheReverbParameters)
{
    const cReverbMacro macros;
    for (int i = 0; i < cReverbMacro::kMacroCount; ++i)
    {
        const cReverbMacro::Macro& m = macros.getMacro(i);
        // A braced list in a range-for needs one common element type, hence the casts to int;
        // predelay is an int already.
        for (const int value : { int(m.level), int(m.damping), int(m.size), int(m.width), m.predelay })
        {
            EXPECT_GE(value, 0) << m.name;
            EXPECT_LE(value, 127) << m.name;
        }
    }
}
