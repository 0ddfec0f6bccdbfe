#include "cEfxModulation.h"

#include <cmath>

cEfxBalance efxBalance(int v)
{
    constexpr double kHalfPi = kDspPi / 2.0;
    // b as a float, the angles as floats before the float sine.
    const double b = static_cast<float>(v / 100.0);
    return { std::sin(static_cast<float>((1.0 - b) * kHalfPi)), std::sin(static_cast<float>(b * kHalfPi)) };
}
