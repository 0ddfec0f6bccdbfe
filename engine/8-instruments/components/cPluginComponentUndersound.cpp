#include "cPluginComponentUndersound.h"

#include "cPluginBase.h"
#include "CMidiChannel.h"
#include "cLog.h"
#include "cSynthInterfaces.h"
#include "cSynthVoice.h"

#include <cstdlib>
#include <limits>

namespace
{
constexpr int kDamperResoFunction = 19;
constexpr std::size_t kReservedRecords = 16;

// A key-on this close to a layer note just started is left out: semitones, ms.
constexpr int kNearKeyDistance = 5;
constexpr std::int32_t kNearTime = 75;
// An earlier note of the same key more than this much louder stays beside the new one.
constexpr int kSameNoteVelocityMargin = 15;
// From this many notes on, an old one gives way before a new one starts.
constexpr int kMaxNotes = 7;
// A note counts as old from this many rendered frames on.
constexpr std::int64_t kOldAge = 24000;
// The age of a record whose voice went to another note, or that has none.
constexpr std::int64_t kGoneAge = std::numeric_limits<std::int32_t>::max();
} // namespace

cPluginComponentUndersound::cPluginComponentUndersound() : m_spare(kReservedRecords)
{}

void cPluginComponentUndersound::connect(cPluginBase* plugin)
{
    cPluginComponentOneShot::connect(plugin);
    m_spare.splice(m_spare.end(), m_records);
    cPluginContainer* container = plugin != nullptr ? plugin->getContainer() : nullptr;
    m_damper =
        container != nullptr && cMidiCC::isPedalDown(container->getMidiChannel()->getController(cMidiCC::kDamper));
    m_controller = plugin != nullptr ? plugin->getControllerForFunction(kDamperResoFunction) : -1;
}

void cPluginComponentUndersound::controlChange(int cc, int value)
{
    if (cc != cMidiCC::kDamper)
        return;
    const bool down = cMidiCC::isPedalDown(value);
    if (down == m_damper)
        return;
    m_damper = down;
    if (!down)
        releaseAll();
}

void cPluginComponentUndersound::keyOn(int key, int velocity)
{
    if (!m_damper || !isControlOn(m_controller))
        return;
    const std::uint32_t time = now();
    if (isNearRecentNote(key, time))
        return;
    checkPolyphonyOnSameNote(key, velocity);
    checkPolyphonyMax();

    // A spare record collects the voices; it joins the layer only when one started.
    auto record = takeSpareRecord(m_spare);
    if (startZones(key, velocity, kComponentTag, true, &record->m_voices) == 0)
        return;
    record->m_key = key;
    record->m_state = KeyStateOn;
    record->m_velocity = velocity;
    record->m_startTime = time;
    m_records.splice(m_records.end(), m_spare, record);
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Undersound Voice On: %d(%d)", key, velocity);
}

bool cPluginComponentUndersound::isNearRecentNote(int key, std::uint32_t time) const
{
    for (const cUndersoundAllocatedVoice& record : m_records)
    {
        if (std::abs(key - record.m_key) < kNearKeyDistance &&
            static_cast<std::int32_t>(time - record.m_startTime) < kNearTime)
            return true;
    }
    return false;
}

void cPluginComponentUndersound::checkPolyphonyOnSameNote(int key, int velocity)
{
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        if (record->m_key == key && record->m_velocity <= velocity + kSameNoteVelocityMargin)
        {
            cLog::getInstance()->print(cLog::kInfo,
                                       "Plugin Component Undersound Voice Off (checkPolyphonyOnSameNote): %d(%d)", key,
                                       record->m_velocity);
            record = releaseRecord(record);
        }
        else
        {
            ++record;
        }
    }
}

void cPluginComponentUndersound::checkPolyphonyMax()
{
    // The measures voice stealing uses: a voice that is no longer alive (killed) counts as
    // loud and new, a live one with its level and its age in frames.
    float levelSum = 1.0f;
    int count = 0;
    auto candidate = m_records.end();
    for (auto record = m_records.begin(); record != m_records.end(); ++record)
    {
        std::int64_t age = kGoneAge;
        for (const cPluginVoiceRef& ref : record->m_voices)
        {
            if (ref.isOwn())
            {
                levelSum += ref.m_voice->getStealLevel();
                age = ref.m_voice->getStealAge();
            }
            else
            {
                age = kGoneAge;
            }
        }
        if (levelSum > 0.0f && age >= kOldAge)
        {
            candidate = record;
            levelSum = 0.0f;
        }
        ++count;
    }

    cLog* log = cLog::getInstance();
    log->print(cLog::kInfo, "--------------------------------Polyphony %d", count);
    if (count < kMaxNotes || candidate == m_records.end())
        return;
    log->print(cLog::kInfo, "Plugin Component Undersound Voice Off (CheckPolyphonyMax): %d(%d)", candidate->m_key,
               candidate->m_velocity);
    releaseRecord(candidate);
}

cPluginComponentUndersound::cRecordList::iterator cPluginComponentUndersound::releaseRecord(
    cRecordList::iterator record)
{
    return releaseToSpare(m_records, m_spare, record);
}

void cPluginComponentUndersound::releaseAll()
{
    for (auto record = m_records.begin(); record != m_records.end();)
        record = releaseRecord(record);
}
