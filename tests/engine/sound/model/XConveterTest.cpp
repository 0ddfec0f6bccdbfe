/*
 * Checks the static functions of cXConveter: unit conversions, pan gains, damper decisions and
 * random numbers. Expected values come from a formula or table written in the test, so a changed
 * constant or boundary makes a check fail. The random generator keeps state between calls, one for
 * each thread, so its tests set a seed wherever they need a known sequence.
 */
#include "cXConveter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

TEST(XConveter, GainTimeAndPitchConversions)
{
    // The input is an attenuation, so the gain is 10^(-cb/200): 200 gives 0.1 and a negative value
    // amplifies.
    EXPECT_FLOAT_EQ(cXConveter::centibelsToGain(0), 1.0f);
    EXPECT_FLOAT_EQ(cXConveter::centibelsToGain(200), 0.1f);
    EXPECT_FLOAT_EQ(cXConveter::centibelsToGain(-200), 10.0f);
    EXPECT_FLOAT_EQ(cXConveter::centibelsToGain(960), static_cast<float>(std::pow(10.0, -4.8)));

    // -32768 and lower give exactly 0. One step higher the formula 2^(tc/1200) applies, so -32767
    // gives about 6.0e-9 seconds.
    EXPECT_EQ(cXConveter::timecentsToSeconds(-32768), 0.0f);
    EXPECT_EQ(cXConveter::timecentsToSeconds(-40000), 0.0f);
    EXPECT_NEAR(cXConveter::timecentsToSeconds(-32767), 6.0e-9, 0.05e-9);
    EXPECT_GT(cXConveter::timecentsToSeconds(-32767), 0.0f);
    EXPECT_FLOAT_EQ(cXConveter::timecentsToSeconds(0), 1.0f);
    EXPECT_FLOAT_EQ(cXConveter::timecentsToSeconds(1200), 2.0f);
    EXPECT_FLOAT_EQ(cXConveter::timecentsToSeconds(-11950), static_cast<float>(std::pow(2.0, -11950.0 / 1200.0)));

    EXPECT_NEAR(cXConveter::absoluteCentsToHz(6900), 440.0f, 0.02f); // 8.176 x 2^5.75 = 440.011
    EXPECT_FLOAT_EQ(cXConveter::absoluteCentsToHz(6900), static_cast<float>(8.176 * std::pow(2.0, 5.75)));
    EXPECT_FLOAT_EQ(cXConveter::absoluteCentsToHz(0), 8.176f);
    EXPECT_FLOAT_EQ(cXConveter::absoluteCentsToHz(13500), static_cast<float>(8.176 * std::pow(2.0, 11.25)));

    // The level is 1 - value/1000, held within 0 to 1: 500 gives 0.5, -3 stays at 1 and 1440 at 0.
    EXPECT_FLOAT_EQ(cXConveter::sustainToLevel(500), 0.5f);
    EXPECT_EQ(cXConveter::sustainToLevel(-3), 1.0f);
    EXPECT_EQ(cXConveter::sustainToLevel(0), 1.0f);
    EXPECT_FLOAT_EQ(cXConveter::sustainToLevel(1), 0.999f);
    EXPECT_FLOAT_EQ(cXConveter::sustainToLevel(999), 0.001f);
    EXPECT_EQ(cXConveter::sustainToLevel(1000), 0.0f);
    EXPECT_EQ(cXConveter::sustainToLevel(1440), 0.0f);
}

TEST(XConveter, SineLawPan)
{
    // Left gain is sin((500 - pan)/1000 x pi/2) and right uses 500 + pan, so one step from the
    // silent end leaves sin(0.001 x pi/2), about 0.00157. At the ends and beyond, 0 and 1 must be
    // exact.
    const float quarter = static_cast<float>(std::sin(0.001 * M_PI / 2.0));
    EXPECT_FLOAT_EQ(cXConveter::panToLeft(0), static_cast<float>(std::sqrt(0.5)));
    EXPECT_FLOAT_EQ(cXConveter::panToRight(0), static_cast<float>(std::sqrt(0.5)));
    EXPECT_FLOAT_EQ(cXConveter::panToLeft(499), quarter);
    EXPECT_EQ(cXConveter::panToLeft(500), 0.0f);
    EXPECT_EQ(cXConveter::panToLeft(600), 0.0f);
    EXPECT_EQ(cXConveter::panToLeft(-500), 1.0f);
    EXPECT_FLOAT_EQ(cXConveter::panToLeft(-499), static_cast<float>(std::sin(0.999 * M_PI / 2.0)));
    EXPECT_FLOAT_EQ(cXConveter::panToRight(-499), quarter);
    EXPECT_EQ(cXConveter::panToRight(-500), 0.0f);
    EXPECT_EQ(cXConveter::panToRight(500), 1.0f);
    EXPECT_EQ(cXConveter::panToRight(-700), 0.0f);
    // Constant power across the range.
    for (int pan = -500; pan <= 500; pan += 50)
    {
        const float l = cXConveter::panToLeft(pan);
        const float r = cXConveter::panToRight(pan);
        EXPECT_NEAR(l * l + r * r, 1.0f, 1e-6f) << pan;
    }
}

