#pragma once

#include "cDspBase.h"
#include "cDspMixerBuffer.h"
#include "cEfxBlock.h"
#include "cEfxType.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// Runs effect types the way the engine does: inside an effect slot, on 64-frame blocks.

// Sets the engine rate for the objects built while it lives, and puts back 48 kHz.
class EngineRate
{
public:
    explicit EngineRate(float rate) { setEngineSampleRate(rate); }
    ~EngineRate() { setEngineSampleRate(48000.0f); }
    EngineRate(const EngineRate&) = delete;
    EngineRate& operator=(const EngineRate&) = delete;
};

// Frames of seconds at rate, rounded up to whole blocks.
inline std::size_t blockFrames(float seconds, float rate)
{
    const auto frames = static_cast<std::size_t>(std::ceil(seconds * rate));
    return (frames + kDspBlockSize - 1) / kDspBlockSize * kDspBlockSize;
}

struct StereoSignal
{
    std::vector<float> left;
    std::vector<float> right;

    std::size_t size() const { return left.size(); }
};

// One slot of the given type, initialised and reset like a newly built effect unit, with its
// parameters passed in as (index, value) pairs. Feed it whole signals; a length that is not a
// whole number of blocks is filled up with silence, which the next signal then follows.
class EfxSlotRig
{
public:
    explicit EfxSlotRig(int type, std::initializer_list<std::pair<int, int>> parameters = {})
        : m_slot(std::make_unique<cEfxBlock>())
    {
        m_slot->init();
        m_slot->setType(type);
        m_slot->reset();
        for (const auto& [index, value] : parameters)
            m_slot->setEfxParameter(index, value);
    }

    // Passes in the table defaults of the type, as a preset that chooses the type does.
    void applyDefaults(int type)
    {
        for (int i = 0; i < cEfxType::getPrmCount(type); ++i)
        {
            if (const cEfxPrm* prm = cEfxType::getPrm(type, i))
                m_slot->setEfxParameter(prm->getIndex(), prm->getDefault());
        }
    }

    cEfxBlock& slot() { return *m_slot; }
    float rate() const { return getEngineSampleRate(); }

    // One block through the slot: 64 frames in, 64 out.
    void renderBlock(const float* inL, const float* inR, float* outL, float* outR)
    {
        std::copy(inL, inL + kDspBlockSize, m_inL.beginWrite());
        std::copy(inR, inR + kDspBlockSize, m_inR.beginWrite());
        m_slot->render(m_inputs, m_outputs);
        const float* left = m_outL.takeRead();
        const float* right = m_outR.takeRead();
        std::copy(left, left + kDspBlockSize, outL);
        std::copy(right, right + kDspBlockSize, outR);
        m_send.takeRead();
    }

    StereoSignal process(const StereoSignal& in)
    {
        const std::size_t frames = in.size();
        const std::size_t padded = (frames + kDspBlockSize - 1) / kDspBlockSize * kDspBlockSize;
        StereoSignal padIn { in.left, in.right };
        padIn.left.resize(padded, 0.0f);
        padIn.right.resize(padded, 0.0f);
        StereoSignal out { std::vector<float>(padded), std::vector<float>(padded) };
        for (std::size_t start = 0; start < padded; start += kDspBlockSize)
            renderBlock(&padIn.left[start], &padIn.right[start], &out.left[start], &out.right[start]);
        out.left.resize(frames);
        out.right.resize(frames);
        return out;
    }

    // Mono input on both channels.
    StereoSignal process(const std::vector<float>& in) { return process(StereoSignal { in, in }); }

    // Lets seconds of silence through (ramps settle, cross-fades end).
    void settle(float seconds) { process(std::vector<float>(blockFrames(seconds, rate()), 0.0f)); }

private:
    std::unique_ptr<cEfxBlock> m_slot;
    cBlockBuffer m_inL;
    cBlockBuffer m_inR;
    cBlockBuffer m_outL;
    cBlockBuffer m_outR;
    cBlockBuffer m_send;
    cBlockBuffer* m_inputs[2] = { &m_inL, &m_inR };
    cBlockBuffer* m_outputs[3] = { &m_outL, &m_outR, &m_send };
};

