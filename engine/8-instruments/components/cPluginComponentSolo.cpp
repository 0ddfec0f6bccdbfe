/*
 * Plays a monophonic instrument with four modes: last, low or high note priority with legato, and
 * a polyphonic one. Every key held by hand or pedal has a record, but one that lost its voices to
 * a legato stays silent in the list. When the sounding key ends, chooseSuccessor picks a waiting
 * record and restarts it through startLegato. Key-off and damper release both call noteExtremes
 * before release and chooseSuccessor last, since the choice depends on what sounded before. Start
 * and transition noises accompany the notes.
 */
#include "cPluginComponentSolo.h"

#include "cPluginBase.h"
#include "cXPreset.h"
#include "CMidiChannel.h"
#include "cLog.h"
#include "cSynthInterfaces.h"
#include "cSynthVoice.h"

#include <algorithm>

namespace
{
constexpr int kPedalReleaseVelocity = 64;
// Noises of one kind at most this often.
constexpr std::uint32_t kNoisePauseMs = 50;
// A glide only from a note that began at least this much earlier, at a velocity closer than kGlideVelocity.
constexpr std::uint32_t kGlideMinimumMs = 120;
constexpr int kGlideVelocity = 30;
// With this preset subtype only a step to a higher key makes a transition noise.
constexpr int kUpwardNoiseSubType = 2;
// The MIDI channel mode messages for mono and poly operation.
constexpr int kMonoModeOn = 126;
constexpr int kPolyModeOn = 127;
// Just a starting stock, as takeSpare adds records when it runs out.
constexpr int kReservedKeys = 16;
} // namespace

cPluginComponentSolo::cPluginComponentSolo() : m_spare(kReservedKeys)
{}

void cPluginComponentSolo::connect(cPluginBase* plugin)
{
    m_plugin = plugin;
    m_mode = kLastNoteLegato;
    m_noteNoiseTime = 0;
    m_transitionNoiseTime = 0;
    std::fill(std::begin(m_sostenutoMarks), std::end(m_sostenutoMarks), false);
    // No key has been played yet, so the first staccato has no transition noise.
    m_lastKey = -1;
    const cXPreset* preset = plugin != nullptr ? plugin->getPreset() : nullptr;
    m_pluginSubType = preset != nullptr ? preset->getPluginSubType() : 0;
    m_upwardNoise = m_pluginSubType == kUpwardNoiseSubType;
    m_damper = false;
    m_sostenuto = false;
    cPluginContainer* container = plugin != nullptr ? plugin->getContainer() : nullptr;
    if (container != nullptr)
    {
        const CMidiChannel* channel = container->getMidiChannel();
        // A pedal may already be down at this point; keyOff relies on these flags to decide
        // whether a released key goes on sounding.
        m_damper = cMidiCC::isPedalDown(channel->getController(cMidiCC::kDamper));
        m_sostenuto = cMidiCC::isPedalDown(channel->getController(cMidiCC::kSostenuto));
    }
}

void cPluginComponentSolo::controlChange(int cc, int value)
{
    if (cc < cMidiCC::kDamper || cc > kPolyModeOn)
        return;
    if (cc == cMidiCC::kDamper)
        damperChange(cMidiCC::isPedalDown(value));
    else if (cc == cMidiCC::kSostenuto)
        sostenutoChange(cMidiCC::isPedalDown(value));
    else if (cc == kMonoModeOn)
        m_mode = kLastNoteLegato;
    else if (cc == kPolyModeOn)
        m_mode = kPolyphonicStaccato;
    else if (cc >= cMidiCC::kControlFirst && cc < cMidiCC::kControlFirst + cXControlList::kControlCount &&
             m_plugin != nullptr && cc == m_plugin->getControllerForFunction(kModeFunction))
    {
        // Values 0 to 62 choose low note priority, 63 high, 64 last note, and 65 upwards
        // polyphonic.
        m_mode = value <= 62   ? kLowNotePriority
                 : value == 63 ? kHighNotePriority
                 : value == 64 ? kLastNoteLegato
                               : kPolyphonicStaccato;
    }
}

void cPluginComponentSolo::keyOn(int key, int velocity)
{
    const bool sounding = findSounding(true) != m_records.end();
    switch (m_mode)
    {
    case kLastNoteLegato:
        if (sounding)
            startLegato(key, velocity, KeyStateOn);
        else
            startStaccato(key, velocity);
        break;
    case kLowNotePriority:
    case kHighNotePriority:
    {
        const bool high = m_mode == kHighNotePriority;
        // A key that beats the sounding one takes over legato; any other, the same key included,
        // waits silently. In high note mode with 60 sounding, 64 takes over and 57 waits.
        if (!sounding)
            startStaccato(key, velocity);
        else if (high ? key > findSounding(true)->m_key : key < findSounding(false)->m_key)
            startLegato(key, velocity, KeyStateOn);
        else
            appendSilent(key, velocity);
        break;
    }
    case kPolyphonicStaccato:
        startStaccato(key, velocity);
        break;
    }
    logSize();
}