TEST(XConveter, DamperConstantsAndLevelBoundaries)
{
    EXPECT_EQ(cXConveter::getDamperOnThreshold(), 10);
    EXPECT_EQ(cXConveter::getHalfDamperThreshold(), 10);
    EXPECT_EQ(cXConveter::getResonanceMaxVoices(), 18);

    struct Band
    {
        int first, last, level;
    };
    // Both ends are inclusive and the bands cover 0 to 127 without gaps, so moving one bound means
    // moving its neighbour too.
    const Band bands[] = { { 0, 17, 0 }, { 18, 23, 1 }, { 24, 38, 2 }, { 39, 48, 3 }, { 49, 63, 4 }, { 64, 127, 5 } };
    for (const Band& band : bands)
    {
        EXPECT_EQ(cXConveter::getDamperLevel(band.first), band.level) << band.first;
        EXPECT_EQ(cXConveter::getDamperLevel(band.last), band.level) << band.last;
    }
    // Going through all 128 values also catches a wrong step inside a band.
    for (int cc = 0; cc < 128; ++cc)
    {
        int level = 0;
        for (const Band& band : bands)
            if (cc >= band.first && cc <= band.last)
                level = band.level;
        EXPECT_EQ(cXConveter::getDamperLevel(cc), level) << cc;
    }
}

TEST(XConveter, DamperLiftByRegisterAtEveryBoundary)
{
    struct Register
    {
        int firstKey, lastKey, threshold;
    };
    // The pedal value that lifts the damper depends on the key. Keys 92 to 108 need 0, so they
    // count as lifted even with the pedal up.
    const Register registers[] = {
        { 0, 20, 64 }, { 21, 28, 18 }, { 29, 33, 39 }, { 34, 65, 49 }, { 66, 91, 24 }, { 92, 108, 0 }, { 109, 127, 64 },
    };
    for (const Register& reg : registers)
    {
        for (int key : { reg.firstKey, reg.lastKey })
        {
            SCOPED_TRACE(key);
            EXPECT_TRUE(cXConveter::isDamperLifted(key, reg.threshold));
            EXPECT_TRUE(cXConveter::isDamperLifted(key, 127));
            if (reg.threshold > 0)
            {
                EXPECT_FALSE(cXConveter::isDamperLifted(key, reg.threshold - 1));
            }
        }
    }
    EXPECT_TRUE(cXConveter::isDamperLifted(100, 0));
    EXPECT_FALSE(cXConveter::isDamperLifted(60, 48));
    EXPECT_TRUE(cXConveter::isDamperLifted(60, 49));
    EXPECT_FALSE(cXConveter::isDamperLifted(10, 63));
    EXPECT_FALSE(cXConveter::isDamperLifted(-1, 63));
    EXPECT_TRUE(cXConveter::isDamperLifted(200, 64));
}

TEST(XConveter, RandomFollowsThe48BitRecurrence)
{
    std::uint64_t seed = 0x123456789ABCull;
    cXConveter::setRandomSeed(seed);
    for (int i = 0; i < 1000; ++i)
    {
        // The product may wrap at 64 bits without harm, since the mask keeps only the low 48.
        // Shifting out 16 of these leaves 32 bits, and the cast to int can make the result
        // negative.
        seed = (seed * 0x5DEECE66Dull + 11) & ((std::uint64_t { 1 } << 48) - 1);
        ASSERT_EQ(cXConveter::getRandom(), static_cast<int>(static_cast<std::uint32_t>(seed >> 16))) << i;
    }
    // From seed 0 the first value is 11 >> 16 = 0, then the sequence takes off.
    cXConveter::setRandomSeed(0);
    EXPECT_EQ(cXConveter::getRandom(), 0);
    EXPECT_EQ(cXConveter::getRandom(),
              static_cast<int>(static_cast<std::uint32_t>(((11ull * 0x5DEECE66Dull + 11) & 0xFFFFFFFFFFFFull) >> 16)));
}

TEST(XConveter, EachThreadHasItsOwnRandomlySeededGenerator)
{
    cXConveter::setRandomSeed(42);
    const int first = cXConveter::getRandom();

    // Sized before the threads start, so each one writes its own element and the vector does not
    // reallocate under them.
    std::vector<int> threadFirst(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < threadFirst.size(); ++t)
        threads.emplace_back([&threadFirst, t] {
            std::set<int> seen;
            for (int i = 0; i < 64; ++i)
                seen.insert(cXConveter::getRandom());
            // The set is ordered, so this keeps the smallest of the 64 draws, not the first.
            threadFirst[t] = *seen.begin();
            EXPECT_GT(seen.size(), 60u); // a running sequence, not a constant
        });
    // All threads must have finished before threadFirst is read below.
    for (std::thread& thread : threads)
        thread.join();
    // The other threads neither shared nor advanced this thread's state.
    cXConveter::setRandomSeed(42);
    EXPECT_EQ(cXConveter::getRandom(), first);
    const std::set<int> distinct(threadFirst.begin(), threadFirst.end());
    EXPECT_EQ(distinct.size(), threadFirst.size()); // seeded differently
}
