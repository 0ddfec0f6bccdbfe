/*
 * Keeps a list of ringing resonances, each with the strings that feed it, and a fixed stock of
 * spare records. A strike goes through resonate, which collects undamped strings, to
 * startResonance, which weighs the new resonance against those of the same pitch before it starts
 * voices. Key-offs and pedal changes first update the key and pedal state and then call
 * releaseDamped, which judges each record by that state. A deeper damper strikes the held keys
 * again at their decayed velocity, merging with what already rings.
 */
#include "cPluginComponentResonanceRealPro.h"

#include "cAudioProcessorThread.h"
#include "cPluginBase.h"
#include "cXConveter.h"
#include "cXZoneIterator.h"
#include "CMidiChannel.h"
#include "cLog.h"
#include "cSynthInterfaces.h"
#include "cSynthVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Distance from the struck key and the share of its velocity that the string rings with.
struct cResoInterval
{
    int semitones;
    int percent;
};

// Intervals above and below the struck key whose strings ring along, in the order they are tried.
constexpr cResoInterval kIntervals[] = {
    { 12, 75 }, { 19, 70 }, { 24, 60 }, { 28, 50 }, { 31, 50 }, { 34, 40 },
    { 36, 45 }, { 38, 45 }, { 40, 40 }, { 42, 40 }, { 43, 40 },
};
constexpr int kIntervalCount = static_cast<int>(sizeof(kIntervals) / sizeof(kIntervals[0]));
// From this damper depth on only the first six intervals ring.
constexpr int kShallowDamperValue = 18;
// These are the intervals from 12 to 34 semitones.
constexpr int kShallowIntervalCount = 6;
// Each further lower string adds this much to the first one's level.
constexpr int kFurtherStringPercent = 10;
constexpr int kHighestResonantKey = 91;
// No new resonance while the engine plays this many voices.
constexpr int kPolyphonyLimit = 281;
constexpr int kPedalReleaseVelocity = 64;
// A held key is re-examined on a deeper damper when its decayed velocity is at least this.
constexpr int kMinimumRestrikeVelocity = 6;
// Time constant of an exponential: a key struck at 100 counts as 36 after two seconds.
constexpr double kHeldKeyDecayMs = 2000.0;
// Decay time in seconds by key.
constexpr cCurveCorner kDecayCurve[] = {
    { 28.0f, 6.0f }, { 36.0f, 6.0f }, { 48.0f, 6.0f }, { 60.0f, 7.0f }, { 96.0f, 1.0f }
};
// The list is never enlarged while playing, so this also limits how many resonances can exist at
// once.
constexpr int kReservedResonances = 96;
// A key takes at most three digits and a comma, so eleven keys need 44 characters and the
// terminator.
constexpr int kSourcesTextSize = cResoRealSources::kMaxKeys * 5;

std::uint32_t now()
{
    return static_cast<std::uint32_t>(cCurTime::getMilliseconds());
}

// The subtraction is read as signed, so the result stays right when the 32-bit counter wraps
// between the two times.
double elapsedMs(std::uint32_t since)
{
    return static_cast<double>(static_cast<std::int32_t>(now() - since));
}
} // namespace

void cResoRealSources::add(int key)
{
    if (m_count < kMaxKeys)
        m_keys[m_count++] = key;
}

bool cResoRealSources::contains(int key) const
{
    return std::find(m_keys, m_keys + m_count, key) != m_keys + m_count;
}

// An empty other is contained in any set.
bool cResoRealSources::containsAll(const cResoRealSources& other) const
{
    for (int i = 0; i < other.m_count; ++i)
    {
        if (!contains(other.m_keys[i]))
            return false;
    }
    return true;
}

// The size must be at least 1, as the terminator is written first. snprintf returns the length it
// wanted to write, so used can pass size; the loop condition then stops before the remaining size
// turns negative.
const char* cResoRealSources::format(char* text, int size) const
{
    int used = 0;
    text[0] = '\0';
    for (int i = 0; i < m_count && used < size; ++i)
        used += std::snprintf(text + used, static_cast<std::size_t>(size - used), "%d,", m_keys[i]);
    return text;
}

cPluginComponentResonanceRealPro::cPluginComponentResonanceRealPro() : m_spare(kReservedResonances)
{}

