/*
 * Turns key and pedal events into records, each holding references to the voices that one key-on
 * started. startRecord starts voices through startVoices and appends a record; key-off and pedal
 * changes then move it between the held states or end it through releaseRecord. Records travel
 * between m_records and m_spare by splicing, so they are neither copied nor freed. Pedal state and
 * the sostenuto marks are shared by these paths, and connect has to run first because it sets the
 * model and reads the pedals.
 */
#include "cPluginComponentKeyed.h"

#include "cPluginBase.h"
#include "cXZoneIterator.h"
#include "CMidiChannel.h"
#include "cLog.h"
#include "cSynthInterfaces.h"
#include "cSynthVoice.h"

#include <algorithm>

namespace
{
// Records that a pedal releases end with this velocity.
constexpr int kPedalReleaseVelocity = 64;
// A sustained strike this much louder than the new one keeps sounding beside it.
constexpr int kSameNoteVelocityMargin = 10;
} // namespace

// The factory may have given the voice to another note since it was stored, so compare serials
// before touching a voice through a stored reference.
bool cPluginVoiceRef::isOwn() const
{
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

// Skips voices that were reused, since a noteOff there would cut somebody else's note. The
// references stay in the record until takeSpareRecord clears them.
void cPluginAllocatedVoice::releaseVoices() const
{
    for (const cPluginVoiceRef& ref : m_voices)
    {
        if (ref.isOwn())
            ref.m_voice->noteOff();
    }
}

cPluginComponentKeyed::cPluginComponentKeyed(const char* name) : m_name(name), m_spare(kReservedRecords)
{}

void cPluginComponentKeyed::connect(cPluginBase* plugin)
{
    m_plugin = plugin;
    m_damper = false;
    m_sostenuto = false;
    std::fill(std::begin(m_sostenutoMarks), std::end(m_sostenutoMarks), false);
    // The old records go to the spare list without a noteOff, so voices they refer to are left as
    // they are.
    m_spare.splice(m_spare.end(), m_records);

    cPluginContainer* container = plugin != nullptr ? plugin->getContainer() : nullptr;
    if (container == nullptr)
        return;
    const CMidiChannel* channel = container->getMidiChannel();
    // A pedal already held at connect counts as down, but no key is marked for the sostenuto: it
    // must go up and down again to capture keys.
    m_damper = cMidiCC::isPedalDown(channel->getController(cMidiCC::kDamper));
    m_sostenuto = cMidiCC::isPedalDown(channel->getController(cMidiCC::kSostenuto));
}

void cPluginComponentKeyed::controlChange(int cc, int value)
{
    if (cc == cMidiCC::kDamper)
        damperChange(cMidiCC::isPedalDown(value));
    else if (cc == cMidiCC::kSostenuto)
        sostenutoChange(cMidiCC::isPedalDown(value));
}

// Walks the zones that match the key, the selecting velocity and the tag, and starts one voice for
// each. The setup's preset wins over the model's. References are appended to started without
// clearing it, so several calls can fill one list.
int startVoices(cPluginBase* plugin, int key, int velocity, int tag, const cPluginVoiceSetup& setup,
                cRtVector<cPluginVoiceRef>* started)
{
    const cXPreset* preset = setup.preset;
    if (preset == nullptr && plugin != nullptr)
        preset = plugin->getPreset();
    if (preset == nullptr)
        return 0;

    cLog* log = cLog::getInstance();
    int count = 0;
    // The zone velocity only selects zones; noteOn below still gets the played one. With velocity
    // 100 and zoneVelocity 40, the zones for 40 sound with a note-on of 100.
    cXZoneIterator zone(preset, key, setup.zoneVelocity >= 0 ? setup.zoneVelocity : velocity, tag);
    for (zone.begin(); !zone.isEnd(); zone.next())
    {
        log->print(cLog::kInfo, "Found Voice: preset %d, instrument %d", zone.m_presetZoneIndex,
                   zone.m_instrumentZoneIndex);
        cSynthVoice* voice = plugin->allocateVoiceOnBus(tag, setup.bus);
        // Negative setup values mean "not given", so 0 is a real value and is passed on. These
        // settings come before noteOn so that the note starts with them.
        if (setup.portamentoFrom >= 0)
            voice->setPortamento(setup.portamentoFrom, key);
        if (setup.shortening >= 0)
            voice->m_componentSource19 = setup.shortening;
        if (setup.registerVolume >= 0)
            voice->m_componentSource20 = setup.registerVolume;
        if (setup.zoneVelocity >= 0)
            voice->m_zoneVelocityOverride = setup.zoneVelocity;
        voice->noteOn(key, velocity, zone);
        // Both release settings act on the note just started, hence after noteOn.
        if (setup.oneShot)
            voice->setImmediateRelease();
        if (setup.clearRelease)
            voice->clearReleaseState();
        // The serial is read only after noteOn, so that it identifies this note and isOwn can
        // later detect reuse.
        if (started != nullptr)
            started->emplace_back(voice, voice->getSerial());
        ++count;
    }
    return count;
}

int startZoneVoices(cPluginBase* plugin, int key, int velocity, int tag, bool oneShot,
                    cRtVector<cPluginVoiceRef>* started)
{
    cPluginVoiceSetup setup;
    setup.oneShot = oneShot;
    return startVoices(plugin, key, velocity, tag, setup, started);
}

cPluginAllocatedVoice* cPluginComponentKeyed::startRecord(int key, int velocity, int tag,
                                                          const cPluginVoiceSetup& setup)
{
    // A spare record collects the voices; it joins the records only when one started.
    auto record = takeSpareRecord(m_spare);
    // With no voice started, the record simply stays at the front of the spare list and the next
    // caller takes it again.
    if (startVoices(m_plugin, key, velocity, tag, setup, &record->m_voices) == 0)
        return nullptr;
    record->m_key = key;
    record->m_state = KeyStateOn;
    record->m_velocity = velocity;
    record->m_latest = 1;
    // Appending keeps m_records in order of key-on, which keyOffFirst and keyOffToLatest rely on
    // to meet older strikes first.
    m_records.splice(m_records.end(), m_spare, record);
    logState("KeyStateOn", key, velocity);
    return &*record;
}

// Ends or hands over one strike per key-off, the oldest still held, so two strikes of a key need
// two key-offs.
void cPluginComponentKeyed::keyOffFirst(int key, int velocity)
{
    for (auto record = m_records.begin(); record != m_records.end(); ++record)
    {
        if (record->m_key == key && record->m_state == KeyStateOn)
        {
            // The record may now sit in the spare list, so the loop must not advance from it.
            keyOffRecord(record, velocity);
            return;
        }
    }
}

// One key-off also covers strikes that restrike took back. Example: key 60 is sustained, restrike
// sets it to KeyStateOn with m_latest 0, and startRecord adds a second record with m_latest 1. The
// key-off handles both and stops after the second.
void cPluginComponentKeyed::keyOffToLatest(int key, int velocity)
{
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        if (record->m_key != key || record->m_state != KeyStateOn)
        {
            ++record;
            continue;
        }
        // Read before keyOffRecord, which may move the record to the spare list.
        const bool latest = record->m_latest == 1;
        record = keyOffRecord(record, velocity);
        if (latest)
            return;
    }
}

