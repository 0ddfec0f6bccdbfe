/*
 * Converts SoundFont units to gains, levels, hertz and seconds, looks up damper states for a
 * controller-64 value, and gives each thread its own random numbers. The conversions and damper
 * lookups depend on nothing but their arguments and the constants below. The generator keeps its
 * state per thread: getRandom seeds it through setRandomSeed while it is still unseeded, so a seed
 * set beforehand is kept.
 */
#include "cXConveter.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace
{
constexpr int kDamperOnThreshold = 10;
constexpr int kHalfDamperThreshold = 10;
constexpr int kResonanceMaxVoices = 18;

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kZeroCentsHz = 8.176;
constexpr int kPanRange = 500;
constexpr std::int32_t kInstantTimecents = -32768;

// Damper level by controller-64 value: the first value of each level 1..5.
constexpr int kDamperLevelStarts[] = { 18, 24, 39, 49, 64 };

// The controller-64 value from which a register's dampers are off the strings.
struct cXDamperRegister
{
    int firstKey;
    int lastKey;
    int liftThreshold;
};

constexpr cXDamperRegister kDamperRegisters[] = {
    { 21, 28, 18 }, { 29, 33, 39 }, { 34, 65, 49 }, { 66, 91, 24 }, { 92, 108, 0 }, // no dampers: always lifted
};
constexpr int kUndampedKeyThreshold = 64;

// 48-bit linear congruential generator, one per thread.
struct cXRandomState
{
    std::uint64_t seed;
    bool seeded;
};

constexpr std::uint64_t kRandomMask = (std::uint64_t { 1 } << 48) - 1;
constexpr std::uint64_t kRandomMultiplier = 0x5DEECE66Dull;
constexpr std::uint64_t kRandomIncrement = 11;

thread_local cXRandomState t_random = { 0, false };

std::uint64_t mix(std::uint64_t x)
{
    // splitmix64 finaliser: spreads clock, counter and address bits over the whole seed
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t freshSeed()
{
    static std::atomic<std::uint64_t> s_threadCount { 0 };
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&t_random));
    // The count tells apart threads that read the same clock tick. Address and count are mixed
    // before the XOR, so that their few differing bits are spread first.
    return mix(now ^ mix(address) ^ mix(s_threadCount.fetch_add(1, std::memory_order_relaxed)));
}
} // namespace

float cXConveter::centibelsToGain(std::int32_t centibels)
{
    // 200 centibels are a factor of ten: 60 gives 10^-0.3, about 0.5, and a negative value gives a
    // gain above 1.
    return static_cast<float>(std::pow(10.0, -static_cast<double>(centibels) / 200.0));
}

float cXConveter::sustainToLevel(std::int32_t permille)
{
    if (permille <= 0)
        return 1.0f;
    if (permille >= 1000)
        return 0.0f;
    return static_cast<float>(1.0 - permille * 0.001);
}

float cXConveter::absoluteCentsToHz(std::int32_t cents)
{
    // 6900 cents give 8.176 x 2^5.75, about 440 Hz.
    return static_cast<float>(kZeroCentsHz * std::pow(2.0, static_cast<double>(cents) / 1200.0));
}

float cXConveter::timecentsToSeconds(std::int32_t timecents)
{
    if (timecents <= kInstantTimecents)
        return 0.0f;
    return static_cast<float>(std::pow(2.0, static_cast<double>(timecents) / 1200.0));
}

float cXConveter::panToLeft(std::int32_t pan)
{
    if (pan >= kPanRange)
        return 0.0f;
    if (pan <= -kPanRange)
        return 1.0f;
    // The angles of the two sides add up to a quarter turn, so the squares of both gains sum to 1:
    // pan 0 gives 0.707 on each side.
    return static_cast<float>(std::sin(static_cast<double>(kPanRange - pan) / 1000.0 * kHalfPi));
}

float cXConveter::panToRight(std::int32_t pan)
{
    if (pan <= -kPanRange)
        return 0.0f;
    if (pan >= kPanRange)
        return 1.0f;
    return static_cast<float>(std::sin(static_cast<double>(pan + kPanRange) / 1000.0 * kHalfPi));
}

int cXConveter::getDamperOnThreshold()
{
    return kDamperOnThreshold;
}

int cXConveter::getHalfDamperThreshold()
{
    return kHalfDamperThreshold;
}

int cXConveter::getResonanceMaxVoices()
{
    return kResonanceMaxVoices;
}

int cXConveter::getDamperLevel(int cc64)
{
    // Counts the level starts reached: 40 passes 18, 24 and 39, which is level 3.
    int level = 0;
    for (int start : kDamperLevelStarts)
        if (cc64 >= start)
            ++level;
    return level;
}

// The registers do not overlap, so the first match decides; keys outside 21..108 use
// kUndampedKeyThreshold. At value 30, key 70 is lifted (threshold 24) and key 60 is not (threshold
// 49).
bool cXConveter::isDamperLifted(int key, int cc64)
{
    for (const cXDamperRegister& reg : kDamperRegisters)
        if (key >= reg.firstKey && key <= reg.lastKey)
            return cc64 >= reg.liftThreshold;
    return cc64 >= kUndampedKeyThreshold;
}

int cXConveter::getRandom()
{
    if (!t_random.seeded)
        setRandomSeed(freshSeed());
    // The product may wrap at 64 bits without harm, since the mask keeps the low 48 bits.
    t_random.seed = (t_random.seed * kRandomMultiplier + kRandomIncrement) & kRandomMask;
    // All 32 bits are used, so the int can be negative.
    return static_cast<int>(static_cast<std::uint32_t>(t_random.seed >> 16));
}

void cXConveter::setRandomSeed(std::uint64_t seed)
{
    t_random.seed = seed & kRandomMask;
    t_random.seeded = true;
}