void cPluginComponentSolo::keyOff(int key, int velocity)
{
    cReleased released;
    // Has to happen before release, which removes the record that may be the lowest or highest.
    noteExtremes(released);
    // Finds the oldest strike still in hand; records that a pedal already holds are passed over.
    auto record = std::find_if(m_records.begin(), m_records.end(),
                               [key](const cAllocatedSoloKey& r) { return r.m_key == key && r.m_state == KeyStateOn; });
    if (record != m_records.end())
    {
        cLog* log = cLog::getInstance();
        const bool marked = key >= 0 && key < 128 && m_sostenutoMarks[key];
        if (m_damper)
        {
            // Held by both pedals, the record needs both to come up before it ends. With the
            // damper alone, lifting that is enough.
            record->m_state = marked ? KeyStateSostenutoSustained : KeyStateSustained;
            log->print(cLog::kInfo,
                       marked ? "Plugin Component Solo KeyStateSostenutoSustained: %d(%d)"
                              : "Plugin Component Solo KeyStateSustained: %d(%d)",
                       key, velocity);
        }
        else if (marked)
        {
            record->m_state = KeyStateSostenuto;
            log->print(cLog::kInfo, "Plugin Component Solo KeyStateSostenuto: %d(%d)", key, velocity);
        }
        else
        {
            release(record, velocity, released);
            // Only a real release frees the voice for a waiting key. A key caught by a pedal keeps
            // sounding and nothing takes over.
            chooseSuccessor(released, velocity);
        }
    }
    logSize();
}

bool cPluginComponentSolo::isTransition(int oldKey, int newKey) const
{
    return m_upwardNoise ? newKey > oldKey : newKey != oldKey;
}

void cPluginComponentSolo::playNoise(int tag, std::uint32_t& lastTime, const char* text, int key, int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    const std::uint32_t time = now();
    // The unsigned difference stays right when the counter wraps.
    if (time - lastTime < kNoisePauseMs)
        return;
    if (startZones(key, velocity, tag, true) == 0)
        return;
    cLog::getInstance()->print(cLog::kInfo, text, key, velocity);
    // Set only after voices have started, so a preset without a zone for this noise does not hold
    // back the next attempt.
    lastTime = time;
}

void cPluginComponentSolo::playNoteNoise(int key, int velocity)
{
    playNoise(kNoteNoiseTag, m_noteNoiseTime, "Plugin Component Solo Noise ON: %d(%d)", key, velocity);
}

void cPluginComponentSolo::playTransitionNoise(int key, int velocity)
{
    playNoise(kTransitionNoiseTag, m_transitionNoiseTime, "Plugin Component Solo Noise OFF: %d(%d)", key, velocity);
}

// Leaves other notes sounding, which is what makes the polyphonic mode polyphonic. The last note
// and key change only after voices have started, so a failed start does not become the origin of a
// later glide or transition.
void cPluginComponentSolo::startStaccato(int key, int velocity)
{
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    if (m_lastKey >= 0 && isTransition(m_lastKey, key))
        playTransitionNoise(m_lastKey, velocity);
    cPluginVoiceSetup setup;
    setup.shortening = m_shortening.getShortening(key);
    const std::uint32_t start = now();
    auto record = takeSpare();
    if (startVoices(m_plugin, key, velocity, kStaccatoTag, setup, &record->m_voices) == 0)
        return;
    record->m_key = key;
    record->m_velocity = velocity;
    record->m_startTime = start;
    record->m_state = KeyStateOn;
    m_records.splice(m_records.end(), m_spare, record);
    m_lastNote = { key, velocity, start };
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Solo STACCATO Key ON: %d(%d)", key, velocity);
    playNoteNoise(key, velocity);
    m_lastKey = key;
}

