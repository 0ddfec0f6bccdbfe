/*
 * Runs one replaceable effect in a slot and crossfades between its output and the dry input, so
 * that switching and type changes don't click. The setters move fade targets and flags, and render
 * acts on them at block borders: it completes a pending type change, resets the effect if asked,
 * processes, then mixes to the stereo outputs and the mono send. Before the first rendered block
 * the slot is idle and changes apply at once. A requested finish moves on in stages, from waiting
 * for quiet output to fading out to m_terminate.
 */
#include "cEfxBlock.h"

#include "cEfxType.h"
#include "cLog.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
// The samples of an input block, or silence when nobody wrote it; it is empty for the next cycle.
const float* takeInput(cBlockBuffer* block)
{
    return block != nullptr ? block->takeRead() : kSilentFloatBlock;
}

// A chained slot overwrites its outputs, an unchained one adds by the mixer's writing convention.
float* beginOutput(cBlockBuffer* block, bool overwrite)
{
    // A missing output stays null, and mixOutputs skips it.
    if (block == nullptr)
        return nullptr;
    if (overwrite)
    {
        // mixOutputs only ever adds, so clearing the block first is what turns adding into
        // overwriting.
        fillFloatBlock(block->getData(), 0.0f, kDspBlockSize);
        block->setValid(true);
        return block->getData();
    }
    return block->beginWrite();
}
} // namespace

cEfxBlock::cEfxBlock() = default;

cEfxBlock::~cEfxBlock()
{
    if (m_efx)
        m_efx->close();
}

void cEfxBlock::init()
{
    for (cDspFade* fade : { &m_inputFade, &m_wetFade, &m_dryFade })
    {
        fade->setTime(kSwitchFadeSeconds);
        fade->setStartValue(0.0f);
    }
    for (cDspFade* fade : { &m_levelFade, &m_sendFade })
    {
        fade->setTime(kLevelFadeSeconds);
        fade->setStartValue(0.0f);
    }

    // Stepped once per block.
    m_envelopeSmoother.setSampleRate(getEngineSampleRate() / kDspBlockSize);
    m_envelopeSmoother.setTarget(1.0f);
    m_envelopeSmoother.setTime(kEnvelopeSeconds);

    createEfx();
    updateFades();
    m_levelFade.setTarget(m_level);
    m_sendFade.setTarget(m_sendLevel);
}

// Closes the old effect before it is dropped, then makes and initialises the one for m_type.
// Setting m_reinit leaves the effect's reset to the next render, ahead of its first process call.
void cEfxBlock::createEfx()
{
    if (m_efx)
    {
        m_efx->close();
        m_efx.reset();
    }
    m_efx = cEfxType::create(m_type);
    cLog::getInstance()->print(cLog::kInfo, "(BLOCK%d)EFX_TYPE[%d]-->\"%s\"", m_blockIndex, m_type,
                               m_efx->getName().c_str());
    m_efx->init();
    m_reinit = 1;
}

void cEfxBlock::setType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    // Nothing has been rendered yet, so there is no sound to fade and the effect can be swapped at
    // once.
    if (m_idle != 0)
    {
        createEfx();
        return;
    }
    // The old effect fades out first; the new one is made once its wet gain is silent.
    m_changingType = 1;
    // Values still waiting were meant for an earlier pending type and must not reach the new one.
    // Repeating the pending type returns above and keeps them.
    m_cacheCount = 0;
    // With m_changingType set, this fades the wet path out and the dry path in, so the plain input
    // bridges the change.
    updateFades();
}

void cEfxBlock::setSwitch(bool on)
{
    const std::uint8_t value = on ? 1 : 0;
    if (value == m_switch)
        return;
    m_switch = value;
    cLog::getInstance()->print(cLog::kInfo, "(BLOCK%d)EFX_SWITCH-->%s", m_blockIndex, on ? "ON" : "OFF");
    updateFades();
    // Nothing has sounded through the slot yet: it starts in its new state instead of fading into it.
    if (m_idle != 0)
        for (cDspFade* fade : { &m_inputFade, &m_wetFade, &m_dryFade })
        {
            fade->setStartToTarget();
            fade->reset();
        }
}

