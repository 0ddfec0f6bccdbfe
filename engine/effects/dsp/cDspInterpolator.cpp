#include "cDspInterpolator.h"

#include "cDspTables.h"

#include <cstdint>
#include <limits>

namespace
{
constexpr double kDecibelsPerNeper = 8.6859;
} // namespace

float dspSmoothingCoefficient(float seconds, float rate, float rangeDb)
{
    // Truncated to whole steps; limited so that huge times cannot overflow the count.
    const std::uint32_t steps = dspSecondsToSamples(seconds, rate, 0, std::numeric_limits<std::int32_t>::max());
    const double nepers = static_cast<double>(rangeDb) / kDecibelsPerNeper;
    return static_cast<float>(1.0 / (static_cast<double>(steps) / nepers + 1.0));
}

void cDspInterpolator::setTime(float seconds)
{
    m_coefficient = dspSmoothingCoefficient(seconds, m_sampleRate, m_range);
}
