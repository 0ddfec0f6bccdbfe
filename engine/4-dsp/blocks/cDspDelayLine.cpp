#include "cDspDelayLine.h"

#include "cDspTables.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr std::uint32_t kInitialLength = 16;
// read (d) interpolates around d + 2 samples back, so no point is the slot written next.
constexpr float kReadOffset = 2.0f;
// A read at d samples touches taps up to d + 4 back.
constexpr std::uint32_t kReadReach = 4;

constexpr float kCrossfadeTime = 0.2f;   // seconds
constexpr float kLevelRampTime = 0.052f; // seconds
constexpr float kFadeArrivedAtB = 0.995f;
constexpr float kFadeArrivedAtA = 0.005f;

constexpr std::uint32_t kSimpleMask = cDspModDelayLineSimple::kLength - 1;
} // namespace

cDspDelayLine::cDspDelayLine() : m_buffer(kInitialLength, 0.0f), m_length(kInitialLength)
{
    initDspTables();
}

void cDspDelayLine::write(float x)
{
    m_buffer[m_writeIndex] = x;
    if (++m_writeIndex >= m_length)
        m_writeIndex = 0;
}

float cDspDelayLine::tap(std::uint32_t k) const
{
    k = std::clamp<std::uint32_t>(k, 1, m_length);
    return m_buffer[m_writeIndex >= k ? m_writeIndex - k : m_writeIndex + m_length - k];
}

float cDspDelayLine::read(float samples) const
{
    // Out-of-range positions read at the nearest end; the table row stays within 0..255.
    const float d = samples > 0.0f ? std::min(samples, static_cast<float>(m_length)) : 0.0f;
    const float p = static_cast<float>(static_cast<double>(d) + kReadOffset);
    const auto n = static_cast<std::uint32_t>(p);
    const float* w = getDspCubicWeights(p - static_cast<float>(n));
    // Most reads need neither clamping nor a wrap: the four taps lie side by side, oldest first.
    if (n >= 2 && n + 2 <= m_length && m_writeIndex >= n + 2)
    {
        const float* x = &m_buffer[m_writeIndex - n - 2];
        return x[2] * w[1] + x[3] * w[0] + x[1] * w[2] + x[0] * w[3];
    }
    return tap(n) * w[1] + tap(n - 1) * w[0] + tap(n + 1) * w[2] + tap(n + 2) * w[3];
}

void cDspDelayLine::setDelay(float seconds)
{
    m_delay = dspSecondsToSamples(seconds, m_sampleRate, 1, m_length);
}

void cDspDelayLine::clear()
{
    std::fill(m_buffer.begin(), m_buffer.end(), 0.0f);
    m_writeIndex = 0;
}

void cDspDelayLine::setMaxDelay(float seconds)
{
    const std::uint32_t length = dspSecondsToSamples(seconds, m_sampleRate, 1, kMaxLength);
    // Freed before the new one is taken, so the two never hold memory at once.
    cRtVector<float>().swap(m_buffer);
    m_buffer.assign(length, 0.0f);
    m_length = length;
    m_writeIndex = 0;
}

cDspTapCrossfade::cDspTapCrossfade()
{
    m_fade.setTime(kCrossfadeTime);
    m_fade.setTarget(0.0f);
}

cDspTapCrossfade::Take cDspTapCrossfade::advance()
{
    const float g = getPosition();
    switch (m_state)
    {
    case kTapA:
        if (!m_changePending)
            return kTakeNone;
        m_changePending = false;
        m_state = kFadeToB;
        m_fade.setTarget(1.0f);
        return kTakeB;
    case kTapB:
        if (!m_changePending)
            return kTakeNone;
        m_changePending = false;
        m_state = kFadeToA;
        m_fade.setTarget(0.0f);
        return kTakeA;
    case kFadeToB:
        if (g > kFadeArrivedAtB)
            m_state = kTapB;
        return kTakeNone;
    default:
        if (g < kFadeArrivedAtA)
            m_state = kTapA;
        return kTakeNone;
    }
}

void cDspTapCrossfade::settle()
{
    // Back on tap A the ramp must rest at 0 too: left at 1 after a fade to B, the next
    // change would jump straight to its new tap.
    m_fade.setTarget(0.0f);
    m_fade.setStartToTarget();
    m_fade.reset();
    m_state = kTapA;
    m_changePending = false;
}

