/*
 * Each sample is read from the delay line through a cross-fade of two taps, darkened in step with
 * the LFO, mixed with the dry input and sent through the shelf. setMode leaves the taps alone: the
 * new depth waits in m_depth until the cross-fade fetches it through requestedTap. reset skips
 * that transition and loads both taps at once. A call to process handles one sample of one
 * channel.
 */
#include "cDspScanner.h"

namespace
{
constexpr float kMixSeconds = 0.052f;
constexpr float kCrossfadeSeconds = 0.2f;
constexpr float kShelfHz = 1700.0f;
constexpr float kShelfQ = 1.0f;
constexpr int kHighShelf = 8;

constexpr cDspScanner::Mode kModes[] = {
    { 0.062105f, 1.2421f, 0.00029f, 1.0f }, { 0.919908f, 0.413292f, 0.00029f, 4.0f },
    { 0.062105f, 1.2421f, 0.00057f, 1.0f }, { 0.919908f, 0.413292f, 0.00057f, 3.0f },
    { 0.12421f, 1.2421f, 0.00081f, 1.0f },  { 0.93324f, 0.39996f, 0.00081f, 3.0f },
};
constexpr int kModeCount = sizeof(kModes) / sizeof(kModes[0]);
// With depth 0 the LFO no longer moves the read time, which stays at m_centre.
constexpr cDspScanner::Mode kPlainDelay = { 0.0f, 1.0f, 0.0f, 0.0f };
} // namespace

cDspScanner::Mode cDspScanner::modeSettings(int mode)
{
    return mode >= 0 && mode < kModeCount ? kModes[mode] : kPlainDelay;
}

cDspScanner::cDspScanner()
{
    m_wet.setTime(kMixSeconds);
    m_dry.setTime(kMixSeconds);
    m_line.setMaxDelay(kMaxDelaySeconds);
    m_lfo.setPolarity(cDspLfoBase::kUnipolar);
    m_lfo.setFrequency(kRateHz);
    m_lfo.setPhase(0.0f);
    m_crossfade.setTime(kCrossfadeSeconds);
    // The low pole belongs to 4000 Hz: the corner falls towards 1800 Hz as the sweep rises.
    m_brightness.setRange(4000.0f, 1800.0f);

    // Mix and depth match mode 0 but the shelf is 2 dB instead of 1, so a later setMode(0) still
    // changes the sound.
    const Mode start = { 0.062105f, 1.2421f, 0.00029f, 2.0f };
    m_dry.setTarget(start.dry);
    m_wet.setTarget(start.wet);
    m_depth = start.depth;
    m_crossfade.requestChange();
    m_shelf.setFilter(kHighShelf, kShelfHz, kShelfQ, start.shelfDb);
}

void cDspScanner::setMode(int mode)
{
    const Mode settings = modeSettings(mode);
    m_dry.setTarget(settings.dry);
    m_wet.setTarget(settings.wet);
    m_depth = settings.depth;
    m_crossfade.requestChange();
    m_shelf.setFilter(kHighShelf, kShelfHz, kShelfQ, settings.shelfDb);
}

void cDspScanner::reset()
{
    m_wet.reset();
    m_dry.reset();
    m_line.clear();
    m_lfo.reset();
    m_brightness.reset();
    m_shelf.reset();
    m_wet.setStartToTarget();
    m_dry.setStartToTarget();
    m_crossfade.settle();
    // Both taps get the same request, so whichever one sounds next already has the current depth.
    m_tapA = requestedTap();
    m_tapB = requestedTap();
}

void cDspScanner::process(const float* in, float* out)
{
    const float x = *in;
    const float m = m_lfo.next();
    m_crossfade.step();
    // Both taps use the same m, so they swing in step and differ in depth and centre alone.
    const float w = m_crossfade.mix([&] { return readTap(m_tapA, m); }, [&] { return readTap(m_tapB, m); });
    m_crossfade.advance(m_tapA, m_tapB, [this] { return requestedTap(); });
    m_line.write(x);

    // Squaring keeps the tone bright for longer: at m = 0.5 the sweep input is 0.25.
    const float y = m_brightness.process(w, m * m);
    const float s = m_wet.step() * y + m_dry.step() * x;
    *out = m_shelf.process(s);
}
