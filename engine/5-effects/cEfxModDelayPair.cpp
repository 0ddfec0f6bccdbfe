/*
 * Keeps two modulated delay lines set alike, so that a stereo effect can treat them as one. init
 * loads a full start set, and the parameter setters convert integer values to Hz, seconds, gains
 * or radians, pass them to both lines and log them. The LFO phase is the one setting that differs
 * between the lines. The setters that take floats write no log line, which leaves that to the
 * caller.
 */
#include "cEfxModDelayPair.h"

#include "cEfxModulation.h"
#include "cLog.h"

#include <initializer_list>

void cEfxModDelayPair::init(const Start& start)
{
    for (cDspModDelayLineIntp* line : { &m_left, &m_right })
    {
        line->setDryLevel(start.dry);
        line->setWetLevel(start.wet);
        line->setFeedback(start.feedback);
        line->setMaxDelay(start.maxDelay);
        line->setDelay(start.delay);
        line->setDepth(start.depth);
        line->setLfoFrequency(start.lfoHz);
        line->setLfoShape(cDspLfo::kTri);
    }
    // Set outside the loop because the offset between these phases is what sets left and right
    // apart.
    m_left.setLfoPhase(start.leftPhase);
    m_right.setLfoPhase(start.rightPhase);
}

void cEfxModDelayPair::reset()
{
    m_left.reset();
    m_right.reset();
}

void cEfxModDelayPair::setRate(int v, const char* suffix)
{
    const float hz = efxLfoRate(v);
    setLfoFrequency(hz);
    cLog::getInstance()->print(cLog::kInfo, "EFX_PRM_RATE%s: (%d) %.02f Hz", suffix, v, hz);
}

void cEfxModDelayPair::setDepth(int v, double secondsPerUnit, const char* suffix)
{
    // The scale is the depth at 100: with the choruses' 0.02 s, a value of 50 gives 0.01 s. The
    // log shows the percentage, not the seconds.
    setDepthSeconds(static_cast<float>(v * 0.01 * secondsPerUnit));
    cLog::getInstance()->print(cLog::kInfo, "EFX_PRM_DEPTH%s: (%d) %d %%", suffix, v, v);
}

void cEfxModDelayPair::setFeedback(int v, const char* suffix)
{
    // A value of 40 gives a gain of 0.8 and is logged as 80 %; negative values give negative
    // feedback.
    const float gain = efxFeedbackGain(v);
    m_left.setFeedback(gain);
    m_right.setFeedback(gain);
    cLog::getInstance()->print(cLog::kInfo, "EFX_PRM_FEEDBACK%s: (%d) %d %%", suffix, v, 2 * v);
}

void cEfxModDelayPair::setPreDelay(int v, const char* suffix)
{
    // Divided as a double, since integer division would turn every delay below 1000 ms into 0.
    const auto seconds = static_cast<float>(v / 1000.0);
    m_left.setDelay(seconds);
    m_right.setDelay(seconds);
    cLog::getInstance()->print(cLog::kInfo, "EFX_PRM_PREDELAY%s: (%d) %.03f sec", suffix, v, seconds);
}

void cEfxModDelayPair::setPhase(int v, const char* suffix)
{
    // The left line keeps the phase from init, so the result is a true offset only while that
    // phase is 0.
    m_right.setLfoPhase(efxPhaseRadians(v));
    cLog::getInstance()->print(cLog::kInfo, "EFX_PRM_PHASE%s: (%d) %d DEGREE", suffix, v, 10 * v);
}

void cEfxModDelayPair::setLevels(float dry, float wet)
{
    m_left.setDryLevel(dry);
    m_right.setDryLevel(dry);
    m_left.setWetLevel(wet);
    m_right.setWetLevel(wet);
}

void cEfxModDelayPair::setModulationOn(bool on)
{
    m_left.setModulationOn(on);
    m_right.setModulationOn(on);
}

void cEfxModDelayPair::setCrossfadeTime(float seconds)
{
    m_left.setCrossfadeTime(seconds);
    m_right.setCrossfadeTime(seconds);
}

void cEfxModDelayPair::setLfoFrequency(float hz)
{
    m_left.setLfoFrequency(hz);
    m_right.setLfoFrequency(hz);
}

void cEfxModDelayPair::setDepthSeconds(float seconds)
{
    m_left.setDepth(seconds);
    m_right.setDepth(seconds);
}
