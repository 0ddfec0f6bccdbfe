#include "cDspVoiceRate.h"

std::uint32_t dspVoiceSecondsToSteps(float seconds, float rate)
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
