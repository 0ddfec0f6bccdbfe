#pragma once

// The drive steps that the organ amplifier and the overdrive share: the arctangent drive and
// the level compensation of step 1..100, and the eight corner steps of their two shelves.
constexpr int kDspDriveSteps = 100;
constexpr int kDspShelfSteps = 8;

// Step clamped to 1..100.
float dspDriveOf(int step);
float dspDriveCompensationOf(int step);
// Step clamped to 0..7.
float dspLowShelfHz(int step);
float dspHighShelfHz(int step);
