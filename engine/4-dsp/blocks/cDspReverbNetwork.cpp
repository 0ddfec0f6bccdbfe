/*
 * Tunes and runs a stereo reverb in which both sides filter the same mono sample, so their
 * differing delays alone make the stereo image. setupDelays has to run first because it sizes the
 * buffers, and setRoomAndDamp after it because it leaves the combs without feedback. process then
 * advances every filter by one sample, while clear, isClear and isFinite work on the same filter
 * states between samples.
 */
#include "cDspReverbNetwork.h"

namespace
{
// Delays in samples at 44100 Hz.
constexpr float kTuningRate = 44100.0f;
constexpr std::uint32_t kCombDelays[cDspReverbNetwork::kCombCount] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr float kCombSigns[cDspReverbNetwork::kCombCount] = { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f };
constexpr std::uint32_t kAllPassDelays[cDspReverbNetwork::kAllPassCount] = { 556, 441, 341, 225 };
constexpr float kAllPassFeedback = 0.5f;
constexpr std::uint32_t kStereoSpread = 23; // samples added on the right side
// Spare samples in every buffer beyond its delay.
constexpr float kSizeMargin = 10.0f;

// Scales a 44100 Hz delay to the engine rate and cuts off the fraction. At 48000 Hz 1116 becomes
// 1214.69, so the delay is 1214 in a buffer of 1224. The size is set first so that the delay
// already fits when it is set.
template <typename Filter>
void tune(Filter& filter, std::uint32_t delay, float scale)
{
    const float scaled = static_cast<float>(delay) * scale;
    filter.setSize(static_cast<std::uint32_t>(scaled + kSizeMargin));
    filter.setDelaySamples(static_cast<std::uint32_t>(scaled));
}
} // namespace

void cDspReverbNetwork::setupDelays()
{
    const float scale = m_sampleRate / kTuningRate;
    for (int side = 0; side < kSides; ++side)
    {
        const std::uint32_t spread = side == 0 ? 0 : kStereoSpread;
        for (int k = 0; k < kCombCount; ++k)
        {
            cDspLpfCombFilter& comb = m_combs[side][k];
            // The spread is added before scaling, so the right side's extra 23 samples grow with
            // the rate, to about 25 at 48000 Hz.
            tune(comb, kCombDelays[k] + spread, scale);
            comb.setDamp(0.0f);
            comb.setFeedback(0.0f);
        }
        for (int k = 0; k < kAllPassCount; ++k)
        {
            tune(m_allPasses[side][k], kAllPassDelays[k] + spread, scale);
            m_allPasses[side][k].setFeedback(kAllPassFeedback);
        }
    }
}

void cDspReverbNetwork::setRoomAndDamp(float room, float damp)
{
    for (auto& side : m_combs)
    {
        for (cDspLpfCombFilter& comb : side)
        {
            comb.setFeedback(room);
            comb.setDamp(damp);
        }
    }
}

void cDspReverbNetwork::clear()
{
    for (auto& side : m_combs)
    {
        for (cDspLpfCombFilter& comb : side)
            comb.clear();
    }
    for (auto& side : m_allPasses)
    {
        for (cDspAllPassFilter& allPass : side)
            allPass.clear();
    }
}

bool cDspReverbNetwork::isClear() const
{
    for (int side = 0; side < kSides; ++side)
    {
        for (const cDspLpfCombFilter& comb : m_combs[side])
            if (!comb.isClear())
                return false;
        for (const cDspAllPassFilter& allPass : m_allPasses[side])
            if (!allPass.isClear())
                return false;
    }
    return true;
}

bool cDspReverbNetwork::isFinite() const
{
    float states[kSides * kCombCount];
    for (int side = 0; side < kSides; ++side)
    {
        for (int k = 0; k < kCombCount; ++k)
            states[side * kCombCount + k] = m_combs[side][k].getFilterState();
    }
    return dspAllFinite(states, kSides * kCombCount);
}

void cDspReverbNetwork::process(float x, float& left, float& right)
{
    float l = 0.0f;
    float r = 0.0f;
    for (int k = 0; k < kCombCount; ++k)
    {
        l += kCombSigns[k] * m_combs[0][k].process(x);
        r += kCombSigns[k] * m_combs[1][k].process(x);
    }
    for (int k = 0; k < kAllPassCount; ++k)
    {
        l = m_allPasses[0][k].process(l);
        r = m_allPasses[1][k].process(r);
    }
    // x came by value and the outputs are written only here, so a caller may pass its input
    // variable as an output.
    left = l;
    right = r;
}

// The two gains add up to level at any width: width 1 gives level and 0, width 0 gives half each,
// and width 0.5 at level 0.8 gives 0.6 and 0.2.
cDspReverbNetwork::Wets cDspReverbNetwork::wetsFor(float width, double level)
{
    return { static_cast<float>((width * 0.5 + 0.5) * level), static_cast<float>((1.0 - width) * 0.5 * level) };
}