// Starts from no held keys and takes the pedal positions from the channel, since the pedals may
// already be down. A sostenuto that is already down holds no string until it is pressed anew,
// because the keys it caught are not known here.
void cPluginComponentResonanceRealPro::connect(cPluginBase* plugin)
{
    m_plugin = plugin;
    m_sostenuto = false;
    std::fill(std::begin(m_keyVelocity), std::end(m_keyVelocity), 0);
    std::fill(std::begin(m_held), std::end(m_held), false);
    std::fill(std::begin(m_sostenutoKeys), std::end(m_sostenutoKeys), 0);
    // Splicing moves the records without allocating and leaves their voices alone.
    m_spare.splice(m_spare.end(), m_records);
    m_decayCurve.setPoints(kDecayCurve);
    m_damperValue = 0;
    m_merging = false;
    cPluginContainer* container = plugin != nullptr ? plugin->getContainer() : nullptr;
    if (container != nullptr)
    {
        const CMidiChannel* channel = container->getMidiChannel();
        m_damperValue = channel->getController(cMidiCC::kDamper);
        m_sostenuto = cMidiCC::isPedalDown(channel->getController(cMidiCC::kSostenuto));
    }
    // Must follow the reading of the controller, so that damperChange compares against the level
    // of the real position.
    m_damperLevel = cXConveter::getDamperLevel(m_damperValue);
}

void cPluginComponentResonanceRealPro::disconnect(cPluginBase*)
{
    releaseAll();
    m_decayCurve.clear();
}

// Forgets keys and sostenuto strings but keeps the pedal positions, which still hold.
void cPluginComponentResonanceRealPro::allNotesOff()
{
    releaseAll();
    std::fill(std::begin(m_keyVelocity), std::end(m_keyVelocity), 0);
    std::fill(std::begin(m_held), std::end(m_held), false);
    std::fill(std::begin(m_sostenutoKeys), std::end(m_sostenutoKeys), 0);
}

void cPluginComponentResonanceRealPro::keyOn(int key, int velocity)
{
    if (!isKey(key))
        return;
    // A non-zero entry marks the string as undamped; the held note below keeps velocity and time
    // for a later restrike by the damper.
    m_keyVelocity[key] = static_cast<std::uint8_t>(std::clamp(velocity, 0, 127));
    m_heldKeys[key].m_key = key;
    m_heldKeys[key].m_velocity = velocity;
    m_heldKeys[key].m_noteOnTime = now();
    m_held[key] = true;
    resonate(key, velocity);
}

void cPluginComponentResonanceRealPro::keyOff(int key, int velocity)
{
    if (!isKey(key))
        return;
    // The key has to be cleared before releaseDamped, which would otherwise still find its string
    // undamped. If a pedal holds the string, its resonances go on.
    m_keyVelocity[key] = 0;
    m_held[key] = false;
    releaseDamped(velocity);
}

void cPluginComponentResonanceRealPro::controlChange(int cc, int value)
{
    if (cc == cMidiCC::kDamper)
        damperChange(value);
    else if (cc == cMidiCC::kSostenuto)
        sostenutoChange(cMidiCC::isPedalDown(value));
}

// Keys outside 0 to 127 count as damped, so resonate can pass in string numbers without a range
// check: 42 semitones below key 40 is -2 and simply drops out.
bool cPluginComponentResonanceRealPro::isUndamped(int key) const
{
    return isKey(key) &&
           (m_keyVelocity[key] != 0 || m_sostenutoKeys[key] != 0 || cXConveter::isDamperLifted(key, m_damperValue));
}

// One undamped string is enough to keep the resonance.
bool cPluginComponentResonanceRealPro::isDamped(const cResoRealAllocatedVoice& record) const
{
    for (int i = 0; i < record.m_sources.getCount(); ++i)
    {
        if (isUndamped(record.m_sources.get(i)))
            return false;
    }
    return true;
}

void cPluginComponentResonanceRealPro::resonate(int key, int velocity)
{
    const int count = m_damperValue < kShallowDamperValue ? kIntervalCount : kShallowIntervalCount;
    // Strings below make the struck pitch ring through their harmonics: one resonance.
    cResoRealSources lower;
    // The nearest undamped string sets the level and each further one adds 10. For key 60 with
    // strings 48, 41 and 36 free that is 75 + 10 + 10 = 95 percent.
    int sum = 0;
    for (int i = 0; i < count; ++i)
    {
        const int string = key - kIntervals[i].semitones;
        if (!isUndamped(string))
            continue;
        lower.add(string);
        sum += sum == 0 ? kIntervals[i].percent : kFurtherStringPercent;
    }
    // The sum can pass 100, for instance 75 plus five further strings is 125.
    if (!lower.isEmpty())
        startResonance(lower, key, std::min(sum, 100), velocity);

    // Strings above are the struck key's own harmonics: each rings at its own pitch.
    for (int i = 0; i < count; ++i)
    {
        const int string = key + kIntervals[i].semitones;
        if (!isUndamped(string))
            continue;
        cResoRealSources upper;
        upper.add(string);
        // Each upper string gets a resonance of its own, so it ends with that string alone: key 60
        // with string 72 free sounds 72 at 75 percent.
        startResonance(upper, string, kIntervals[i].percent, velocity);
    }
}

