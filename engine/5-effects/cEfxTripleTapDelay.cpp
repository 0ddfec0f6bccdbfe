/*
 * Runs three delay lines side by side, each feeding back its own echo through one shared feedback
 * ramp. For each sample the lines are read first, then written with input plus feedback, and the
 * echoes are mixed with the dry signal last. The levels act only on the output, so changing them
 * leaves the decay in the lines alone.
 */
#include "cEfxTripleTapDelay.h"

#include "cEfxType.h"

#include <algorithm>

cEfxTripleTapDelay::cEfxTripleTapDelay() : cEfxDelayBase(cEfxType::kTripleTapDelay)
{
    setName("TRIPLE TAP DELAY");
}

const cEfxPrm* cEfxTripleTapDelay::getPrm(int index)
{
    return cEfxType::getPrm(cEfxType::kTripleTapDelay, index);
}

void cEfxTripleTapDelay::init()
{
    for (cDspDelayLineIntp& line : m_lines)
        setupLine(line);
    for (cDspFade* fade : { &m_feedback, &m_levels[kLeft], &m_levels[kRight], &m_levels[kCentre], &m_wet, &m_dry })
        setupRamp(*fade);
    m_lines[kLeft].setDelay(0.5f);
    m_lines[kRight].setDelay(0.5f);
    m_lines[kCentre].setDelay(0.25f);
    m_feedback.setTarget(0.33f);
    m_levels[kLeft].setTarget(0.5f);
    m_levels[kRight].setTarget(0.5f);
    m_levels[kCentre].setTarget(1.0f);
    m_wet.setTarget(0.9f);
    m_dry.setTarget(1.0f);
}

void cEfxTripleTapDelay::reset()
{
    for (cDspDelayLineIntp& line : m_lines)
        line.clear();
    for (cDspFade* fade : { &m_feedback, &m_levels[kLeft], &m_levels[kRight], &m_levels[kCentre], &m_wet, &m_dry })
        fade->reset();
}

void cEfxTripleTapDelay::process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        // Both inputs are copied before either output is written, so the outputs may share the
        // input buffers.
        const float x = inL[i];
        const float y = inR[i];
        // The echoes are read before this sample is written.
        const float eL = m_lines[kLeft].read();
        const float eR = m_lines[kRight].read();
        const float eC = m_lines[kCentre].read();
        const float g = m_feedback.step();
        // The centre takes the plain sum, not the average: 0.5 on both sides writes 1.0. At a
        // feedback of 0.33 an echo of 1.0 comes back as 0.33, then about 0.11.
        const float written[kLineCount] = { x + g * eL, y + g * eR, y + x + g * eC };
        for (int k = 0; k < kLineCount; ++k)
        {
            m_lines[k].stepCrossfade();
            m_lines[k].write(written[k]);
        }
        const float lL = m_levels[kLeft].step();
        const float lR = m_levels[kRight].step();
        const float lC = m_levels[kCentre].step();
        const float d = m_dry.step();
        const float w = m_wet.step();
        const float c = lC * eC;
        // With the settled starting values, an impulse of 1 on the left gives 0.9 on both sides
        // after 0.25 s. At 0.5 s the left has 0.45 from its own line plus 0.297 from the centre's
        // second echo.
        outL[i] = (lL * eL + c) * w + d * x;
        outR[i] = (lR * eR + c) * w + d * y;
    }
}

void cEfxTripleTapDelay::setParameter(int index, int value)
{
    int v = 0;
    // A refused index must stop here, because the default branch below takes whatever is left as
    // the dry level.
    if (!clampParameter(index, value, v))
        return;
    switch (index)
    {
    case kDelayL:
        setDelayParameter(m_lines[kLeft], v, "EFX_PRM_DELAYL: (%d) %.03f sec");
        break;
    case kDelayR:
        setDelayParameter(m_lines[kRight], v, "EFX_PRM_DELAYR: (%d) %.03f sec");
        break;
    case kDelayC:
        setDelayParameter(m_lines[kCentre], v, "EFX_PRM_DELAYC: (%d) %.03f sec");
        break;
    case kFeedback:
        setFeedbackParameter(m_feedback, v);
        break;
    case kLevelL:
        setLevelParameter(m_levels[kLeft], v, "EFX_PRM_LEVELL: (%d) %d");
        break;
    case kLevelR:
        setLevelParameter(m_levels[kRight], v, "EFX_PRM_LEVELR: (%d) %d");
        break;
    case kLevelC:
        setLevelParameter(m_levels[kCentre], v, "EFX_PRM_LEVELC: (%d) %d");
        break;
    case kWet:
        setLevelParameter(m_wet, v, "EFX_PRM_WET: (%d) %d %%");
        break;
    default:
        setLevelParameter(m_dry, v, "EFX_PRM_DRY: (%d) %d %%");
        break;
    }
}

float cEfxTripleTapDelay::getTailTime()
{
    // All lines lose the same factor on each pass, so the one with the longest delay rings
    // longest. The feedback's target is used, which keeps the result independent of how far its
    // ramp has got.
    const float longest =
        std::max({ m_lines[kLeft].getDelay(), m_lines[kRight].getDelay(), m_lines[kCentre].getDelay() });
    return tailTime(longest, m_feedback.getTarget());
}