// Test signals, whole blocks long, so that signals fed one after the other run on without a gap.

inline std::vector<float> sineWave(float hz, float seconds, float rate, float amplitude = 0.5f)
{
    std::vector<float> s(blockFrames(seconds, rate));
    for (std::size_t n = 0; n < s.size(); ++n)
        s[n] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(n) / rate));
    return s;
}

// Square wave starting high: amplitude for the first half of each period, -amplitude after.
inline std::vector<float> squareWave(float hz, float seconds, float rate, float amplitude = 0.5f)
{
    std::vector<float> s(blockFrames(seconds, rate));
    for (std::size_t n = 0; n < s.size(); ++n)
        s[n] = std::fmod(static_cast<double>(n) * hz / rate, 1.0) < 0.5 ? amplitude : -amplitude;
    return s;
}

inline std::vector<float> impulse(std::size_t length, std::size_t at = 0, float height = 1.0f)
{
    std::vector<float> s(length, 0.0f);
    if (at < length)
        s[at] = height;
    return s;
}

inline std::vector<float> constant(float value, float seconds, float rate)
{
    return std::vector<float>(blockFrames(seconds, rate), value);
}

// Uniform noise -amplitude..amplitude from a fixed seed.
inline std::vector<float> noise(std::size_t length, float amplitude = 1.0f, unsigned seed = 1)
{
    std::vector<float> s(length);
    for (float& x : s)
    {
        seed = seed * 1664525u + 1013904223u;
        x = amplitude * static_cast<float>(static_cast<int>(seed) / 2147483648.0);
    }
    return s;
}

// Measures.

inline std::vector<float> slice(const std::vector<float>& s, std::size_t from, std::size_t count)
{
    from = std::min(from, s.size());
    count = std::min(count, s.size() - from);
    return std::vector<float>(s.begin() + static_cast<std::ptrdiff_t>(from),
                              s.begin() + static_cast<std::ptrdiff_t>(from + count));
}

inline float peak(const std::vector<float>& s)
{
    float p = 0.0f;
    for (float x : s)
        p = std::max(p, std::fabs(x));
    return p;
}

inline double rms(const std::vector<float>& s)
{
    double sum = 0.0;
    for (float x : s)
        sum += static_cast<double>(x) * x;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-12));
}

// Amplitude of the component at hz (a single-bin DFT over a Hann window, scaled so that a sine
// of amplitude a reads a).
inline double amplitudeAt(const std::vector<float>& s, float hz, float rate)
{
    double re = 0.0;
    double im = 0.0;
    double weights = 0.0;
    const double n = static_cast<double>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / n);
        const double angle = 2.0 * M_PI * hz * static_cast<double>(i) / rate;
        re += w * s[i] * std::cos(angle);
        im -= w * s[i] * std::sin(angle);
        weights += w;
    }
    return 2.0 * std::sqrt(re * re + im * im) / weights;
}

inline bool allFinite(const std::vector<float>& s)
{
    for (float x : s)
    {
        if (!std::isfinite(x))
            return false;
    }
    return true;
}

// Index of the first sample whose magnitude exceeds threshold, -1 if none.
inline long firstAbove(const std::vector<float>& s, float threshold)
{
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        if (std::fabs(s[i]) > threshold)
            return static_cast<long>(i);
    }
    return -1;
}

// Signed centre of mass of a response: Σ n·s[n] / Σ s[n] (an impulse's arrival time).
inline double centroid(const std::vector<float>& s)
{
    double moment = 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        moment += static_cast<double>(i) * s[i];
        sum += s[i];
    }
    return sum != 0.0 ? moment / sum : -1.0;
}

// Frequencies of successive periods (rising zero crossings, linearly interpolated) in Hz.
inline std::vector<double> periodFrequencies(const std::vector<float>& s, float rate)
{
    std::vector<double> crossings;
    for (std::size_t i = 1; i < s.size(); ++i)
    {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
            crossings.push_back(static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
    }
    std::vector<double> hz;
    for (std::size_t i = 1; i < crossings.size(); ++i)
        hz.push_back(rate / (crossings[i] - crossings[i - 1]));
    return hz;
}