// Runs the cheap refusals first and then compares with what already rings. A record enters the
// list only after its voices have started, so every listed resonance began with at least one
// voice.
void cPluginComponentResonanceRealPro::startResonance(const cResoRealSources& sources, int key, int percent,
                                                      int velocity)
{
    if (sources.isEmpty() || key > kHighestResonantKey)
        return;
    cLog* log = cLog::getInstance();
    cPluginContainer* container = m_plugin != nullptr ? m_plugin->getContainer() : nullptr;
    cAudioProcessorThread* processor = container != nullptr ? container->getAudioProcessor() : nullptr;
    if (processor != nullptr && processor->getPolyphonyJobCount() >= kPolyphonyLimit)
    {
        log->print(cLog::kInfo, "Limit Resonance Polyphony!!!!!!");
        return;
    }
    log->print(cLog::kInfo, "$$$$$$$$Resonance Note On: %d,%d%%", key, percent);
    if (m_plugin == nullptr || m_plugin->getPreset() == nullptr)
        return;
    // Only a restrike by the damper merges; a real strike goes on to compete by loudness.
    if (m_merging && merge(sources, key))
        return;
    // Up to depth 18 the strings ring more softly: 75 percent of velocity 80 gives 37 there and 60
    // with a deeper damper.
    const int divisor = m_damperValue > kShallowDamperValue ? 100 : 160;
    const int level = std::clamp(percent * velocity / divisor, 1, 127);
    // This call may already have ended softer resonances of the pitch to make room for the new
    // one.
    if (keepLouder(sources, key, level))
        return;

    auto record = takeSpare();
    if (record == m_spare.end())
        return;
    // On failure the record is still in the spare list, so nothing has to be undone.
    if (startZoneVoices(m_plugin, key, level, kComponentTag, false, &record->m_voices) == 0)
        return;
    record->m_sources = sources;
    record->m_key = key;
    record->m_velocity = level;
    record->m_startTime = now();
    record->m_state = KeyStateOn;
    m_records.splice(m_records.end(), m_spare, record);
    char text[kSourcesTextSize];
    log->print(cLog::kInfo, "Plugin Component Resonance KeyStateOn: %s-->%d(%d,%d%%)",
               sources.format(text, kSourcesTextSize), key, level, percent);
}

// Joins a new resonance to one of the same pitch when one set of strings contains the other,
// without starting voices. Partly overlapping sets do not merge, and the caller starts a separate
// resonance.
bool cPluginComponentResonanceRealPro::merge(const cResoRealSources& sources, int key)
{
    char text[kSourcesTextSize];
    char recordText[kSourcesTextSize];
    for (cResoRealAllocatedVoice& record : m_records)
    {
        if (record.m_key != key)
            continue;
        if (record.m_sources.containsAll(sources))
        {
            cLog::getInstance()->print(cLog::kInfo, "Plugin Component Resonance Merge: %s-->%s(%d)",
                                       sources.format(text, kSourcesTextSize),
                                       record.m_sources.format(recordText, kSourcesTextSize), key);
            return true;
        }
        if (sources.containsAll(record.m_sources))
        {
            cLog::getInstance()->print(cLog::kInfo, "Plugin Component Resonance Merge: %s-->%s(%d)",
                                       record.m_sources.format(recordText, kSourcesTextSize),
                                       sources.format(text, kSourcesTextSize), key);
            // The record now lives until the wider set is damped: strings 48 joined by 48 and 41
            // keep it ringing while either is free.
            record.m_sources = sources;
            return true;
        }
    }
    return false;
}

// Compares the new level with what is left of older resonances whose strings the new one covers.
// The softer ones end and true means that a louder one remains. The loop runs on after finding a
// louder one, so further softer records still end.
bool cPluginComponentResonanceRealPro::keepLouder(const cResoRealSources& sources, int key, int velocity)
{
    bool keep = false;
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        if (record->m_key != key || !sources.containsAll(record->m_sources))
        {
            ++record;
            continue;
        }
        // A resonance that started no louder than the new one cannot be louder after its decay, so
        // it needs no calculation.
        if (record->m_velocity > velocity)
        {
            // The curve gives seconds. The lower bound of 1 ms keeps the division below defined.
            // With a time constant of 7000 ms, a level of 80 is 29 after seven seconds and yields
            // to a new 40.
            const double tau =
                std::max(1.0, static_cast<double>(m_decayCurve.getValue(static_cast<float>(key))) * 1000.0);
            const int present =
                std::clamp(static_cast<int>(record->m_velocity * std::exp(-elapsedMs(record->m_startTime) / tau)), 1,
                           record->m_velocity);
            cLog::getInstance()->print(cLog::kInfo, ">>>>>(%d)  (%d):(%d)", record->m_velocity, present, velocity);
            if (present > velocity)
            {
                keep = true;
                ++record;
                continue;
            }
        }
        logRecord("Plugin Component Resonance KeyStateOff (OverPolyphony): %s-->%d(%d)", *record,
                  kPedalReleaseVelocity);
        record = releaseRecord(record);
    }
    return keep;
}

