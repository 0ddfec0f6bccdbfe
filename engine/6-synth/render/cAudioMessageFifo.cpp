/*
 * Packs typed control calls into uniform queue entries and turns them back into calls on the
 * delegate. Each public push method fills one entry through push; commit publishes the batch, and
 * dispatch passes published entries to deliver, which picks the call by type. Entries not yet
 * committed stay invisible to dispatch but already take up room in the ring.
 */
#include "cAudioMessageFifo.h"

#include "cLog.h"

cAudioMessageFifo::cAudioMessageFifo(cAudioMessageDelegate* delegate, std::uint32_t firstIndex)
    : m_fifo(firstIndex), m_delegate(delegate)
{}

int cAudioMessageFifo::push(std::uint32_t type, void* object, std::uint32_t id, std::uint32_t value)
{
    // The entry is filled in place inside the ring; the consumer cannot reach it before commit, so
    // the order of the field writes does not matter.
    _sMessage* entry = m_fifo.push();
    if (entry == nullptr)
    {
        cLog::getInstance()->print(cLog::kError, "AudioMessageFifo is full!!!");
        return -1;
    }
    entry->m_type = type;
    entry->m_object = object;
    entry->m_id = id;
    entry->m_value = value;
    return 0;
}

int cAudioMessageFifo::pushAddVoice(cDspVoice* voice)
{
    return push(kAddVoice, voice, 0, 0);
}

int cAudioMessageFifo::pushRemoveVoice(cDspVoice* voice)
{
    return push(kRemoveVoice, voice, 0, 0);
}

int cAudioMessageFifo::pushReleaseVoice(cDspVoice* voice)
{
    return push(kReleaseVoice, voice, 0, 0);
}

int cAudioMessageFifo::pushAddEffect(cDspEffect* effect)
{
    return push(kAddEffect, effect, 0, 0);
}

int cAudioMessageFifo::pushReleaseEffect(cDspEffect* effect)
{
    return push(kReleaseEffect, effect, 0, 0);
}

int cAudioMessageFifo::pushSetParameter(cDspEffect* effect, int id, int value)
{
    // Negative numbers survive the trip: -1 is stored as 4294967295 and deliver casts it back to
    // -1.
    return push(kSetParameter, effect, static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(value));
}

std::uint32_t cAudioMessageFifo::commit()
{
    return m_fifo.commit();
}

void cAudioMessageFifo::dispatch()
{
    // The ring counts an entry as used until deliver returns, so the reference stays valid
    // throughout the call.
    m_fifo.pop([this](const _sMessage& message) { deliver(message); });
}

void cAudioMessageFifo::deliver(const _sMessage& message)
{
    // Without a delegate the messages are still consumed, so the ring keeps draining.
    if (m_delegate == nullptr)
        return;
    // Both casts are made before the type is looked at; only the pointer that matches what the
    // push method stored is passed on.
    auto* voice = static_cast<cDspVoice*>(message.m_object);
    auto* effect = static_cast<cDspEffect*>(message.m_object);
    const auto id = static_cast<int>(message.m_id);
    const auto value = static_cast<int>(message.m_value);
    switch (message.m_type)
    {
    case kAddVoice:
        m_delegate->onAddVoice(voice);
        break;
    case kRemoveVoice:
        m_delegate->onRemoveVoice(voice);
        break;
    case kReleaseVoice:
        m_delegate->onReleaseVoice(voice);
        break;
    case kAddEffect:
        m_delegate->onAddEffect(effect);
        break;
    case kDeleteEffect:
        m_delegate->onDeleteEffect(effect);
        break;
    case kReleaseEffect:
        m_delegate->onReleaseEffect(effect);
        break;
    case kSetParameter:
        m_delegate->onSetParameter(effect, id, value);
        break;
    case kSetEffectParameter:
        m_delegate->onSetEffectParameter(effect, id, value);
        break;
    default:
        break; // consumed without a call
    }
}