void cEfxBlock::setLevel(float v)
{
    // Squared for a finer low range: 0.5 gives a gain of 0.25.
    m_level = v * v;
    m_levelFade.setTarget(m_level);
    m_sendFade.setTarget(m_sendLevel);
}

void cEfxBlock::setSendLevel(float v)
{
    // The extra half makes up for the send adding both channels: v = 1 sends their mean, v = 0.5 a
    // gain of 0.125 on their sum.
    m_sendLevel = v * v * 0.5f;
    m_levelFade.setTarget(m_level);
    m_sendFade.setTarget(m_sendLevel);
}

// During a type change m_efx is still the old effect, so values are held back for the new one.
// Once the cache is full, further values are logged and dropped.
void cEfxBlock::setEfxParameter(int index, int value)
{
    if (m_changingType != 0)
    {
        if (m_cacheCount >= PRM_CACHE_SIZE)
        {
            cLog::getInstance()->print(cLog::kError, "Efx cache parameter is full. Change PRM_CACHE_SIZE");
            return;
        }
        m_cachedIds[m_cacheCount] = index;
        m_cachedValues[m_cacheCount] = value;
        ++m_cacheCount;
        return;
    }
    if (m_efx)
        m_efx->setParameter(index, value);
}

// Works out all targets from the flags, so it must be called after a flag has changed. Once
// m_underfloor is set, both paths go to 0 and stay there whatever the switch says; otherwise
// exactly one of wet and dry heads for 1.
void cEfxBlock::updateFades()
{
    if (m_underfloor != 0)
    {
        for (cDspFade* fade : { &m_wetFade, &m_dryFade })
        {
            fade->setTime(kFinishFadeSeconds);
            fade->setTarget(0.0f);
        }
        return;
    }
    const bool wet = m_switch != 0 && m_changingType == 0;
    m_inputFade.setTarget(wet ? 1.0f : 0.0f);
    m_wetFade.setTarget(wet ? 1.0f : 0.0f);
    m_dryFade.setTarget(wet ? 0.0f : 1.0f);
}

void cEfxBlock::reset()
{
    m_outputEnvelope = 1.0f;
    for (cDspFade* fade : { &m_inputFade, &m_wetFade, &m_dryFade, &m_levelFade, &m_sendFade })
    {
        // Before the first block the gains start at their targets, later from their start values.
        if (m_idle != 0)
            fade->setStartToTarget();
        fade->reset();
    }
    m_envelopeSmoother.reset();
    // The effect's own reset waits for the next render, which does it just before processing.
    if (m_efx)
        m_reinit = 1;
}

// Only leaves a request; render carries it out, so a slot that is no longer rendered never gets to
// m_terminate.
void cEfxBlock::finish()
{
    m_finishRequested = 1;
}

const cRtString& cEfxBlock::getName() const
{
    static const cRtString noEffect = "NULL";
    return m_efx ? m_efx->getName() : noEffect;
}

float cEfxBlock::getTailTime()
{
    if (!m_efx || m_switch == 0)
        return 0.0f;
    return m_efx->getTailTime();
}

void cEfxBlock::completeTypeChange()
{
    // Cleared first because updateFades reads it; left set, the wet gain would stay at 0 and the
    // new effect would not be heard.
    m_changingType = 0;
    createEfx();
    updateFades();
    // Replayed after init, in the order of arrival, so the last value sent for an index wins.
    for (int i = 0; i < m_cacheCount; ++i)
        m_efx->setParameter(m_cachedIds[i], m_cachedValues[i]);
    m_cacheCount = 0;
}