// The key-off table: neither pedal holding releases the record, a marked key alone gives
// KeyStateSostenuto, the damper alone KeyStateSustained, and both together
// KeyStateSostenutoSustained. The mark belongs to the key, so a strike made after the capture is
// held by the sostenuto as well.
cPluginComponentKeyed::cRecordList::iterator cPluginComponentKeyed::keyOffRecord(cRecordList::iterator record,
                                                                                 int velocity)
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

// Starts no voice; it only changes states, so pedals going up no longer end these records and the
// next key-off of the key decides again.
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

// Keeps repeated strikes under the damper from piling up. For a new velocity of 80, sustained
// records of up to 90 end and one of 91 sounds on. Records the sostenuto holds too are left alone.
void cPluginComponentKeyed::checkPolyphonyOnSameNote(int key, int velocity)
{
    if (!m_damper)
        return;
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        if (record->m_key == key && record->m_state == KeyStateSustained &&
            record->m_velocity <= velocity + kSameNoteVelocityMargin)
        {
            cLog::getInstance()->print(cLog::kInfo,
                                       "Plugin Component Piano KeyStateOff(checkPolyphonyOnSameNote): %d(%d)", key,
                                       kPedalReleaseVelocity);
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
    // Controllers can repeat a value on the same side of the threshold; only a real change of
    // position may act.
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
        // Marks last until the pedal goes up; left set, they would make later key-offs hold notes
        // with the pedal up.
        std::fill(std::begin(m_sostenutoMarks), std::end(m_sostenutoMarks), false);
        return;
    }
    // Only keys still held are captured, not those the damper already holds.
    for (const cPluginAllocatedVoice& record : m_records)
    {
        // The key check also guards the array index, as marks exist for 0 to 127 only.
        if (record.m_state == KeyStateOn && isKey(record.m_key))
        {
            m_sostenutoMarks[record.m_key] = true;
            if (m_name != nullptr)
                cLog::getInstance()->print(cLog::kInfo, "Plugin Component %s Sostenuto ON: %d", m_name, record.m_key);
        }
    }
}

// Ends the records in heldState and passes those held by both pedals to the other one. When the
// damper goes up, KeyStateSustained ends, KeyStateSostenutoSustained becomes KeyStateSostenuto,
// and plain KeyStateSostenuto is untouched.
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
    // The hook comes before the drop, while the record is still in m_records with its key and
    // voices intact.
    onRelease(*record);
    return dropRecord(record);
}

cPluginComponentKeyed::cRecordList::iterator cPluginComponentKeyed::dropRecord(cRecordList::iterator record)
{
    // Take the successor first: after the splice the iterator belongs to m_spare, and its next
    // element would be a spare record.
    auto next = std::next(record);
    m_spare.splice(m_spare.begin(), m_records, record);
    return next;
}

void cPluginComponentKeyed::dropAll()
{
    m_spare.splice(m_spare.end(), m_records);
}

void cPluginComponentKeyed::appendRecord(int key, int velocity)
{
    // takeSpareRecord has cleared the voices, so releasing this record sends no noteOff unless
    // voices are added later.
    auto record = takeSpareRecord(m_spare);
    record->m_key = key;
    record->m_state = KeyStateOn;
    record->m_velocity = velocity;
    record->m_latest = 1;
    m_records.splice(m_records.end(), m_spare, record);
}

void cPluginComponentKeyed::releaseAll()
{
    for (auto record = m_records.begin(); record != m_records.end();)
        record = releaseRecord(record);
}

void cPluginComponentKeyed::logState(const char* state, int key, int velocity) const
{
    if (m_name == nullptr)
        return;
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component %s %s: %d(%d)", m_name, state, key, velocity);
}