cDspDelayLineIntp::cDspDelayLineIntp() = default;

float cDspDelayLineIntp::read()
{
    const float y = m_crossfade.mix([this] { return m_line.tap(m_tapA); }, [this] { return m_line.tap(m_tapB); });
    m_crossfade.advance(m_tapA, m_tapB, [this] { return m_newDelay; });
    return y;
}

void cDspDelayLineIntp::setDelay(float seconds)
{
    m_line.setDelay(seconds);
    m_newDelay = m_line.getDelaySamples();
    m_crossfade.requestChange();
}

void cDspDelayLineIntp::clear()
{
    m_line.clear();
    m_crossfade.settle();
    m_tapA = m_newDelay;
    m_tapB = m_newDelay;
}

cDspModDelayLineIntp::cDspModDelayLineIntp()
{
    for (cDspFade* ramp : { &m_wet, &m_dry, &m_feedback })
    {
        ramp->setTime(kLevelRampTime);
        ramp->setTarget(0.0f);
    }
    m_lfo.setPolarity(cDspLfoBase::kUnipolar);
}

void cDspModDelayLineIntp::setDelay(float seconds)
{
    m_centre = seconds;
    m_crossfade.requestChange();
}

void cDspModDelayLineIntp::setDepth(float seconds)
{
    m_depth = seconds;
    m_crossfade.requestChange();
}

void cDspModDelayLineIntp::setModulationOn(bool on)
{
    m_modulation = on ? 1.0f : 0.0f;
    m_crossfade.requestChange();
}

cDspModDelayLineIntp::Tap cDspModDelayLineIntp::requestedTap() const
{
    const float longest =
        static_cast<float>(m_line.getLength() > kReadReach ? m_line.getLength() - kReadReach : 0) / m_sampleRate;
    Tap tap;
    tap.centre = std::clamp(m_centre, 0.0f, longest);
    tap.depth = std::clamp(m_depth * m_modulation, 0.0f, longest - tap.centre);
    return tap;
}

float cDspModDelayLineIntp::readTap(const Tap& tap, float modulation) const
{
    return m_line.readAtTime(modulation * tap.depth + tap.centre);
}

void cDspModDelayLineIntp::process(const float* in, float* out)
{
    const float x = *in;
    const float m = m_lfo.next();
    m_crossfade.step();
    const float y = m_crossfade.mix([&] { return readTap(m_tapA, m); }, [&] { return readTap(m_tapB, m); });
    m_crossfade.advance(m_tapA, m_tapB, [this] { return requestedTap(); });

    m_line.write(m_feedback.step() * y + x);
    const float dry = m_dry.step();
    const float wet = m_wet.step();
    *out = wet * y + dry * x;
}

void cDspModDelayLineIntp::reset()
{
    m_wet.reset();
    m_dry.reset();
    m_feedback.reset();
    m_line.clear();
    m_lfo.reset();
    // A later reset starts from the levels in force now.
    m_wet.setStartToTarget();
    m_dry.setStartToTarget();
    m_feedback.setStartToTarget();
    m_crossfade.settle();
    m_tapA = requestedTap();
    m_tapB = m_tapA;
}

cDspModDelayLineSimple::cDspModDelayLineSimple()
{
    m_lfo.setPolarity(cDspLfoBase::kUnipolar);
}

float cDspModDelayLineSimple::process(float x, float modulation)
{
    m_buffer[m_writeIndex] = x;
    m_writeIndex = (m_writeIndex + 1) & kSimpleMask;

    // 1 is the sample just written; the read and its neighbour stay inside the buffer.
    const float d = std::clamp(1.0f + modulation * m_depth * m_sampleRate, 1.0f, static_cast<float>(kLength - 2));
    const auto n = static_cast<std::uint32_t>(d);
    const double t = d - static_cast<float>(n);
    const double y =
        (1.0 - t) * m_buffer[(m_writeIndex - n) & kSimpleMask] + t * m_buffer[(m_writeIndex - n - 1) & kSimpleMask];
    return static_cast<float>(y);
}

void cDspModDelayLineSimple::reset()
{
    std::fill(std::begin(m_buffer), std::end(m_buffer), 0.0f);
    m_writeIndex = 0;
    m_lfo.reset();
}
