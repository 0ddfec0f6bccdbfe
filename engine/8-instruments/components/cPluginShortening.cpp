/*
 * Turns the time between a key's release and its next strike into a shortening value. keyOff
 * stamps the release time; getShortening reads the stamp and then renews it, so a second query
 * without a release measures from the first. Time and flag are written together.
 */
#include "cPluginShortening.h"

#include "cLog.h"

#include <algorithm>

namespace
{
// x: ms since the key's release.
constexpr cCurveCorner kShorteningCurve[] = {
    { 0.0f, 127.0f }, { 70.0f, 105.0f }, { 150.0f, 70.0f }, { 230.0f, 41.0f }, { 310.0f, 14.0f }, { 390.0f, 0.0f },
};

std::uint32_t now()
{
    return static_cast<std::uint32_t>(cCurTime::getMilliseconds());
}

bool isKey(int key)
{
    return key >= 0 && key < cPluginShortening::kKeyCount;
}
} // namespace

cPluginShortening::cPluginShortening()
{
    m_curve.setPoints(kShorteningCurve);
    reset();
}

void cPluginShortening::reset()
{
    std::fill(std::begin(m_keyOffTime), std::end(m_keyOffTime), 0u);
    std::fill(std::begin(m_released), std::end(m_released), false);
}

void cPluginShortening::keyOff(int key)
{
    if (!isKey(key))
        return;
    m_keyOffTime[key] = now();
    m_released[key] = true;
}

int cPluginShortening::getShortening(int key)
{
    if (!isKey(key))
        return 0;
    const std::uint32_t time = now();
    // Unsigned subtraction survives a wrap of the counter: a release at 4294967290 queried at 4
    // gives 10 ms.
    const auto elapsed = static_cast<float>(static_cast<std::int32_t>(time - m_keyOffTime[key]));
    const bool released = m_released[key];
    m_keyOffTime[key] = time;
    m_released[key] = true;
    // The clamp lifts the curve's final 0 to 1, which leaves 0 to mean an invalid key.
    const int value = !released ? 1 : std::clamp(static_cast<int>(m_curve.getValue(elapsed)), 1, 127);
    cLog::getInstance()->print(cLog::kInfo, ".................................SHORTENING:%d", value);
    return value;
}
