#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The largest distance of any sample from a value.
inline float maxDistance(const std::vector<float>& samples, float value)
{
    float d = 0.0f;
    for (float s : samples)
        d = std::max(d, std::fabs(s - value));
    return d;
}

// What a listener hears of one channel's tremolo gain: its range and how often it dips.
struct TremoloMeasure
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    // Samples between the starts of successive dips, averaged; 0 with fewer than two dips.
    double period = 0.0;
    // Index of the first dip's start, -1 without a dip.
    int firstDip = -1;
};

inline TremoloMeasure measureTremolo(const std::vector<float>& gains)
{
    TremoloMeasure m;
    if (gains.empty())
        return m;
    const auto [low, high] = std::minmax_element(gains.begin(), gains.end());
    m.minimum = *low;
    m.maximum = *high;
    const float middle = 0.5f * (m.minimum + m.maximum);
    std::vector<int> dips;
    for (size_t i = 1; i < gains.size(); ++i)
    {
        if (gains[i - 1] >= middle && gains[i] < middle)
            dips.push_back(static_cast<int>(i));
    }
    if (!dips.empty())
        m.firstDip = dips.front();
    if (dips.size() >= 2)
        m.period = static_cast<double>(dips.back() - dips.front()) / static_cast<double>(dips.size() - 1);
    return m;
}
