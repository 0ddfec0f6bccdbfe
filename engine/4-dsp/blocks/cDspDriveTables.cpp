/*
 * Turns integer control steps into drive, level compensation and shelf corner frequencies by
 * reading four constant tables. Each lookup first passes its step through one of two index
 * helpers, which pull an out-of-range step to the nearest end, so no read leaves its table. Drive
 * and compensation share one helper, so both tables must keep the same step order.
 */
#include "cDspDriveTables.h"

#include <algorithm>

namespace
{
// Drive of step 1..100.
constexpr float kDrive[kDspDriveSteps] = {
    1.0f,  1.2f,  1.4f,  1.6f,  1.8f,  2.0f,  2.2f,  2.4f,  2.6f,  2.8f,   3.0f,  3.2f,  3.4f,  3.6f,  3.8f,
    4.0f,  4.2f,  4.4f,  4.6f,  4.8f,  5.0f,  5.5f,  6.0f,  6.5f,  7.0f,   7.5f,  8.0f,  8.5f,  9.0f,  9.5f,
    10.0f, 10.5f, 11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 14.5f,  15.0f, 15.5f, 16.0f, 16.5f, 17.0f,
    17.5f, 18.0f, 18.5f, 19.0f, 19.5f, 20.0f, 20.5f, 21.0f, 21.5f, 22.0f,  22.5f, 23.0f, 23.5f, 24.0f, 24.5f,
    25.0f, 26.0f, 27.0f, 28.0f, 29.0f, 30.0f, 31.0f, 32.0f, 33.0f, 34.0f,  35.0f, 36.0f, 37.0f, 38.0f, 39.0f,
    40.0f, 42.0f, 44.0f, 46.0f, 48.0f, 50.0f, 52.0f, 54.0f, 56.0f, 58.0f,  60.0f, 62.0f, 64.0f, 66.0f, 69.0f,
    72.0f, 75.0f, 78.0f, 81.0f, 84.0f, 87.0f, 90.0f, 93.0f, 96.0f, 100.0f,
};

// Level compensation of step 1..100: more drive, less level.
constexpr float kCompensation[kDspDriveSteps] = {
    1.0f,   0.97f,  0.95f,  0.9f,   0.85f, 0.8f,   0.75f,  0.7f,   0.66f,  0.63f,  0.6f,   0.58f,  0.56f,
    0.54f,  0.52f,  0.5f,   0.48f,  0.46f, 0.44f,  0.42f,  0.4f,   0.39f,  0.38f,  0.37f,  0.36f,  0.35f,
    0.34f,  0.33f,  0.32f,  0.31f,  0.3f,  0.3f,   0.295f, 0.295f, 0.29f,  0.29f,  0.285f, 0.285f, 0.28f,
    0.28f,  0.275f, 0.275f, 0.27f,  0.27f, 0.265f, 0.265f, 0.26f,  0.26f,  0.255f, 0.255f, 0.25f,  0.25f,
    0.247f, 0.247f, 0.243f, 0.243f, 0.24f, 0.24f,  0.237f, 0.237f, 0.234f, 0.234f, 0.227f, 0.224f, 0.222f,
    0.22f,  0.21f,  0.21f,  0.21f,  0.21f, 0.21f,  0.21f,  0.21f,  0.21f,  0.21f,  0.21f,  0.21f,  0.21f,
    0.21f,  0.21f,  0.2f,   0.2f,   0.2f,  0.2f,   0.2f,   0.2f,   0.2f,   0.2f,   0.2f,   0.2f,   0.2f,
    0.19f,  0.19f,  0.19f,  0.19f,  0.19f, 0.19f,  0.19f,  0.19f,  0.19f,
};

// Steps start at 0 here, so a step is already the array index.
constexpr float kLowShelfHz[kDspShelfSteps] = { 80.0f, 100.0f, 120.0f, 150.0f, 200.0f, 250.0f, 300.0f, 400.0f };
constexpr float kHighShelfHz[kDspShelfSteps] = {
    800.0f, 1000.0f, 1500.0f, 2000.0f, 3000.0f, 4000.0f, 6000.0f, 8000.0f
};

// Steps count from 1 but the array from 0: step 1 reads entry 0, step 100 entry 99, and 0 or a
// negative step also reads entry 0.
int driveIndex(int step)
{
    return std::clamp(step, 1, kDspDriveSteps) - 1;
}

int shelfIndex(int step)
{
    return std::clamp(step, 0, kDspShelfSteps - 1);
}
} // namespace

float dspDriveOf(int step)
{
    // Step 21 reads entry 20, a drive of 5.0.
    return kDrive[driveIndex(step)];
}

float dspDriveCompensationOf(int step)
{
    // The same step 21 gives 0.4 here, the level that goes with drive 5.0.
    return kCompensation[driveIndex(step)];
}

float dspLowShelfHz(int step)
{
    return kLowShelfHz[shelfIndex(step)];
}

float dspHighShelfHz(int step)
{
    // Step 0 gives 800 Hz; 7 and above give 8000 Hz.
    return kHighShelfHz[shelfIndex(step)];
}
