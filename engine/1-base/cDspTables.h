#pragma once

#include <cstdint>

// Process-wide lookup tables of the effect blocks, built once on first use, and the
// conversions that index them. Readers never need to call initDspTables themselves:
// every accessor below builds the tables when no one has yet.

constexpr double kDspPi = 3.14159265358979323846;

// Sine and cosine: entries 0..kDspTrigTableSteps cover angles 0..π.
constexpr int kDspTrigTableSteps = 8192;
// Cubic weights: rows 0..kDspCubicTableSteps cover fractions 0..1.
constexpr int kDspCubicTableSteps = 256;
// Exponential exp(-π·w): entries 0..kDspExpTableSteps cover w 0..1.
constexpr int kDspExpTableSteps = 16384;

void initDspTables();

const float* getDspSineTable();
const float* getDspCosineTable();
const float* getDspExpTable();

// Catmull-Rom weights of the points at -1, 0, +1, +2 for a fraction 0..1 (row (int)(t × 256)).
const float* getDspCubicWeights(float fraction);

// min(hz, rate/2) / (rate/2), clamped to 0..1.
float dspNormalisedFrequency(float hz, float halfRate);

// sin(π·w) and cos(π·w) for a normalised frequency w 0..1, from the tables.
void dspSinCos(float w, float& sine, float& cosine);

// exp(-π·w) for a normalised frequency w 0..1, from the table.
float dspExp(float w);

// (int)(seconds × rate) truncated, clamped to minimum..maximum.
std::uint32_t dspSecondsToSamples(float seconds, float rate, std::uint32_t minimum, std::uint32_t maximum);
