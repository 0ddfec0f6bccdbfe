/*
 * Remembers which voices each key strike started and decides when they are released under the
 * damper and sostenuto pedals. startRecord gathers the voices of a strike in a record; a key-off
 * then releases the record or changes its state to name the pedals holding it, and a pedal-up
 * releases it or leaves it to the other pedal. Finished records move from m_records to m_spare for
 * reuse. connect has to supply a plugin first, because strikes without a preset start nothing.
 */
#include "instruments/cPluginComponentKeyed.h"

#include "instruments/cPluginBase.h"
#include "sound/cXZoneIterator.h"
#include "synth/CMidiChannel.h"
#include "synth/cLog.h"
#include "synth/cSynthInterfaces.h"
#include "synth/cSynthVoice.h"

#include <algorithm>

namespace
{
constexpr int kDamperController = 64;
constexpr int kSostenutoController = 66;
constexpr int kPedalDown = 64;
// Records that a pedal releases end with this velocity.
constexpr int kPedalReleaseVelocity = 64;
// A sustained strike this much louder than the new one keeps sounding beside it.
constexpr int kSameNoteVelocityMargin = 10;

bool isPedalDown(int value)
{
    // Controller values from 64 up count as down, so 63 is up and 64 is down.
    return value >= kPedalDown;
}
} // namespace

bool cPluginVoiceRef::isOwn() const
{
    // The serial saved at the strike is compared with the voice's present one. A difference means
    // the voice no longer belongs to this record.
    return m_voice->getSerial() == m_serial;
}

cPluginAllocatedVoice::cPluginAllocatedVoice()
{
    m_voices.reserve(kReservedVoices);
}

void cPluginAllocatedVoice::addVoice(cSynthVoice* voice)
{
    m_voices.emplace_back(voice, voice->getSerial());
}

void cPluginAllocatedVoice::releaseVoices() const
{
    for (const cPluginVoiceRef& ref : m_voices)
    {
        // Skips voices that have moved on to another note; a late key-off would otherwise cut that
        // note short.
        if (ref.isOwn())
            ref.m_voice->noteOff();
    }
}

cPluginComponentKeyed::cPluginComponentKeyed(const char* name)
    : m_name(name)
    , m_spare(kReservedRecords)
{
}

void cPluginComponentKeyed::connect(cPluginBase* plugin)
{
    m_plugin = plugin;
    m_damper = false;
    m_sostenuto = false;
    std::fill(std::begin(m_sostenutoMarks), std::end(m_sostenutoMarks), false);
    // Old records become spare without a note-off to their voices.
    m_spare.splice(m_spare.end(), m_records);

    cPluginContainer* container = plugin != nullptr ? plugin->getContainer() : nullptr;
    if (container == nullptr)
        return;
    const CMidiChannel* channel = container->getMidiChannel();
    // Pedals already down on the channel count from the start. A sostenuto pedal found down here
    // has captured no keys, since the marks were just cleared.
    m_damper = isPedalDown(channel->getController(kDamperController));
    m_sostenuto = isPedalDown(channel->getController(kSostenutoController));
}

void cPluginComponentKeyed::controlChange(int cc, int value)
{
    if (cc == kDamperController)
        damperChange(isPedalDown(value));
    else if (cc == kSostenutoController)
        sostenutoChange(isPedalDown(value));
}

cPluginAllocatedVoice* cPluginComponentKeyed::startRecord(int key, int velocity, int tag)
{
    const cXPreset* preset = m_plugin != nullptr ? m_plugin->getPreset() : nullptr;
    if (preset == nullptr)
        return nullptr;

    cLog* log = cLog::getInstance();
    cPluginAllocatedVoice* record = nullptr;
    cXZoneIterator zone(preset, key, velocity, tag);
    for (zone.begin(); !zone.isEnd(); zone.next())
    {
        log->print(cLog::kInfo, "Found Voice: preset %d, instrument %d", zone.m_presetZoneIndex,
            zone.m_instrumentZoneIndex);
        cSynthVoice* voice = m_plugin->allocateVoice(tag);
        voice->noteOn(key, velocity, zone);
        // The record is made at the first matching zone, so a strike that matches none leaves no
        // record and returns null.
        if (record == nullptr)
        {
            // Taken from the spare records when one is left.
            if (m_spare.empty())
                m_records.emplace_back();
            else
                m_records.splice(m_records.end(), m_spare, m_spare.begin());
            // List nodes keep their address when spliced, so this pointer stays valid as the
            // record changes lists. A later strike may reuse the record, though.
            record = &m_records.back();
            record->m_key = key;
            record->m_state = KeyStateOn;
            record->m_velocity = velocity;
            // A fresh strike has 1 and restrike sets 0; keyOffToLatest uses this to know where to
            // stop.
            record->m_latest = 1;
            record->m_voices.clear();
        }
        record->addVoice(voice);
    }
    if (record != nullptr)
        logState("KeyStateOn", key, velocity);
    return record;
}

// New records are added at the end, so this ends the oldest strike still held. Two strikes of a
// key need two key-offs.
void cPluginComponentKeyed::keyOffFirst(int key, int velocity)
{
    for (auto record = m_records.begin(); record != m_records.end(); ++record)
    {
        if (record->m_key == key && record->m_state == KeyStateOn)
        {
            keyOffRecord(record, velocity);
            return;
        }
    }
}