// Ends every sounding note and starts the new one, gliding from the last note if that fits. The
// state is passed in because a returning key may be held by a pedal instead of the hand and must
// stay so.
void cPluginComponentSolo::startLegato(int key, int velocity, int state)
{
    // Read before m_lastNote is overwritten with the new note below.
    const int previousKey = m_lastNote.key;
    const int previousVelocity = m_lastNote.velocity;
    cPluginVoiceSetup setup;
    setup.shortening = m_shortening.getShortening(key);
    const std::uint32_t time = now();
    // After a note at velocity 80, a new one from 51 to 109 glides if it comes at least 120 ms
    // later. Larger differences or faster playing start at the new pitch directly.
    const bool glide = previousVelocity - kGlideVelocity < velocity && velocity < previousVelocity + kGlideVelocity &&
                       time >= m_lastNote.startTime + kGlideMinimumMs;
    for (cAllocatedSoloKey& record : m_records)
    {
        if (!record.isSounding())
            continue;
        if (isTransition(record.m_key, key))
            playTransitionNoise(record.m_key, kPedalReleaseVelocity);
        m_shortening.keyOff(record.m_key);
        record.releaseVoices();
        // The record itself stays, now without voices, so that its key can come back when the new
        // one is released.
        record.m_voices.clear();
    }
    // Checked after the loop, so the old notes end even when no new one can start.
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    if (glide)
        setup.portamentoFrom = previousKey;
    auto record = takeSpare();
    if (startVoices(m_plugin, key, velocity, kLegatoTag, setup, &record->m_voices) == 0)
        return;
    record->m_key = key;
    record->m_velocity = velocity;
    record->m_startTime = time;
    record->m_state = state;
    m_records.splice(m_records.end(), m_spare, record);
    m_lastNote = { key, velocity, time };
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Solo LEGATO Key ON: %d(%d)", key, velocity);
    playNoteNoise(key, velocity);
    m_lastKey = key;
}

// Remembers a key that lost on priority, so that chooseSuccessor can find it later.
void cPluginComponentSolo::appendSilent(int key, int velocity)
{
    auto record = takeSpare();
    record->m_key = key;
    record->m_velocity = velocity;
    record->m_startTime = now();
    record->m_state = KeyStateOn;
    m_records.splice(m_records.end(), m_spare, record);
}

cPluginComponentSolo::cRecordList::iterator cPluginComponentSolo::findSounding(bool highest)
{
    auto found = m_records.end();
    int extreme = highest ? 0 : 127;
    for (auto record = m_records.begin(); record != m_records.end(); ++record)
    {
        if (!record->isSounding())
            continue;
        // The first sounding record is taken whatever its key; by the comparison alone key 0 could
        // not be the highest nor key 127 the lowest. Of equal keys the older record stays.
        if (found == m_records.end() || (highest ? record->m_key > extreme : record->m_key < extreme))
        {
            extreme = record->m_key;
            found = record;
        }
    }
    return found;
}

void cPluginComponentSolo::noteExtremes(cReleased& released)
{
    auto lowest = findSounding(false);
    auto highest = findSounding(true);
    released.lowestVelocity = lowest != m_records.end() ? lowest->m_velocity : 0;
    released.highestVelocity = highest != m_records.end() ? highest->m_velocity : 0;
    // With nothing sounding, -1 matches no playable key in release.
    released.lowestKey = lowest != m_records.end() ? lowest->m_key : -1;
    released.highestKey = highest != m_records.end() ? highest->m_key : -1;
}

// Ends one record and notes in released what sounded. The flags add up over several calls, while
// the released key and velocity are those of the last sounding one. Silent records leave released
// untouched, so their end does not call for a successor.
cPluginComponentSolo::cRecordList::iterator cPluginComponentSolo::release(cRecordList::iterator record, int velocity,
                                                                          cReleased& released)
{
    if (record->isSounding())
    {
        m_shortening.keyOff(record->m_key);
        released.lowest = released.lowest || record->m_key == released.lowestKey;
        released.highest = released.highest || record->m_key == released.highestKey;
        released.sounding = true;
        released.releasedKey = record->m_key;
        released.releasedVelocity = record->m_velocity;
    }
    record->releaseVoices();
    cLog::getInstance()->print(cLog::kInfo, "Plugin Component Solo KeyStateOff: %d(%d)", record->m_key, velocity);
    return remove(record);
}

// Picks the waiting key that takes over after a release, or does nothing if the note that mattered
// in this mode is still there. The successor plays at the velocity of the note it replaces: in low
// note mode with 60 held, 55 struck at 90 takes over, and when 55 goes up, 60 returns at 90.
void cPluginComponentSolo::chooseSuccessor(const cReleased& released, int velocity)
{
    if (m_records.empty())
        return;
    auto successor = m_records.end();
    int legatoVelocity = 0;
    bool noise = true;
    switch (m_mode)
    {
    case kLastNoteLegato:
        if (!released.sounding)
            return;
        // The latest start wins, compared as a signed difference so that a counter wrap does not
        // reverse the order. A returning key gets a new start time and so becomes the latest.
        successor = std::max_element(m_records.begin(), m_records.end(),
                                     [](const cAllocatedSoloKey& a, const cAllocatedSoloKey& b) {
                                         return static_cast<std::int32_t>(a.m_startTime - b.m_startTime) < 0;
                                     });
        legatoVelocity = released.releasedVelocity;
        break;
    case kLowNotePriority:
        // Letting go of another key does not disturb the lowest one.
        if (!released.lowest)
            return;
        successor =
            std::min_element(m_records.begin(), m_records.end(),
                             [](const cAllocatedSoloKey& a, const cAllocatedSoloKey& b) { return a.m_key < b.m_key; });
        legatoVelocity = released.lowestVelocity;
        break;
    case kHighNotePriority:
        if (!released.highest)
            return;
        successor =
            std::max_element(m_records.begin(), m_records.end(),
                             [](const cAllocatedSoloKey& a, const cAllocatedSoloKey& b) { return a.m_key < b.m_key; });
        legatoVelocity = released.highestVelocity;
        noise = false;
        break;
    case kPolyphonicStaccato:
        return;
    }
    // The chosen key already has its voice, so a restart would only interrupt it.
    if (successor->isSounding())
        return;
    // Copied because remove puts the record at the front of the spare list, where startLegato
    // takes it again and overwrites it.
    const int key = successor->m_key;
    const int state = successor->m_state;
    // The released note is no longer in the list, so startLegato cannot make this noise for it.
    if (noise && isTransition(released.releasedKey, key))
        playTransitionNoise(released.releasedKey, velocity);
    remove(successor);
    startLegato(key, legatoVelocity, state);
}

