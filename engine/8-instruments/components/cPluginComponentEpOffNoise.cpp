/*
 * Plays one-shot zones at key-off, at a velocity worked out from how hard and how long ago the key
 * was struck. keyOn makes no sound: it only stores velocity and time per key, and keyOff reads
 * both back. connect has to run first, since it zeroes that memory and sets the curve the decay is
 * read from.
 */
#include "cPluginComponentEpOffNoise.h"

#include "cPluginBase.h"
#include "cLog.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Decay time (s) by key: 6 s up to key 28, 4 s at key 64, 0.4 s from key 96 up.
constexpr cCurveCorner kReleaseCurve[] = { { 28.0f, 6.0f }, { 64.0f, 4.0f }, { 96.0f, 0.4f } };
constexpr int kMinVelocity = 10;
constexpr int kMaxVelocity = 127;

bool isKey(int key)
{
    return key >= 0 && key < cPluginComponentEpOffNoise::kKeyCount;
}
} // namespace

void cPluginComponentEpOffNoise::connect(cPluginBase* plugin)
{
    cPluginComponentOneShot::connect(plugin);
    std::fill(std::begin(m_onVelocity), std::end(m_onVelocity), 0);
    std::fill(std::begin(m_onTime), std::end(m_onTime), 0);
    m_releaseCurve.setPoints(kReleaseCurve);
}

void cPluginComponentEpOffNoise::disconnect(cPluginBase* /*plugin*/)
{
    m_releaseCurve.clear();
}

void cPluginComponentEpOffNoise::keyOn(int key, int velocity)
{
    if (!isKey(key))
        return;
    m_onVelocity[key] = static_cast<std::uint8_t>(velocity);
    m_onTime[key] = now();
}

int cPluginComponentEpOffNoise::getReleaseVelocity(int key, std::uint32_t heldMilliseconds) const
{
    // Key 64 has a decay time of 4000 ms: struck at 100 and held 4000 ms it gives 100 * e^-1 = 36;
    // held 12000 ms it gives 4, which is raised to 10.
    const float tau = m_releaseCurve.getValue(static_cast<float>(key)) * 1000.0f; // ms
    const float decayed = m_onVelocity[key] * std::exp(-static_cast<float>(heldMilliseconds) / tau);
    return std::clamp(static_cast<int>(decayed), kMinVelocity, kMaxVelocity);
}

void cPluginComponentEpOffNoise::keyOff(int key, int /*velocity*/)
{
    if (!isKey(key) || m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    // Both times are unsigned 32-bit, so the difference stays right when the millisecond count
    // wraps between key-on and key-off.
    const int noiseVelocity = getReleaseVelocity(key, now() - m_onTime[key]);
    if (startZones(key, noiseVelocity, kComponentTag, true) > 0)
        cLog::getInstance()->print(cLog::kInfo, "Plugin Component EpOffNoise Voice ON: %d(%d)", key, noiseVelocity);
}
