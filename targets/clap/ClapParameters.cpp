/*
 * Presents the processor's parameters to the host under numeric ids and in plain units, and passes
 * changes both ways. Host values come in through applyHostValue, under a SilentScope so that they
 * are not sent back. Other changes reach the listener callbacks, which only set marks;
 * reportChanges later turns the marks into output events. The entries stay as they are after
 * construction, which keeps indices and cookies valid.
 */
#include "ClapParameters.h"

#include <algorithm>
#include <cstring>

namespace
{
// One flag per thread: while one thread applies a host value, a change made on another is still
// reported.
thread_local bool silent = false;

void copyText(const juce::String& text, char* destination, std::size_t size)
{
    if (size == 0)
        return;
    text.copyToUTF8(destination, size);
}

template <typename Event>
Event makeEvent(uint16_t type, uint32_t time)
{
    Event event {};
    event.header.size = sizeof(Event);
    event.header.time = time;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = type;
    event.header.flags = 0;
    return event;
}
} // namespace

// Keeps the former state, so that leaving a nested scope does not end the silence of the outer
// one.
ClapParameters::SilentScope::SilentScope() : previous(silent)
{
    silent = true;
}

ClapParameters::SilentScope::~SilentScope()
{
    silent = previous;
}

// The id depends on the text alone, so a parameter keeps it between sessions and hosts can store
// it. Changing the arithmetic would detach saved automation.
clap_id ClapParameters::hashId(const juce::String& parameterId)
{
    uint32_t hash = 2166136261u;
    for (const char* c = parameterId.toRawUTF8(); *c != 0; ++c)
        hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    // The top bit is cleared, so no id can equal CLAP_INVALID_ID, which has all bits set.
    return hash & 0x7fffffffu;
}

ClapParameters::ClapParameters(juce::AudioProcessor& processor)
{
    const juce::Array<juce::AudioProcessorParameter*>& list = processor.getParameters();
    entries.reserve(static_cast<std::size_t>(list.size()));
    for (juce::AudioProcessorParameter* parameter : list)
    {
        Entry entry;
        entry.parameter = parameter;
        entry.ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
        // A parameter without an id of its own is hashed by its index, so its CLAP id changes if
        // the order does.
        const juce::String key = withId != nullptr ? withId->paramID : juce::String(parameter->getParameterIndex());
        entry.id = hashId(key);
        entry.name = parameter->getName(CLAP_NAME_SIZE - 1);
        entries.push_back(entry);
    }
    // A clash of two ids moves the later parameter to the next free id.
    std::vector<clap_id> taken;
    for (Entry& entry : entries)
    {
        // Hashes 10, 10 and 11 end as 10, 11 and 12: the third finds 11 taken by the second. The
        // mask wraps the highest id to 0.
        while (std::find(taken.begin(), taken.end(), entry.id) != taken.end())
            entry.id = (entry.id + 1) & 0x7fffffffu;
        taken.push_back(entry.id);
    }
    for (uint32_t i = 0; i < count(); ++i)
        byId.emplace_back(entries[i].id, i);
    // Sorted by id for the binary search in find; the second number leads back to the entry.
    std::sort(byId.begin(), byId.end());

    // The marks must exist before the listeners are added, as a callback may write to them at
    // once.
    pending = std::make_unique<Pending[]>(entries.size());
    for (const Entry& entry : entries)
        entry.parameter->addListener(this);
}

ClapParameters::~ClapParameters()
{
    for (const Entry& entry : entries)
        entry.parameter->removeListener(this);
}

const ClapParameters::Entry* ClapParameters::find(clap_id id) const
{
    // Ids are unique and 0 is the lowest index, so the search lands on the entry with this id or,
    // if there is none, on the next higher id or the end. The comparison below tells these apart.
    const auto found = std::lower_bound(byId.begin(), byId.end(), std::make_pair(id, uint32_t(0)));
    if (found == byId.end() || found->first != id)
        return nullptr;
    return &entries[found->second];
}

double ClapParameters::toPlain(const Entry& entry, float normalised) const
{
    if (entry.ranged == nullptr)
        return normalised;
    return entry.ranged->convertFrom0to1(normalised);
}

float ClapParameters::toNormalised(const Entry& entry, double plain) const
{
    if (entry.ranged == nullptr)
        return juce::jlimit(0.0f, 1.0f, static_cast<float>(plain));
    return entry.ranged->convertTo0to1(static_cast<float>(plain));
}

