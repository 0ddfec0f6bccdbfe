/*
 * Amplifies one sample at a time and blends the result with the untouched input. The setters clamp
 * and convert their argument, so process works only with finished values. Drive and level meet in
 * updateLevel, whose product is a single ramp target, so a change to either has to pass through
 * it. The level ramp and the switch ramp advance inside process, once per call.
 */
#include "cDspRotaryAmp.h"

#include "cDspDriveTables.h"
#include "cLog.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kLowPass = 1;
constexpr int kLowShelf = 7;
constexpr int kHighShelf = 8;
constexpr float kQ = 0.707f;
constexpr float kRampSeconds = 0.022f;
constexpr int kMaxShelfDb = 12;
} // namespace

float cDspRotaryAmp::driveOf(int index)
{
    return dspDriveOf(index);
}

float cDspRotaryAmp::compensationOf(int index)
{
    return dspDriveCompensationOf(index);
}

// m_drive is declared before m_normaliser, so its default of 25 is already in place when the
// reciprocal is taken: 1 / atan(25) is about 0.653. Swapping the two members would read an unset
// value.
cDspRotaryAmp::cDspRotaryAmp() : m_normaliser(1.0f / std::atan(m_drive))
{
    m_inputFilter.setFilter(kLowPass, 12000.0f, kQ, 0.0f);
    m_tone1.setFilter(kLowPass, 5000.0f, kQ, 0.0f);
    m_tone2.setFilter(kLowPass, 5000.0f, kQ, 0.0f);
    m_lowShelf.setFilter(kLowShelf, m_lowShelfHz, kQ, m_lowShelfDb);
    m_highShelf.setFilter(kHighShelf, m_highShelfHz, kQ, m_highShelfDb);
    m_levelRamp.setTime(kRampSeconds);
    m_levelRamp.setStartValue(0.0f);
    updateLevel();
    m_switchRamp.setTime(kRampSeconds);
    m_switchRamp.setTarget(0.0f);
}

// The normaliser must follow the drive, or an input of 1 would no longer come out as 1. The
// compensation reaches the signal through the level ramp, while the new drive applies from the
// next sample.
void cDspRotaryAmp::setAmpPrmDrive(int index)
{
    const int i = std::clamp(index, 1, kMaxDrive);
    m_drive = driveOf(i);
    m_normaliser = 1.0f / std::atan(m_drive);
    m_compensation = compensationOf(i);
    updateLevel();
    cLog::getInstance()->print(cLog::kInfo, "setAmpPrmDrive: (%d) %.02f", i, static_cast<double>(m_drive));
}

// At 50 percent with the default compensation of 0.25 the ramp target becomes 0.5 × 0.25 = 0.125.
void cDspRotaryAmp::setAmpPrmLevel(int percent)
{
    const int v = std::clamp(percent, 0, 100);
    m_level = static_cast<float>(v) * 0.01f;
    updateLevel();
    cLog::getInstance()->print(cLog::kInfo, "setAmpPrmLevel: (%d) %d %%", v, v);
}

void cDspRotaryAmp::setAmpPrmTone(int hundredsOfHz)
{
    const int v = std::clamp(hundredsOfHz, 1, 100);
    const float hz = static_cast<float>(v) * 100.0f;
    m_toneHz = hz;
    m_tone1.setFilter(kLowPass, hz, kQ, 0.0f);
    m_tone2.setFilter(kLowPass, hz, kQ, 0.0f);
    cLog::getInstance()->print(cLog::kInfo, "setAmpPrmTone: (%d) %.02f Hz", v, static_cast<double>(hz));
}

void cDspRotaryAmp::setAmpPrmLowFreq(int index)
{
    const int i = std::clamp(index, 0, kDspShelfSteps - 1);
    m_lowShelfHz = dspLowShelfHz(i);
    // setFilter takes frequency and gain together, so the stored gain is passed again to survive a
    // frequency change. The other shelf setters work the same way.
    m_lowShelf.setFilter(kLowShelf, m_lowShelfHz, kQ, m_lowShelfDb);
    cLog::getInstance()->print(cLog::kInfo, "setAmpPrmLowFreq: (%d) %.02f Hz", i, static_cast<double>(m_lowShelfHz));
}

void cDspRotaryAmp::setAmpPrmLowGain(int db)
{
    const int v = std::clamp(db, -kMaxShelfDb, kMaxShelfDb);
    m_lowShelfDb = static_cast<float>(v);
    m_lowShelf.setFilter(kLowShelf, m_lowShelfHz, kQ, m_lowShelfDb);
    cLog::getInstance()->print(cLog::kInfo, "setAmpPrmLowGain: (%d) %d dB", v, v);
}

void cDspRotaryAmp::setAmpPrmHighFreq(int index)
{
    const int i = std::clamp(index, 0, kDspShelfSteps - 1);
    m_highShelfHz = dspHighShelfHz(i);
    m_highShelf.setFilter(kHighShelf, m_highShelfHz, kQ, m_highShelfDb);
    cLog::getInstance()->print(cLog::kInfo, "setAmpPrmHighFreq: (%d) %.02f Hz", i, static_cast<double>(m_highShelfHz));
}

void cDspRotaryAmp::setAmpPrmHighGain(int db)
{
    const int v = std::clamp(db, -kMaxShelfDb, kMaxShelfDb);
    m_highShelfDb = static_cast<float>(v);
    m_highShelf.setFilter(kHighShelf, m_highShelfHz, kQ, m_highShelfDb);
    cLog::getInstance()->print(cLog::kInfo, "setAmpPrmHighGain: (%d) %d dB", v, v);
}

void cDspRotaryAmp::setAmpPrmSwitch(int on)
{
    const bool enabled = std::clamp(on, 0, 1) != 0;
    m_switchRamp.setTarget(enabled ? 1.0f : 0.0f);
    cLog::getInstance()->print(cLog::kInfo, "setAmpPrmSwitch: (%s)", enabled ? "ON" : "OFF");
}

void cDspRotaryAmp::reset()
{
    m_inputFilter.reset();
    m_tone1.reset();
    m_tone2.reset();
    m_levelRamp.setStartToTarget();
    m_levelRamp.reset();
    m_lowShelf.reset();
    m_highShelf.reset();
    m_switchRamp.reset();
}

void cDspRotaryAmp::process(const float* in, float* out)
{
    const float x = *in;
    const float a = m_inputFilter.process(x);
    // With drive 25 an input of 1 gives 1, and 0.1 gives atan(2.5) × 0.653, about 0.78: quiet
    // signals are lifted far more than loud ones.
    const float d = std::atan(a * m_drive) * m_normaliser;
    float s = m_levelRamp.step() * d;
    s = m_tone2.process(m_tone1.process(s));
    s = m_highShelf.process(m_lowShelf.process(s));
    // The chain above runs even at w = 0, so the filters already hold current signal when the
    // switch fades the amplifier in.
    const float w = m_switchRamp.step();
    *out = (1.0f - w) * x + w * s;
}