void cPluginComponentResonanceRealPro::damperChange(int value)
{
    if (value == m_damperValue)
        return;
    const int level = cXConveter::getDamperLevel(value);
    // Only a step in level changes the resonances; smaller movements just update the stored
    // position.
    if (level == m_damperLevel)
    {
        m_damperValue = value;
        return;
    }
    const bool deeper = value >= m_damperValue;
    // Both are stored before anything else happens, because isUndamped judges the strings by the
    // new position.
    m_damperLevel = level;
    m_damperValue = value;
    if (!deeper)
    {
        releaseDamped(kPedalReleaseVelocity);
        return;
    }
    // Strings the deeper pedal frees ring along with the keys still held.
    for (int key = 0; key < kKeyCount; ++key)
    {
        if (!m_held[key])
            continue;
        const cResoRealKeyNote& note = m_heldKeys[key];
        // Velocity 100 held for two seconds strikes again with 36; after six seconds it is down to
        // 4 and is skipped.
        const int decayed =
            static_cast<int>(note.m_velocity * std::exp(-elapsedMs(note.m_noteOnTime) / kHeldKeyDecayMs));
        if (decayed < kMinimumRestrikeVelocity)
            continue;
        const int restrike = std::min(decayed, 127);
        cLog::getInstance()->print(cLog::kInfo, "£££££££££££££££££££££££££££££ velocity %d-->%d", note.m_velocity,
                                   restrike);
        // Strings that were free before would otherwise start a second resonance of the same
        // pitch. The flag is taken back at once so that ordinary strikes do not merge.
        m_merging = true;
        resonate(key, restrike);
        m_merging = false;
    }
}

void cPluginComponentResonanceRealPro::sostenutoChange(bool down)
{
    if (down == m_sostenuto)
        return;
    m_sostenuto = down;
    if (down)
    {
        // Catches just the keys down at this moment; keys struck later are not held by the
        // sostenuto.
        std::copy(std::begin(m_keyVelocity), std::end(m_keyVelocity), std::begin(m_sostenutoKeys));
        return;
    }
    // Cleared first so that releaseDamped sees these strings as damped, unless a key or the damper
    // still frees them.
    std::fill(std::begin(m_sostenutoKeys), std::end(m_sostenutoKeys), 0);
    releaseDamped(kPedalReleaseVelocity);
}

// The velocity goes into the log line only.
void cPluginComponentResonanceRealPro::releaseDamped(int velocity)
{
    for (auto record = m_records.begin(); record != m_records.end();)
    {
        if (!isDamped(*record))
        {
            ++record;
            continue;
        }
        logRecord("Plugin Component Resonance KeyStateOff: %s-->%d(%d)", *record, velocity);
        record = releaseRecord(record);
    }
}

void cPluginComponentResonanceRealPro::releaseAll()
{
    for (auto record = m_records.begin(); record != m_records.end();)
        record = releaseRecord(record);
}

// Returns the following record so that callers can go on with their loop. It must be taken before
// the splice, after which the record's neighbours are those of the spare list.
cPluginComponentResonanceRealPro::cRecordList::iterator cPluginComponentResonanceRealPro::releaseRecord(
    cRecordList::iterator record)
{
    record->releaseVoices();
    auto next = std::next(record);
    m_spare.splice(m_spare.begin(), m_records, record);
    return next;
}

// The returned record stays in the spare list until the caller moves it. Active records are
// searched only when no spare is left, and the search stops at the first one it frees.
cPluginComponentResonanceRealPro::cRecordList::iterator cPluginComponentResonanceRealPro::takeSpare()
{
    // A resonance whose voices have all been stolen or have finished holds nothing any more.
    for (auto record = m_records.begin(); m_spare.empty() && record != m_records.end();)
    {
        const bool sounding = std::any_of(record->m_voices.begin(), record->m_voices.end(),
                                          [](const cPluginVoiceRef& ref) { return ref.isOwn(); });
        record = sounding ? std::next(record) : releaseRecord(record);
    }
    if (m_spare.empty())
    {
        cLog::getInstance()->print(cLog::kError, "Resonance records exhausted");
        return m_spare.end();
    }
    auto record = m_spare.begin();
    record->m_voices.clear();
    return record;
}

// The format must take a string and two integers, in that order: sources, key, velocity.
void cPluginComponentResonanceRealPro::logRecord(const char* format, const cResoRealAllocatedVoice& record,
                                                 int velocity) const
{
    char text[kSourcesTextSize];
    cLog::getInstance()->print(cLog::kInfo, format, record.m_sources.format(text, kSourcesTextSize), record.m_key,
                               velocity);
}
