/*
 * Keeps one record per key-on and decides when its voices end, from key-offs and two pedals.
 * startRecord fills a spare record through startVoices and keep() files it in m_records and in a
 * chain per key; key-offs and pedal changes then alter its state or pass it to releaseRecord,
 * which returns it to m_spare. List and chains must change together, so records enter through
 * keep() and leave through dropRecord or dropAll.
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

bool cPluginVoiceRef::isOwn() const
{
    return m_voice->getSerial() == m_serial;
}

cPluginAllocatedVoice::cPluginAllocatedVoice()
{
    m_voices.reserve(kReservedVoices);
}

bool cPluginAllocatedVoice::isSilent() const
{
    // A record without voices is not silent. Those made by appendRecord thus survive retireSilent
    // and wait for their key-off or pedal.
    return !m_voices.empty() && std::none_of(m_voices.begin(), m_voices.end(), [](const cPluginVoiceRef& ref) {
        return ref.isOwn() && !ref.m_voice->isFinished();
    });
}

void cPluginAllocatedVoice::addVoice(cSynthVoice* voice)
{
    // The serial is read here, so the voice must already have had its noteOn; a serial taken
    // earlier may not match later and the voice would be treated as foreign.
    m_voices.emplace_back(voice, voice->getSerial());
}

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
    // Done before the container is looked up, so connecting without a model also leaves no records
    // and both pedals up.
    dropAll();

    cPluginContainer* container = plugin != nullptr ? plugin->getContainer() : nullptr;
    if (container == nullptr)
        return;
    const CMidiChannel* channel = container->getMidiChannel();
    // A pedal already down at connect counts as down. For the sostenuto no key is marked, since
    // marks are set only at the moment it goes down.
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

namespace
{
// The voices of a model, which starts its host at the first one.
class cModelVoiceSource : public cPluginVoiceSource
{
public:
    explicit cModelVoiceSource(cPluginBase* plugin) : m_plugin(plugin) {}
    cSynthVoice* allocateVoiceOnBus(int tag, int bus) override { return m_plugin->allocateVoiceOnBus(tag, bus); }

private:
    cPluginBase* m_plugin;
};
} // namespace

int startVoices(cPluginBase* plugin, int key, int velocity, int tag, const cPluginVoiceSetup& setup,
                cPluginVoiceRefs* started)
{
    cPluginVoiceSetup withPreset = setup;
    if (withPreset.preset == nullptr && plugin != nullptr)
        withPreset.preset = plugin->getPreset();
    if (withPreset.preset == nullptr)
        return 0;
    cModelVoiceSource source(plugin);
    return startVoices(source, key, velocity, tag, withPreset, started);
}

int startVoices(cPluginVoiceSource& source, int key, int velocity, int tag, const cPluginVoiceSetup& setup,
                cRtVector<cPluginVoiceRef>* started)
{
    if (setup.preset == nullptr)
        return 0;
    cLog* log = cLog::getInstance();
    int count = 0;
    // A zone velocity only picks the zones and is handed over as an override; noteOn below still
    // gets the played velocity.
    cXZoneIterator zone(setup.preset, key, setup.zoneVelocity >= 0 ? setup.zoneVelocity : velocity, tag);
    for (zone.begin(); !zone.isEnd(); zone.next())
    {
        log->print(cLog::kInfo, "Found Voice: preset %d, instrument %d", zone.m_presetZoneIndex,
                   zone.m_instrumentZoneIndex);
        cSynthVoice* voice = source.allocateVoiceOnBus(tag, setup.bus);
        if (setup.portamentoFrom >= 0)
            voice->setPortamento(setup.portamentoFrom, key);
        if (setup.shortening >= 0)
            voice->m_componentSource19 = setup.shortening;
        if (setup.registerVolume >= 0)
            voice->m_componentSource20 = setup.registerVolume;
        if (setup.zoneVelocity >= 0)
            voice->m_zoneVelocityOverride = setup.zoneVelocity;
        if (setup.lineLevels != nullptr)
            std::copy(setup.lineLevels, setup.lineLevels + cSynthVoice::kLineCount, voice->m_lineLevel);
        if (setup.fixedTuning)
            voice->setFixedTuning(true);
        // The settings above must be in place before noteOn, while the release switches below act
        // on a voice that has started.
        voice->noteOn(key, velocity, zone);
        if (setup.oneShot)
            voice->setImmediateRelease();
        if (setup.clearRelease)
            voice->clearReleaseState();
        // The serial is taken after noteOn so that isOwn() matches for as long as the voice plays
        // this note.
        if (started != nullptr)
            started->emplace_back(voice, voice->getSerial());
        ++count;
    }
    return count;
}

int startZoneVoices(cPluginBase* plugin, int key, int velocity, int tag, bool oneShot, cPluginVoiceRefs* started)
{
    cPluginVoiceSetup setup;
    setup.oneShot = oneShot;
    return startVoices(plugin, key, velocity, tag, setup, started);
}

cPluginAllocatedVoice* cPluginComponentKeyed::startRecord(int key, int velocity, int tag,
                                                          const cPluginVoiceSetup& setup)
{
    if (releaseOnlyEndsVoices())
        retireSilent();
    // A spare record collects the voices; it joins the records only when one started.
    auto record = takeRecord();
    // On failure the record has not left m_spare, so nothing needs undoing; the next takeRecord
    // hands it out again.
    if (startVoices(m_plugin, key, velocity, tag, setup, &record->m_voices) == 0)
        return nullptr;
    record->m_key = key;
    record->m_state = KeyStateOn;
    record->m_velocity = velocity;
    record->m_latest = 1;
    keep(record);
    logState("KeyStateOn", key, velocity);
    return &*record;
}

cPluginComponentKeyed::cRecordList::iterator cPluginComponentKeyed::takeRecord()
{
    if (m_spare.empty() && releaseOnlyEndsVoices())
        retireSilent();
    // Only records that hold no voice can outnumber the reserve; more come from real-time memory.
    if (m_spare.empty())
        m_spare.emplace_back();
    // The record stays at the front of m_spare until keep() moves it, so a second takeRecord
    // before that would return the same one.
    auto record = m_spare.begin();
    record->m_voices.clear();
    // Splicing moves the list node without copying it, so this iterator stays valid in m_records
    // and lets the chain functions reach the list position directly.
    record->m_place = record;
    record->m_nextOfKey = nullptr;
    return record;
}

void cPluginComponentKeyed::keep(cRecordList::iterator record)
{
    // Appending to the list and to the chain's end keeps both in order of key-on, which the
    // key-off functions rely on to meet older strikes first.
    m_records.splice(m_records.end(), m_spare, record);
    const int chain = chainOf(record->m_key);
    if (m_keyLast[chain] != nullptr)
        m_keyLast[chain]->m_nextOfKey = &*record;
    else
        m_keyFirst[chain] = &*record;
    m_keyLast[chain] = &*record;
}

void cPluginComponentKeyed::unlink(cPluginAllocatedVoice& record)
{
    // The chain is found from m_key, so a record's key must not change between keep() and here.
    // Chains link forward only, hence the walk from the head to find the predecessor.
    const int chain = chainOf(record.m_key);
    cPluginAllocatedVoice* previous = nullptr;
    for (cPluginAllocatedVoice* r = m_keyFirst[chain]; r != nullptr && r != &record; r = r->m_nextOfKey)
        previous = r;
    (previous != nullptr ? previous->m_nextOfKey : m_keyFirst[chain]) = record.m_nextOfKey;
    if (m_keyLast[chain] == &record)
        m_keyLast[chain] = previous;
    record.m_nextOfKey = nullptr;
}

void cPluginComponentKeyed::clearIndex()
{
    std::fill(std::begin(m_keyFirst), std::end(m_keyFirst), nullptr);
    std::fill(std::begin(m_keyLast), std::end(m_keyLast), nullptr);
}

void cPluginComponentKeyed::retireSilent()
{
    for (auto record = m_records.begin(); record != m_records.end();)
        record = record->isSilent() ? dropRecord(record) : std::next(record);
}

template <typename Visit>
void cPluginComponentKeyed::forEachOfKey(int key, Visit visit)
{
    // The next one is taken first: visit may end the record. visit returns false to stop.
    for (cPluginAllocatedVoice* record = m_keyFirst[chainOf(key)]; record != nullptr;)
    {
        cPluginAllocatedVoice* next = record->m_nextOfKey;
        // The key is compared because all keys outside 0..127 share the last chain; keys -1 and
        // 200 would otherwise end each other's records.
        if (record->m_key == key && !visit(*record))
            return;
        record = next;
    }
}

void cPluginComponentKeyed::keyOffFirst(int key, int velocity)
{
    forEachOfKey(key, [&](cPluginAllocatedVoice& record) {
        if (record.m_state != KeyStateOn)
            return true;
        keyOffRecord(record.m_place, velocity);
        return false;
    });
}

void cPluginComponentKeyed::keyOffToLatest(int key, int velocity)
{
    forEachOfKey(key, [&](cPluginAllocatedVoice& record) {
        if (record.m_state != KeyStateOn)
            return true;
        // Read before keyOffRecord, which may recycle the record. After a re-strike the chain may
        // hold an older strike with m_latest 0 and the new one with 1: the first goes and the walk
        // continues, the second goes and ends it.
        const bool latest = record.m_latest == 1;
        keyOffRecord(record.m_place, velocity);
        return !latest;
    });
}

cPluginComponentKeyed::cRecordList::iterator cPluginComponentKeyed::keyOffRecord(cRecordList::iterator record,
                                                                                 int velocity)
{
    const int key = record->m_key;
    // The mark decides, not the pedal position: a key struck after the sostenuto went down has no
    // mark and is not held by it. Marks belong to keys, so a new strike of a marked key is held as
    // well.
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

void cPluginComponentKeyed::restrike(int key, int velocity)
{
    forEachOfKey(key, [&](cPluginAllocatedVoice& record) {
        // Records still in KeyStateOn keep their m_latest; only those a pedal was holding become
        // older strikes, which keyOffToLatest passes through on its way to the newest.
        if (record.m_state != KeyStateOn)
        {
            record.m_state = KeyStateOn;
            record.m_latest = 0;
            // The same text for every component that re-strikes.
            cLog::getInstance()->print(cLog::kInfo, "Plugin Component Piano KeyStateOn++: %d(%d)", key, velocity);
        }
        return true;
    });
}

void cPluginComponentKeyed::checkPolyphonyOnSameNote(int key, int velocity)
{
    if (!m_damper)
        return;
    forEachOfKey(key, [&](cPluginAllocatedVoice& record) {
        // With a new velocity of 60, a sustained strike of 70 ends and one of 71 keeps sounding.
        // Strikes that the sostenuto holds, alone or with the damper, are left alone.
        if (record.m_state == KeyStateSustained && record.m_velocity <= velocity + kSameNoteVelocityMargin)
        {
            cLog::getInstance()->print(cLog::kInfo,
                                       "Plugin Component Piano KeyStateOff(checkPolyphonyOnSameNote): %d(%d)", key,
                                       kPedalReleaseVelocity);
            releaseRecord(record.m_place);
        }
        return true;
    });
}

void cPluginComponentKeyed::damperChange(bool down)
{
    // Only a change of position counts, so a controller moving from 70 to 90 does nothing.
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
        // Keys still held down lose their mark too, so their later key-off depends on the damper
        // alone.
        std::fill(std::begin(m_sostenutoMarks), std::end(m_sostenutoMarks), false);
        return;
    }
    // Only keys still held are captured, not those the damper already holds.
    for (const cPluginAllocatedVoice& record : m_records)
    {
        if (record.m_state == KeyStateOn && isKey(record.m_key))
        {
            m_sostenutoMarks[record.m_key] = true;
            if (m_name != nullptr)
                cLog::getInstance()->print(cLog::kInfo, "Plugin Component %s Sostenuto ON: %d", m_name, record.m_key);
        }
    }
}

// When the damper goes up, Sustained records end, SostenutoSustained ones become Sostenuto, and
// those in On or Sostenuto stay as they are. The sostenuto going up works the same with the two
// pedal states swapped.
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
    // Runs while the record is still linked and holds its voices, so an override can read all of
    // it.
    onRelease(*record);
    return dropRecord(record);
}

cPluginComponentKeyed::cRecordList::iterator cPluginComponentKeyed::dropRecord(cRecordList::iterator record)
{
    unlink(*record);
    // Taken before the splice; afterwards the record's successor would be one in m_spare and the
    // caller's loop would run through the wrong list.
    auto next = std::next(record);
    m_spare.splice(m_spare.begin(), m_records, record);
    return next;
}

void cPluginComponentKeyed::dropAll()
{
    // No voice gets a noteOff here. The records keep stale m_nextOfKey pointers, which is harmless
    // because takeRecord clears them before reuse.
    m_spare.splice(m_spare.end(), m_records);
    clearIndex();
}

void cPluginComponentKeyed::appendRecord(int key, int velocity)
{
    // Skips startVoices, so the record only tracks key and pedal state; what its end does is up to
    // onRelease.
    auto record = takeRecord();
    record->m_key = key;
    record->m_state = KeyStateOn;
    record->m_velocity = velocity;
    record->m_latest = 1;
    keep(record);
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