void cPluginComponentSolo::damperChange(bool down)
{
    if (down == m_damper)
        return;
    m_damper = down;
    if (!down)
    {
        cReleased released;
        // Taken before the loop, because several records may go and the extremes must be those
        // from before the pedal came up.
        noteExtremes(released);
        for (auto record = m_records.begin(); record != m_records.end();)
        {
            // The sostenuto still holds this one, so only the damper's part of the state is
            // dropped.
            if (record->m_state == KeyStateSostenutoSustained)
                record->m_state = KeyStateSostenuto;
            if (record->m_state != KeyStateSustained)
            {
                ++record;
                continue;
            }
            record = release(record, kPedalReleaseVelocity, released);
        }
        // Called once after all releases, so that no key that is about to end is picked and at
        // most one legato starts.
        chooseSuccessor(released, kPedalReleaseVelocity);
    }
    logSize();
}

void cPluginComponentSolo::sostenutoChange(bool down)
{
    if (down == m_sostenuto)
        return;
    m_sostenuto = down;
    cLog* log = cLog::getInstance();
    if (down)
    {
        for (const cAllocatedSoloKey& record : m_records)
        {
            // Only keys in hand are caught; those held by the damper alone are not. The mark
            // belongs to the key, so a new strike of it under the same pedal is held as well.
            if (record.m_state == KeyStateOn && record.m_key >= 0 && record.m_key < 128)
            {
                m_sostenutoMarks[record.m_key] = true;
                log->print(cLog::kInfo, "Plugin Component Solo Sostenuto ON: %d", record.m_key);
            }
        }
        logSize();
        return;
    }
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        // The damper still holds this one, so it becomes an ordinary sustained record and survives
        // the loop.
        if (record->m_state == KeyStateSostenutoSustained)
            record->m_state = KeyStateSustained;
        if (record->m_state != KeyStateSostenuto)
        {
            ++record;
            continue;
        }
        if (record->isSounding())
        {
            playTransitionNoise(record->m_key, kPedalReleaseVelocity);
            m_shortening.keyOff(record->m_key);
        }
        record->releaseVoices();
        log->print(cLog::kInfo, "Plugin Component Solo KeyStateOff: %d(%d)", record->m_key, kPedalReleaseVelocity);
        record = remove(record);
    }
    // From here on keyOff no longer finds the keys marked and ends them normally.
    std::fill(std::begin(m_sostenutoMarks), std::end(m_sostenutoMarks), false);
    logSize();
}

// Looks for no successor, as every record goes.
void cPluginComponentSolo::releaseAll()
{
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        record->releaseVoices();
        m_shortening.keyOff(record->m_key);
        record = remove(record);
    }
}

void cPluginComponentSolo::logSize() const
{
    cLog::getInstance()->print(cLog::kInfo, "SIZEEEEE = %d", static_cast<int>(m_records.size()));
}

// Always returns a record, enlarging the list if needed, so callers need no check for the end. The
// record remains in the spare list until the caller splices it over, which makes an abandoned
// start harmless.
cPluginComponentSolo::cRecordList::iterator cPluginComponentSolo::takeSpare()
{
    if (m_spare.empty())
        m_spare.emplace_back();
    auto record = m_spare.begin();
    record->m_voices.clear();
    return record;
}

// Recycles the record without ending its voices, so a sounding one has to be released first. The
// next position is taken before the splice moves the record to the other list.
cPluginComponentSolo::cRecordList::iterator cPluginComponentSolo::remove(cRecordList::iterator record)
{
    auto next = std::next(record);
    m_spare.splice(m_spare.begin(), m_records, record);
    return next;
}
