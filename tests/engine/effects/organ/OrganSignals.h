#pragma once

#include "cDspBase.h"
#include "support/FlushDenormals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// The engine rate for the life of a scope; stages built inside take it.
class ScopedEngineRate
{
public:
    explicit ScopedEngineRate(float rate) : m_saved(getEngineSampleRate()) { setEngineSampleRate(rate); }
    ~ScopedEngineRate() { setEngineSampleRate(m_saved); }

private:
    float m_saved;
};

inline bool isClean(float x)
{
    return std::isfinite(x) && std::fpclassify(x) != FP_SUBNORMAL;
}

// Every sample finite and none subnormal.
inline bool allClean(const std::vector<float>& samples)
{
    for (float x : samples)
    {
        if (!isClean(x))
            return false;
    }
    return true;
}

inline float rms(const std::vector<float>& samples, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > samples.size())
        to = samples.size();
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.0f;
}

inline float peak(const std::vector<float>& samples, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < samples.size(); ++i)
        p = std::fmax(p, std::fabs(samples[i]));
    return p;
}

inline std::vector<float> sine(float hz, float rate, size_t samples, float amplitude = 1.0f)
{
    std::vector<float> s(samples);
    for (size_t i = 0; i < samples; ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return s;
}

// Level in dB of a steady sine in out against one of amplitude 1, over the second half.
inline float gainDb(const std::vector<float>& out)
{
    return 20.0f * std::log10(rms(out, out.size() / 2) * std::sqrt(2.0f));
}

// Peak of the envelope over windows of window samples (one value per window).
inline std::vector<float> envelope(const std::vector<float>& samples, size_t window)
{
    std::vector<float> e;
    for (size_t i = 0; i + window <= samples.size(); i += window)
    {
        float p = 0.0f;
        for (size_t k = i; k < i + window; ++k)
            p = std::fmax(p, std::fabs(samples[k]));
        e.push_back(p);
    }
    return e;
}

// Samples between upward zero crossings, linearly interpolated, one value per period.
inline std::vector<float> periods(const std::vector<float>& samples)
{
    std::vector<float> p;
    double last = -1.0;
    for (size_t i = 1; i < samples.size(); ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (last >= 0.0)
                p.push_back(static_cast<float>(t - last));
            last = t;
        }
    }
    return p;
}

// Rate in Hz at which a series sampled every step samples swings around its mean:
// upward mean crossings per second, from the first to the last.
inline double swingRate(const std::vector<float>& series, double stepSamples, float rate)
{
    double mean = 0.0;
    for (float v : series)
        mean += v;
    mean /= static_cast<double>(series.size());
    // A little hysteresis keeps ripple from counting as a swing.
    double low = 1e30;
    double high = -1e30;
    for (float v : series)
    {
        low = std::fmin(low, v);
        high = std::fmax(high, v);
    }
    const double band = 0.1 * (high - low);
    std::vector<size_t> ups;
    bool below = true;
    for (size_t i = 0; i < series.size(); ++i)
    {
        if (below && series[i] > mean + band)
        {
            ups.push_back(i);
            below = false;
        }
        else if (!below && series[i] < mean - band)
            below = true;
    }
    if (ups.size() < 3)
        return 0.0;
    const double samples = static_cast<double>(ups.back() - ups.front()) * stepSamples;
    return static_cast<double>(ups.size() - 1) * rate / samples;
}

inline float maxDiff(const std::vector<float>& a, const std::vector<float>& b)
{
    float d = 0.0f;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        d = std::fmax(d, std::fabs(a[i] - b[i]));
    return d;
}

// Normalised autocorrelation of a series at lag (entries), over what both overlap.
inline double correlation(const std::vector<float>& series, size_t lag)
{
    double mean = 0.0;
    for (float v : series)
        mean += v;
    mean /= static_cast<double>(series.size());
    double sum = 0.0;
    double a = 0.0;
    double b = 0.0;
    for (size_t i = 0; i + lag < series.size(); ++i)
    {
        const double x = series[i] - mean;
        const double y = series[i + lag] - mean;
        sum += x * y;
        a += x * x;
        b += y * y;
    }
    return a > 0.0 && b > 0.0 ? sum / std::sqrt(a * b) : 0.0;
}

// The lag in 0.6..1.4 × expected at which the series repeats best: a series that
// swings once per expected lag finds it there, one that swings at another rate does not.
inline size_t repeatLag(const std::vector<float>& series, double expected)
{
    size_t best = 0;
    double bestCorrelation = -2.0;
    for (size_t lag = static_cast<size_t>(expected * 0.6); lag <= static_cast<size_t>(expected * 1.4); ++lag)
    {
        const double c = correlation(series, lag);
        if (c > bestCorrelation)
        {
            bestCorrelation = c;
            best = lag;
        }
    }
    return best;
}
