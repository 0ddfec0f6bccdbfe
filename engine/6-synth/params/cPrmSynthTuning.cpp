/*
 * Holds the tuning figures and adds the master tuning to a key's own offset when read; key shift
 * and key tune are only stored here.
 */
#include "cPrmSynthTuning.h"

#include "cLog.h"

#include <algorithm>
#include <iterator>

double cPrmSynthTuning::getKeyTuning(int key) const
{
    if (!isKey(key))
        return m_masterTuning;
    return m_keyTunings[key] + m_masterTuning;
}

void cPrmSynthTuning::setKeyTuning(int key, double cents)
{
    if (isKey(key))
        m_keyTunings[key] = cents;
}

void cPrmSynthTuning::setMasterKeyShift(int semitones)
{
    const int shift = std::clamp(semitones, -kMaxKeyShift, kMaxKeyShift);
    if (shift == m_masterKeyShift)
        return;
    m_masterKeyShift = shift;
    cLog::getInstance()->print(cLog::kInfo, "m_masterKeyShift=%d", m_masterKeyShift);
}

void cPrmSynthTuning::reset()
{
    // The constructor relies on this to give the members their first values, so a new member needs
    // a line here too.
    m_masterTuning = 0.0;
    std::fill(std::begin(m_keyTunings), std::end(m_keyTunings), 0.0);
    m_masterKeyShift = 0;
    m_masterKeyTune = 0.0;
}