void cEfxBlock::render(cBlockBuffer* const* inputs, cBlockBuffer* const* outputs)
{
    if (!m_efx)
        return;
    m_idle = 0;

    // The wet gain moves only in mixOutputs, so the exchange happens at the start of a later block
    // and never in the middle of one.
    if (m_changingType != 0 && m_wetFade.getCurrent() < kSilentGain)
        completeTypeChange();
    // Comes after the type change because createEfx sets m_reinit: a new effect is reset in the
    // same block, before it processes anything.
    if (m_reinit != 0)
    {
        m_efx->reset();
        m_reinit = 0;
    }

    const float* inL = takeInput(inputs[0]);
    const float* inR = takeInput(inputs[1]);
    const float* effectInL = inL;
    const float* effectInR = inR;
    // Effects that don't ask for the input fade get the raw input. The faded copy has its own
    // buffers because the dry path still needs the original samples.
    if (m_efx->usesInputFade())
    {
        for (int i = 0; i < kDspBlockSize; ++i)
        {
            const float g = m_inputFade.step();
            m_inputL[i] = inL[i] * g;
            m_inputR[i] = inR[i] * g;
        }
        effectInL = m_inputL;
        effectInR = m_inputR;
    }
    m_efx->process(effectInL, effectInR, m_effectL, m_effectR, kDspBlockSize);
    // Has to come before mixing: a NaN would pass even a wet gain of 0 and reach the outputs and
    // the envelope.
    clearIfNotFinite();

    // The peak is taken before level and send, so turning the level down doesn't pass for silence
    // while a finish is waiting.
    const float peak = mixOutputs(inL, inR, outputs);
    m_outputEnvelope = m_envelopeSmoother.step(peak);

    if (m_finishRequested != 0)
        advanceFinishing();
}

void cEfxBlock::clearIfNotFinite()
{
    const bool finite = dspAllFinite(m_effectL, kDspBlockSize) && dspAllFinite(m_effectR, kDspBlockSize);
    if (!m_finiteGuard.mustClear(finite, m_efx->getName().c_str()))
        return;
    // Back to silence; the block it spoilt is not heard.
    m_efx->reset();
    fillFloatBlock(m_effectL, 0.0f, kDspBlockSize);
    fillFloatBlock(m_effectR, 0.0f, kDspBlockSize);
}

// Crossfades dry and wet, adds the result to the outputs present and returns the block's largest
// absolute value. Samples of -0.5 left and 0.3 right count as 0.5.
float cEfxBlock::mixOutputs(const float* inL, const float* inR, cBlockBuffer* const* outputs)
{
    const bool overwrite = m_chained != 0;
    float* outL = beginOutput(outputs[0], overwrite);
    float* outR = beginOutput(outputs[1], overwrite);
    float* send = beginOutput(outputs[2], overwrite);

    float peak = 0.0f;
    for (int i = 0; i < kDspBlockSize; ++i)
    {
        // Stepped for every sample even when no output is connected, because type change and
        // finish wait for these gains to fall.
        const float w = m_wetFade.step();
        const float d = m_dryFade.step();
        // The dry path takes the input before the input fade.
        const float mixL = d * inL[i] + w * m_effectL[i];
        const float mixR = d * inR[i] + w * m_effectR[i];

        const float l = m_levelFade.step();
        if (outL != nullptr)
            outL[i] += l * mixL;
        if (outR != nullptr)
            outR[i] += l * mixR;

        // A mono send, not scaled by the level. A closed send passes nothing, not even a NaN
        // (0 × NaN is NaN), so the master reverb never hears a slot whose send is 0.
        if (send != nullptr)
        {
            const float s = m_sendFade.step();
            if (s != 0.0f)
                send[i] += s * (mixL + mixR);
        }

        peak = std::max(peak, std::max(std::fabs(mixL), std::fabs(mixR)));
    }
    return peak;
}

// Called once per block after a finish request. While the mix is loud, input passing through the
// dry path included, the envelope stays above the floor and the slot keeps sounding. Below it,
// m_underfloor starts the final fade, and a later block sets m_terminate.
void cEfxBlock::advanceFinishing()
{
    cLog* log = cLog::getInstance();
    if (m_underfloor != 0)
    {
        // Both gains must be silent, since either path may have been the audible one. Testing
        // m_terminate keeps the message to a single line in the log.
        if (m_terminate == 0 && m_wetFade.getCurrent() < kSilentGain && m_dryFade.getCurrent() < kSilentGain)
        {
            log->print(cLog::kInfo, "xxxxxxxxxxxxxxxxxxxxxxxx m_terminate = true");
            m_terminate = 1;
        }
        return;
    }
    if (m_outputEnvelope < kEnvelopeFloor)
    {
        log->print(cLog::kInfo, "xxxxxxxxxxxxxxxxxxxxxxxx m_underfloor = true");
        m_underfloor = 1;
        updateFades();
    }
}
