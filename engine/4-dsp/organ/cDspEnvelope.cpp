/*
 * Steps one value through a chain of sections. The envelope passes its value to the current
 * section each sample; a section of limited length calls nextSection when its samples are used up,
 * and the next one starts from the value it finds. Sections refer back to the envelope and are
 * held by pointer, so both must stay in place while in use.
 */
#include "cDspEnvelope.h"

namespace
{
// dB per neper: a fraction c per sample over N samples loses about N·c·8.6859 dB.
constexpr double kDbPerNeper = 8.6859;
} // namespace

void cDspEnvelopeExponetial::process(float& value)
{
    // m_length calls move the value; the call after them only hands over, and m_current may then
    // already be the next section.
    const std::uint32_t n = m_counter++;
    if (n >= m_length)
    {
        if (m_container != nullptr)
            m_container->nextSection(value);
        return;
    }
    value += (m_target - value) * m_coefficient;
}

void cDspEnvelopeExponetial::start(float& value)
{
    m_counter = 0;
    if (m_length == 0)
        value = m_target;
}

void cDspEnvelopeExponetial::setLength(float seconds)
{
    setLengthSamples(static_cast<std::uint32_t>(m_sampleRate * seconds));
}

void cDspEnvelopeExponetial::setLengthSamples(std::uint32_t samples)
{
    m_length = samples;
    m_counter = 0;
    const double n = static_cast<float>(samples);
    // Converts the range to nepers and spreads it over the samples: 396 samples and 60 dB give 396
    // / 6.908 + 1 = 58.33, a coefficient of 0.01714. The added 1 makes it exactly 1 for zero
    // samples. The range is read here, so setRange has to come before the length.
    m_coefficient = static_cast<float>(1.0 / (n / (m_rangeDb / kDbPerNeper) + 1.0));
}

void cDspEnvelope::addSection(cDspEnvelopeSection* section)
{
    if (section == nullptr || m_count >= kMaxSections)
        return;
    section->setContainer(this);
    m_sections[m_count++] = section;
    section->setSampleRate(m_sampleRate);
}

void cDspEnvelope::setSampleRate(float rate)
{
    cDspBase::setSampleRate(rate);
    for (int i = 0; i < m_count; ++i)
        m_sections[i]->setSampleRate(rate);
}

void cDspEnvelope::nextSection(float& value)
{
    // Only registered sections are entered: the last one holds until a restart.
    if (m_index + 1 >= m_count)
        return;
    ++m_index;
    m_current = m_sections[m_index];
    m_current->start(value);
}

bool cDspEnvelope::enterSection(int index)
{
    if (index < 0 || index >= m_count)
        return false;
    m_index = index;
    m_current = m_sections[index];
    m_current->start(m_value);
    return true;
}

void cDspEnvelope::restart()
{
    m_value = 0.0f;
    enterSection(0);
}

cDspPercussionEnvelope::cDspPercussionEnvelope()
{
    // Added in the order of the Section enum, since trigger enters by that index. Adding also
    // passes on the sample rate that setLength needs below.
    addSection(&m_rest);
    addSection(&m_attack);
    addSection(&m_decay);
    addSection(&m_end);

    m_attack.setTarget(1.0f);
    m_attack.setRange(60.0f);
    m_attack.setLength(kAttackSeconds);
    m_decay.setTarget(0.0f);
    m_decay.setRange(100.0f);
    m_decay.setLength(kSlowDecaySeconds);
    m_current = &m_rest;
}

void cDspPercussionEnvelope::setFastDecay(bool fast)
{
    m_fastDecay = fast ? 1 : 0;
    // A decay under way goes on from its present level for the whole new length.
    m_decay.setLength(fast ? kFastDecaySeconds : kSlowDecaySeconds);
}