bool ClapParameters::getInfo(uint32_t index, clap_param_info_t& info) const
{
    if (index >= count())
        return false;
    const Entry& entry = entries[index];
    info = {};
    info.id = entry.id;
    // The host hands this pointer back with its events, which spares applyHostValue the search.
    info.cookie = const_cast<Entry*>(&entry);
    info.flags = 0;
    if (entry.parameter->isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (entry.parameter->isDiscrete() || entry.parameter->isBoolean())
        info.flags |= CLAP_PARAM_IS_STEPPED;
    copyText(entry.name, info.name, sizeof(info.name));
    info.module[0] = 0;
    info.min_value = entry.ranged != nullptr ? entry.ranged->getNormalisableRange().start : 0.0;
    info.max_value = entry.ranged != nullptr ? entry.ranged->getNormalisableRange().end : 1.0;
    info.default_value = toPlain(entry, entry.parameter->getDefaultValue());
    return true;
}

bool ClapParameters::getValue(clap_id id, double& value) const
{
    const Entry* entry = find(id);
    if (entry == nullptr)
        return false;
    value = toPlain(*entry, entry->parameter->getValue());
    return true;
}

bool ClapParameters::valueToText(clap_id id, double value, char* text, uint32_t size) const
{
    const Entry* entry = find(id);
    if (entry == nullptr || text == nullptr || size == 0)
        return false;
    // One place is kept for the terminator. The limit given to getText counts characters, so
    // copyText still bounds the bytes.
    copyText(entry->parameter->getText(toNormalised(*entry, value), static_cast<int>(size) - 1), text, size);
    return true;
}

bool ClapParameters::textToValue(clap_id id, const char* text, double& value) const
{
    const Entry* entry = find(id);
    if (entry == nullptr || text == nullptr)
        return false;
    value = toPlain(*entry, entry->parameter->getValueForText(juce::String::fromUTF8(text)));
    return true;
}

void ClapParameters::applyHostValue(const clap_event_param_value_t& event)
{
    const Entry* entry = static_cast<const Entry*>(event.cookie);
    // A missing cookie, or one that belongs to another parameter, falls back to the search by id.
    if (entry == nullptr || entry->id != event.param_id)
        entry = find(event.param_id);
    if (entry == nullptr)
        return;
    const float normalised = toNormalised(*entry, event.value);
    const SilentScope quiet;
    entry->parameter->setValue(normalised);
    // setValue alone informs no listener, so the editor would not follow. The message also comes
    // back to parameterValueChanged on this thread, where the silent flag drops it.
    entry->parameter->sendValueChangedMessageToListeners(normalised);
}

void ClapParameters::reportChanges(const clap_output_events_t& out, uint32_t time)
{
    // The flag is cleared before the marks are read: a change that arrives during the loop raises
    // it again and is picked up by the next call at the latest.
    if (!anyPending.exchange(false, std::memory_order_acq_rel))
        return;
    for (uint32_t i = 0; i < count(); ++i)
    {
        Pending& marks = pending[i];
        const Entry& entry = entries[i];
        // For each parameter the order is begin, value, end, so that a value changed during a
        // gesture lies inside it for the host.
        if (marks.gestureBegin.exchange(false))
        {
            auto event = makeEvent<clap_event_param_gesture_t>(CLAP_EVENT_PARAM_GESTURE_BEGIN, time);
            event.param_id = entry.id;
            out.try_push(&out, &event.header);
        }
        if (marks.value.exchange(false))
        {
            auto event = makeEvent<clap_event_param_value_t>(CLAP_EVENT_PARAM_VALUE, time);
            event.param_id = entry.id;
            event.cookie = const_cast<Entry*>(&entry);
            // In CLAP -1 is a wildcard: the value is meant for the whole plug-in, not for a single
            // note or channel.
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            // The value is read now, not when the mark was set. Steps to 0.2, 0.3 and 0.4 between
            // two calls give one event with 0.4.
            event.value = toPlain(entry, entry.parameter->getValue());
            out.try_push(&out, &event.header);
        }
        if (marks.gestureEnd.exchange(false))
        {
            auto event = makeEvent<clap_event_param_gesture_t>(CLAP_EVENT_PARAM_GESTURE_END, time);
            event.param_id = entry.id;
            out.try_push(&out, &event.header);
        }
    }
}

void ClapParameters::parameterValueChanged(int index, float)
{
    // The index is the parameter's place in the processor's list, which is also its place in
    // entries and pending.
    if (silent || index < 0 || index >= static_cast<int>(count()))
        return;
    // The mark is set before the common flag, so whoever sees the flag also finds the mark.
    pending[static_cast<std::size_t>(index)].value.store(true);
    markPending();
}

void ClapParameters::parameterGestureChanged(int index, bool gestureIsStarting)
{
    if (silent || index < 0 || index >= static_cast<int>(count()))
        return;
    Pending& marks = pending[static_cast<std::size_t>(index)];
    (gestureIsStarting ? marks.gestureBegin : marks.gestureEnd).store(true);
    markPending();
}

void ClapParameters::markPending()
{
    anyPending.store(true, std::memory_order_release);
    // Runs on whichever thread changed the parameter, so the callback must be fit for that.
    if (onPendingChange)
        onPendingChange();
}