// Ends held records of the key from the oldest up to and including the first with m_latest 1. If
// an older record was re-struck and a new one added, a single key-off ends both.
void cPluginComponentKeyed::keyOffToLatest(int key, int velocity)
{
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        if (record->m_key != key || record->m_state != KeyStateOn)
        {
            ++record;
            continue;
        }
        const bool latest = record->m_latest == 1;
        record = keyOffRecord(record, velocity);
        if (latest)
            return;
    }
}

// With no pedal holding the key the record is released; otherwise its state names the damper, the
// sostenuto or both. The next position is returned because a release moves the record out of the
// list being walked.
cPluginComponentKeyed::cRecordList::iterator cPluginComponentKeyed::keyOffRecord(
    cRecordList::iterator record, int velocity)
{
    const int key = record->m_key;
    const bool marked = isSostenutoMarked(key);
    if (!m_damper && !marked)
    {
        logState("KeyStateOff", key, velocity);
        return releaseRecord(record);
    }
    if (!m_damper)
    {
        record->m_state = KeyStateSostenuto;
        logState("KeyStateSostenuto", key, velocity);
    }
    else if (!marked)
    {
        record->m_state = KeyStateSustained;
        logState("KeyStateSustained", key, velocity);
    }
    else
    {
        record->m_state = KeyStateSostenutoSustained;
        logState("KeyStateSostenutoSustained", key, velocity);
    }
    return std::next(record);
}

// Puts pedal-held records of the key back to KeyStateOn, so that the next key-off decides about
// them again.
void cPluginComponentKeyed::restrike(int key, int velocity)
{
    for (cPluginAllocatedVoice& record : m_records)
    {
        if (record.m_key == key && record.m_state != KeyStateOn)
        {
            record.m_state = KeyStateOn;
            record.m_latest = 0;
            // The same text for every component that re-strikes.
            cLog::getInstance()->print(cLog::kInfo, "Plugin Component Piano KeyStateOn++: %d(%d)", key, velocity);
        }
    }
}

void cPluginComponentKeyed::checkPolyphonyOnSameNote(int key, int velocity)
{
    if (!m_damper)
        return;
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        // With a new velocity of 60, sustained records struck at 70 or less are released and one
        // at 71 rings on. This keeps repeated strikes under the damper from piling up voices.
        if (record->m_key == key && record->m_state == KeyStateSustained
            && record->m_velocity <= velocity + kSameNoteVelocityMargin)
        {
            cLog::getInstance()->print(cLog::kInfo,
                "Plugin Component Piano KeyStateOff(checkPolyphonyOnSameNote): %d(%d)", key, kPedalReleaseVelocity);
            record = releaseRecord(record);
        }
        else
        {
            ++record;
        }
    }
}

void cPluginComponentKeyed::damperChange(bool down)
{
    // Controllers may send many values while a pedal moves; going from 100 to 80 is no change and
    // is ignored.
    if (down == m_damper)
        return;
    m_damper = down;
    if (!down)
        pedalUp(KeyStateSustained, KeyStateSostenuto, "KeyStateSostenuto");
}

void cPluginComponentKeyed::sostenutoChange(bool down)
{
    if (down == m_sostenuto)
        return;
    m_sostenuto = down;
    if (!down)
    {
        pedalUp(KeyStateSostenuto, KeyStateSustained, "KeyStateSustained");
        // Marks left set would make later key-offs hold their keys with the pedal up.
        std::fill(std::begin(m_sostenutoMarks), std::end(m_sostenutoMarks), false);
        return;
    }
    // Only keys still held are captured, not those the damper already holds.
    for (const cPluginAllocatedVoice& record : m_records)
    {
        if (record.m_state == KeyStateOn && isKey(record.m_key))
        {
            m_sostenutoMarks[record.m_key] = true;
            cLog::getInstance()->print(cLog::kInfo, "Plugin Component %s Sostenuto ON: %d", m_name, record.m_key);
        }
    }
}

// Releases records held only by the lifted pedal. Those held by both stay and pass to the other
// pedal's state.
void cPluginComponentKeyed::pedalUp(int heldState, int otherPedalState, const char* otherPedalName)
{
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        if (record->m_state == heldState)
        {
            logState("KeyStateOff", record->m_key, kPedalReleaseVelocity);
            record = releaseRecord(record);
            continue;
        }
        if (record->m_state == KeyStateSostenutoSustained)
        {
            record->m_state = otherPedalState;
            logState(otherPedalName, record->m_key, kPedalReleaseVelocity);
        }
        ++record;
    }
}

cPluginComponentKeyed::cRecordList::iterator cPluginComponentKeyed::releaseRecord(cRecordList::iterator record)
{
    record->releaseVoices();
    // Taken before the splice: afterwards the iterator belongs to m_spare, and stepping on from it
    // would walk the wrong list.
    auto next = std::next(record);
    m_spare.splice(m_spare.begin(), m_records, record);
    return next;
}

// Releases every record whatever its key or pedal state. The pedal flags and sostenuto marks stay
// as they are.
void cPluginComponentKeyed::releaseAll()
{
    for (auto record = m_records.begin(); record != m_records.end();)
        record = releaseRecord(record);
}

void cPluginComponentKeyed::logState(const char* state, int key, int velocity) const
{
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component %s %s: %d(%d)", m_name, state, key, velocity);
}
