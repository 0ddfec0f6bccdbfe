#include "cDspSmoothing.h"

#include "cDspTables.h"

#include <limits>

std::uint32_t dspSecondsToSteps(float seconds, float rate)
{
    // 2^32 as a float: the first product that no longer fits.
    constexpr float kStepLimit = 4294967296.0f;
    const float steps = seconds * rate;
    // Compared before the conversion, so no out-of-range value reaches it.
    if (!(steps > 0.0f))
        return 0;
    if (steps >= kStepLimit)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(steps);
}

float dspSmoothingCoefficient(float seconds, float rate, float rangeDb)
{
    // Truncated to whole steps; limited so that huge times cannot overflow the count.
    const std::uint32_t steps = dspSecondsToSamples(seconds, rate, 0, std::numeric_limits<std::int32_t>::max());
    return static_cast<float>(dspOnePoleCoefficient<double>(steps, rangeDb));
}
