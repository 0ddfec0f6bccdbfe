/*
 * Builds the sine, cosine, cubic and exponential tables once and serves lookups from them. An
 * accessor first checks an atomic flag and, if it is unset, goes through a call_once that fills
 * the tables and then sets the flag; after that the tables are only read, so threads share them
 * without locking. Lookups truncate to an entry and do not interpolate. The conversions at the end
 * use no table and clamp their results instead.
 */
#include "cDspTables.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace
{
float g_sineTable[kDspTrigTableSteps + 1];
float g_cosineTable[kDspTrigTableSteps + 1];
float g_cubicTable[kDspCubicTableSteps + 1][4];
float g_expTable[kDspExpTableSteps + 1];

// Fast path for readers: once it is set, an accessor costs one atomic load and does not touch the
// once_flag.
std::atomic<bool> g_tablesBuilt { false };
std::once_flag g_tablesOnce;

void buildTables()
{
    for (int i = 0; i < kDspTrigTableSteps; ++i)
    {
        // In double, rounded once.
        g_sineTable[i] = static_cast<float>(std::sin(i * kDspPi / kDspTrigTableSteps));
        g_cosineTable[i] = static_cast<float>(std::cos(i * kDspPi / kDspTrigTableSteps));
    }
    // Exact at π, so that a frequency at half the rate gives sinω = 0, cosω = -1.
    g_sineTable[kDspTrigTableSteps] = 0.0f;
    g_cosineTable[kDspTrigTableSteps] = -1.0f;

    for (int i = 0; i <= kDspCubicTableSteps; ++i)
    {
        // Each row sums to 1. Row 0 is 0, 1, 0, 0 and row 256 is 0, 0, 1, 0, so the curve passes
        // through the two middle points; halfway the weights are -0.0625, 0.5625, 0.5625, -0.0625.
        const double t = static_cast<double>(i) / kDspCubicTableSteps;
        g_cubicTable[i][0] = static_cast<float>(((1.0 - t / 2.0) * t - 0.5) * t);
        g_cubicTable[i][1] = static_cast<float>(t * t * (1.5 * t - 2.5) + 1.0);
        g_cubicTable[i][2] = static_cast<float>(((2.0 - 1.5 * t) * t + 0.5) * t);
        g_cubicTable[i][3] = static_cast<float>((t / 2.0) * t * (t - 1.0));
    }

    for (int i = 0; i <= kDspExpTableSteps; ++i)
        g_expTable[i] = std::exp(static_cast<float>(-kDspPi * i * (1.0 / kDspExpTableSteps)));
}

inline void ensureTables()
{
    if (!g_tablesBuilt.load(std::memory_order_acquire))
        initDspTables();
}

// Index steps itself is valid, which is why the tables hold one entry more than their step count.
// With 8192 steps, w = 0.25 reads entry 2048.
inline int tableIndex(float w, int steps)
{
    const int index = static_cast<int>(w * static_cast<float>(steps));
    return index < 0 ? 0 : (index > steps ? steps : index);
}
} // namespace

void initDspTables()
{
    if (g_tablesBuilt.load(std::memory_order_acquire))
        return;
    // Two first users on different threads: one builds, the other waits for it.
    std::call_once(g_tablesOnce, [] {
        buildTables();
        // Stored after the build with release order, so a thread that sees true through its
        // acquire load also sees the filled tables.
        g_tablesBuilt.store(true, std::memory_order_release);
    });
}

const float* getDspSineTable()
{
    ensureTables();
    return g_sineTable;
}

const float* getDspCosineTable()
{
    ensureTables();
    return g_cosineTable;
}

const float* getDspExpTable()
{
    ensureTables();
    return g_expTable;
}

const float* getDspCubicWeights(float fraction)
{
    ensureTables();
    return g_cubicTable[tableIndex(fraction, kDspCubicTableSteps)];
}

float dspNormalisedFrequency(float hz, float halfRate)
{
    const double w = static_cast<double>(hz < halfRate ? hz : halfRate) / halfRate;
    // Written as a negated test so that a NaN ratio gives 0 as well.
    if (!(w > 0.0))
        return 0.0f;
    return w < 1.0 ? static_cast<float>(w) : 1.0f;
}

void dspSinCos(float w, float& sine, float& cosine)
{
    ensureTables();
    const int index = tableIndex(w, kDspTrigTableSteps);
    sine = g_sineTable[index];
    cosine = g_cosineTable[index];
}

float dspExp(float w)
{
    ensureTables();
    return g_expTable[tableIndex(w, kDspExpTableSteps)];
}

std::uint32_t dspSecondsToSamples(float seconds, float rate, std::uint32_t minimum, std::uint32_t maximum)
{
    const float samples = seconds * rate;
    // Compared before the cast: negative, huge and NaN products never reach the conversion.
    if (!(samples >= static_cast<float>(minimum)))
        return minimum;
    if (samples >= static_cast<float>(maximum))
        return maximum;
    const auto whole = static_cast<std::uint32_t>(samples);
    // The limits were compared as rounded floats, so they are checked again as integers: a minimum
    // of 16777217 rounds to 16777216, and a product of exactly that would slip under it.
    return whole < minimum ? minimum : (whole > maximum ? maximum : whole);
}
