/*
 * Runs a voice envelope as a chain of stages that take turns at changing one shared value. Each
 * control step goes to the current stage; once its count has run out, it calls back through its
 * owner, which moves the index on and enters the next stage with the value as it stands. A stage
 * of zero length passes on inside enter, so one call can cross several stages. Until start or
 * jumpToStage is called, steps give 0.
 */
#include "cDspVoiceEnvADSR.h"

#include <initializer_list>

void cDspVoiceEnvBase::nextStage()
{
    if (m_owner != nullptr)
        m_owner->nextStage();
}

void cDspVoiceEnvStatic::enter(float& /*value*/)
{
    reset();
    if (m_length == 0)
        nextStage();
}

void cDspVoiceEnvFixed::process(float& value)
{
    if (tick())
        value = m_fixedValue;
}

void cDspVoiceEnvLinear::process(float& value)
{
    // In the hand-over step the next stage has already been entered and may have set the value, so
    // this stage must not add to it.
    if (tick())
        value += m_step;
}

// From 0.2 to a target of 1.0 over 4 steps, each step adds 0.2.
void cDspVoiceEnvLinear::enter(float& value)
{
    reset();
    // The step is fixed here, so the stage ends on its target wherever it began.
    if (m_length != 0)
        m_step = (m_target - value) / static_cast<float>(m_length);
    else
    {
        // Set before handing over, because the next stage's enter may work out its step from this
        // value.
        value = m_target;
        nextStage();
    }
}

void cDspVoiceEnvExponetial::process(float& value)
{
    if (tick())
        value += (m_target - value) * m_coefficient;
}

void cDspVoiceEnvExponetial::enter(float& value)
{
    reset();
    if (m_length == 0)
    {
        value = m_target;
        nextStage();
    }
}

namespace
{
// Never written: no owner, no rate, and its steps only set the envelope's value.
cDspVoiceEnvZero sharedZero;
} // namespace

cDspVoiceEnvContainer::cDspVoiceEnvContainer()
{
    for (int i = 0; i < kMaxStages; ++i)
        m_stages[i] = &sharedZero;
    m_currentStage = m_stages[0];
}

void cDspVoiceEnvelope::nextStage()
{
    const int next = m_currentIndex + 1;
    if (next >= kMaxStages)
        return;
    m_currentIndex = next;
    m_currentStage = m_stages[next];
    m_currentStage->enter(m_value);
}

void cDspVoiceEnvelope::setSampleRate(float rate)
{
    cDspVoiceRate::setSampleRate(rate);
    for (int i = 0; i < m_stageCount; ++i)
        m_stages[i]->setSampleRate(rate);
}

void cDspVoiceEnvelope::start()
{
    m_value = 0.0f;
    m_currentIndex = 0;
    m_currentStage = m_stages[0];
    m_currentStage->enter(m_value);
}

void cDspVoiceEnvelope::jumpToStage(int index)
{
    if (index < 0 || index >= kMaxStages)
        return;
    // Index and stage must change before enter, which calls nextStage at once for a zero length
    // and counts on from this index.
    m_currentIndex = index;
    m_currentStage = m_stages[index];
    m_currentStage->enter(m_value);
}

void cDspVoiceEnvelope::addStage(cDspVoiceEnvBase& stage)
{
    if (m_stageCount >= kMaxStages)
        return;
    stage.attach(this, m_stageCount);
    m_stages[m_stageCount] = &stage;
    ++m_stageCount;
    stage.setSampleRate(m_sampleRate);
}

cDspVoiceEnvADSR::cDspVoiceEnvADSR()
{
    m_attack.setLength(1);
    m_attack.setTarget(1.0f);
    m_end.setFixedValue(1.0f);

    // The order must match the Stage enum for its values to work as jumpToStage indexes.
    addStage(m_delay);
    addStage(m_attack);
    addStage(m_hold);
    addStage(m_decay);
    addStage(m_sustain);
    addStage(m_preRelease);
    addStage(m_release);
    addStage(m_end);
}

cDspVoiceModEnvADSR::cDspVoiceModEnvADSR()
{
    for (cDspVoiceEnvLinear* stage : { &m_attack, &m_decay, &m_release })
    {
        stage->setLength(1);
        stage->setTarget(1.0f);
    }
    m_end.setFixedValue(1.0f);

    addStage(m_delay);
    addStage(m_attack);
    addStage(m_hold);
    addStage(m_decay);
    addStage(m_sustain);
    addStage(m_release);
    addStage(m_end);
}

cDspVoicePortEnvADSR::cDspVoicePortEnvADSR()
{
    m_hold.setFixedValue(1.0f);
    m_glide.setLength(1);
    m_glide.setTarget(1.0f);
    m_rest.setFixedValue(1.0f);

    addStage(m_hold);
    addStage(m_glide);
    addStage(m_rest);
}
