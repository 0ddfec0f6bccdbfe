/*
 * Builds the wiring of a tone-wheel organ and adds up how loudly each wheel has to sound. A
 * generator set gives the wheels their levels and the manuals their bus bars, then links each key
 * contact to its own wheel and to the wheels that leak into it. The links lie in a fixed pool
 * inside each manual. In play, the links on a wheel's active list are summed into three output
 * gains from the bar, link, control and wheel levels. build() expects fresh parts, because link
 * counts and pool use only grow.
 */
#include "cToneWheelGenerator.h"

#include "cLog.h"

#include <algorithm>
#include <cmath>

namespace
{
// Index 0 of a key table is key 21, so the manuals cover keys 21-108 and the pedal 21-72.
constexpr int kFirstKey = 21;
constexpr int kManualKeys = 88;
constexpr int kPedalKeys = 52;
constexpr int kManualContacts = 9;
constexpr int kPedalContacts = 2;
constexpr int kPedalPositions = 8;
// Own wheels of the manuals' contacts lie here; wheels 1-12 are reached by leakage only.
constexpr int kLowestManualWheel = 13;
// Below this a pair counts as absent.
constexpr float kSkippedDb = -80.0f;
// Added to every entry of the wheel tables: C3 wheel 1 has 6.6 + 9.4 = 16 dB, a gain of about
// 6.31.
constexpr float kWheelLevelDb = 9.4f;
// About -99 dB: very faint, but not zero.
constexpr float kMuteLevel = 1.1220185e-5f; // 10^(-4.95)

// Drawbar intervals in semitones: 16', 5 1/3', 8', 4', 2 2/3', 2', 1 3/5', 1 1/3', 1'.
constexpr int kManualIntervals[kManualContacts] = { -12, 7, 0, 12, 19, 24, 28, 31, 36 };
// The pedal's eight positions per contact: 16' from the key an octave down, 8' from the key.
constexpr int kPedal16Intervals[kPedalPositions] = { 0, 19, 12, 24, 31, 36, 40, 43 };
constexpr int kPedal8Intervals[kPedalPositions] = { -12, 7, 0, 12, 19, 24, 28, 31 };

constexpr float kC3WheelDb[cToneGenerator::kWheelCount] = {
    6.6f, 6.5f, 5.6f, 5.6f, 5.6f, 4.5f, 4.1f, 3.3f, 1.9f, 1.5f, 1.2f, 2.0f, 1.9f, 1.3f, 1.3f, 1.2f, 1.1f, 1.1f, 1.6f,
    1.5f, 1.3f, 1.6f, 1.1f, 1.3f, 1.4f, 0.7f, 1.2f, 1.2f, 0.7f, 1.2f, 0.7f, 0.7f, 0.7f, 0.8f, 0.7f, 1.0f, 1.0f, 0.7f,
    1.1f, 1.2f, 0.7f, 1.1f, 0.7f, 0.7f, 0.7f, 0.8f, 0.7f, 0.8f, 1.3f, 0.9f, 1.1f, 0.9f, 0.7f, 1.2f, 0.8f, 0.8f, 0.7f,
    0.7f, 0.9f, 1.0f, 1.0f, 0.8f, 1.0f, 0.9f, 0.9f, 1.0f, 0.8f, 0.8f, 0.9f, 0.8f, 0.9f, 0.8f, 1.5f, 1.0f, 1.0f, 1.2f,
    1.1f, 1.9f, 1.0f, 1.2f, 1.1f, 1.3f, 1.4f, 1.3f, 1.4f, 1.5f, 1.5f, 1.2f, 1.5f, 1.8f, 1.1f,
};
constexpr float kA100WheelDb[cToneGenerator::kWheelCount] = {
    6.1f, 5.4f, 4.4f, 5.1f, 4.0f, 3.2f, 1.6f, 2.0f, 2.6f, 1.8f, 2.8f, 3.4f, 1.6f, 1.6f, 1.0f, 1.4f, 1.2f, 1.6f, 1.6f,
    1.6f, 1.6f, 1.6f, 1.7f, 1.2f, 1.0f, 1.1f, 1.0f, 0.9f, 1.0f, 1.2f, 0.9f, 1.3f, 1.1f, 1.0f, 1.1f, 0.8f, 0.8f, 0.7f,
    0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 1.1f, 1.1f, 0.8f, 0.8f, 0.8f, 0.8f, 0.7f, 0.9f, 0.9f, 0.8f, 0.8f, 0.7f, 0.8f, 0.8f,
    0.8f, 1.0f, 0.8f, 0.9f, 0.9f, 0.9f, 0.9f, 1.1f, 0.8f, 0.8f, 1.1f, 1.1f, 0.8f, 1.1f, 1.0f, 1.4f, 1.6f, 1.1f, 1.0f,
    1.5f, 1.2f, 1.6f, 1.4f, 1.5f, 1.1f, 1.4f, 1.3f, 1.5f, 1.8f, 1.6f, 1.6f, 1.4f, 1.6f, 1.5f,
};

// A leakage neighbour of a wheel: semitones away and its level.
struct cNeighbour
{
    int semitones;
    float db;
};

// C3: the wheel on the same shaft (four octaves away) leaks most; the wheels a fifth above, two
// octaves and a fourth below and an octave below follow, as the generator's layout puts them
// side by side in the magnet and filter rows.
constexpr cNeighbour kC3Neighbours[] = { { 48, -31.6f },  { 7, -39.0f },   { -24, -39.9f },
                                         { -17, -39.2f }, { -12, -43.1f }, { 31, -50.8f } };
// A100: a fainter shaft partner and a wider spread of faint neighbours in the upper rows.
constexpr cNeighbour kA100Neighbours[] = { { 48, -56.6f }, { 40, -63.6f }, { 42, -64.2f }, { 45, -65.0f },
                                           { 47, -65.7f }, { 50, -66.4f }, { 52, -67.0f }, { 54, -67.8f },
                                           { 61, -68.5f }, { 64, -69.1f }, { 5, -58.2f },  { -7, -60.4f } };

// Contact offsets at key 60 by drawbar, and how they fall away towards both ends of the keyboard.
constexpr float kC3ContactDb[kManualContacts] = {
    -10.5f, -15.6f, -15.7f, -16.9f, -18.5f, -17.4f, -20.4f, -19.8f, -18.2f
};
constexpr float kA100ContactDb[kManualContacts] = {
    -7.2f, -9.4f, -9.8f, -10.6f, -11.7f, -11.2f, -13.0f, -12.4f, -11.5f
};
constexpr float kC3PedalDb[kPedalPositions] = { -23.9f, -20.6f, -15.8f, -21.3f, -31.3f, -47.3f, -48.4f, -57.6f };
constexpr float kA100PedalDb[kPedalPositions] = { -20.4f, -18.2f, -14.1f, -19.0f, -28.7f, -42.5f, -44.9f, -52.3f };
constexpr float kC3PositionDb[kPedalContacts][kPedalPositions] = { { 0, 0, 0, -2, 0, -4, -1, -2.5f },
                                                                   { 0, 0, 0, -2, 0, -4, -1, -2.5f } };
constexpr float kA100PositionDb[kPedalContacts][kPedalPositions] = { { 0, 0, -4, 0, 0, 0, 0, 0 },
                                                                     { 0, 0, 0, 0, 0, 0, 0, 0 } };

float dbToGain(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

// Moves a wheel by whole octaves into the range, so its note name stays the same: 94 in 13-91
// becomes 82. The range must span at least 12 wheels, or the second loop could end below the
// lowest.
int fold(int wheel, int lowest, int highest)
{
    while (wheel < lowest)
        wheel += 12;
    while (wheel > highest)
        wheel -= 12;
    return wheel;
}

// The measured data of one set: the wheel levels, each wheel's list of pairs and the contact
// and entry offsets.
struct cSetData
{
    const char* name;
    const float* wheelDb;
    const cNeighbour* neighbours;
    int neighbourCount;
    const float* contactDb;
    float contactTaperDb; // per semitone away from key 60
    float lowestContactDb;
    float highestContactDb;
    const float* pedalDb;
    const float (*positionDb)[kPedalPositions];
};

struct cPair
{
    int wheel;
    float db;
};

// The pair list of a wheel: itself at 0 dB, its neighbours, and an absent pair at the end that
// the reading rules skip.
int pairList(const cSetData& set, int wheel, cPair* pairs)
{
    // The array must hold neighbourCount + 2 pairs, 14 for the A100 set. The own wheel has to come
    // first, since addLinks() gives index 0 the main control.
    int count = 0;
    pairs[count++] = { wheel, 0.0f };
    for (int i = 0; i < set.neighbourCount; ++i)
    {
        // Only the first neighbour is wrapped, so the shaft partner must stay first in its table.
        // Wheel 60 gives 108, past 91, and lands on 12; wheel 45 gives 93, then -3, and the range
        // test leaves it out.
        const int neighbour = wheel + set.neighbours[i].semitones;
        // A shaft partner above the last wheel sits four octaves below instead.
        const int placed = neighbour > cToneGenerator::kWheelCount && i == 0 ? wheel - 48 : neighbour;
        if (placed >= 1 && placed <= cToneGenerator::kWheelCount)
            pairs[count++] = { placed, set.neighbours[i].db };
    }
    pairs[count++] = { -1, -100.0f };
    return count;
}

float contactOffset(const cSetData& set, int key, int contact)
{
    // The level falls evenly on both sides of key 60. For the C3 set, contact 0 of key 21 is 39
    // semitones away: -10.5 - 0.35 * 39 = -24.15 dB, inside the limits and so not clamped.
    const float db = set.contactDb[contact] - set.contactTaperDb * static_cast<float>(std::abs(key - 60));
    return std::clamp(db, set.lowestContactDb, set.highestContactDb);
}

// Appends the links of a pair list to the contact; the first pair is the own wheel on the main
// control, every further one leakage on the leakage control (the pedal: all on the main).
void addLinks(const cPair* pairs, int count, float offsetDb, bool pedal, cContact& contact, cManualKeyboard& manual,
              const cToneWheelParts& parts)
{
    // Reserves room for the whole list, the absent pair included, though skipped pairs use none of
    // it. The pool is large enough even so: an A100 manual takes at most 88 * 9 * 14 = 11088 links
    // and the pedal at most 52 * 2 * 8 * 14 = 11648, of 12000.
    cToneWheelLeakage* links = manual.takeLinks(count);
    if (links == nullptr)
        return;
    // A pedal contact comes here once per position and keeps the start of its first block. That
    // works because its blocks follow each other in the pool: one contact must be finished before
    // the next one takes links.
    if (contact.m_links == nullptr)
        contact.m_links = links;
    for (int i = 0; i < count; ++i)
    {
        const cPair& pair = pairs[i];
        // The limit is tested on the pair's own level, before the contact offset, so a quiet
        // contact still keeps its faint neighbours.
        if (pair.wheel < 0 || pair.db < kSkippedDb)
            continue;
        cToneWheel* wheel = parts.generator->getWheel(pair.wheel);
        if (wheel == nullptr)
            continue;
        cToneWheelLeakage& link = contact.m_links[contact.m_linkCount++];
        // Adding decibels multiplies the gains. C3 key 60 on the 8' bar has its own wheel at -15.7
        // dB, about 0.164, and the shaft partner at -31.6 - 15.7 = -47.3 dB, about 0.0043.
        link.m_gain = dbToGain(pair.db + offsetDb);
        link.m_wheel = wheel;
        // Links hold plain addresses of wheels, contacts and controls, so none of these may move
        // once the organ is built.
        link.m_contact = &contact;
        link.m_control = i == 0 || pedal ? parts.mainControl : parts.leakageControl;
    }
}

// Numbers and tunes the wheels, from note 24 for wheel 1 to note 114 for wheel 91. Without a level
// table every wheel gets the mute level.
void buildWheels(const cToneWheelParts& parts, const float* wheelDb)
{
    for (int n = 1; n <= cToneGenerator::kWheelCount; ++n)
    {
        cToneWheel& wheel = *parts.generator->getWheel(n);
        wheel.m_number = n;
        wheel.m_note = n + 23;
        wheel.m_level = wheelDb != nullptr ? dbToGain(wheelDb[n - 1] + kWheelLevelDb) : kMuteLevel;
        wheel.m_enabled = true;
    }
}

void buildBusBars(cManualKeyboard& manual, const char* name, int count, int type)
{
    manual.m_name = name;
    manual.m_busBarCount = count;
    // A fresh bar stands at position 0 with level 0, so a new organ is silent until its drawbars
    // are set.
    for (int i = 0; i < count; ++i)
        manual.m_busBars[i] = cBusBar();
    for (int i = 0; i < count; ++i)
    {
        manual.m_busBars[i].m_index = i;
        manual.m_busBars[i].m_type = type;
    }
}

void buildManual(const cSetData& set, const cToneWheelParts& parts, cManualKeyboard& manual)
{
    manual.m_lowestKey = kFirstKey;
    manual.m_keyCount = kManualKeys;
    cPair pairs[32];
    for (int k = 0; k < kManualKeys; ++k)
    {
        cContactKey& key = manual.m_keys[k];
        key.m_contactCount = kManualContacts;
        for (int c = 0; c < kManualContacts; ++c)
        {
            cContact& contact = key.m_contacts[c];
            // Contact and bus bar share an index, which is also the drawbar's index in the
            // interval and contact tables.
            contact.m_busBar = &manual.m_busBars[c];
            const int count = pairList(set, manualContactWheel(kFirstKey + k, c), pairs);
            addLinks(pairs, count, contactOffset(set, kFirstKey + k, c), false, contact, manual, parts);
        }
    }
}

void buildPedal(const cSetData& set, const cToneWheelParts& parts, cManualKeyboard& pedal)
{
    pedal.m_lowestKey = kFirstKey;
    pedal.m_keyCount = kPedalKeys;
    cPair pairs[32];
    for (int k = 0; k < kPedalKeys; ++k)
    {
        cContactKey& key = pedal.m_keys[k];
        key.m_contactCount = kPedalContacts;
        for (int c = 0; c < kPedalContacts; ++c)
        {
            cContact& contact = key.m_contacts[c];
            contact.m_busBar = &pedal.m_busBars[c];
            // One pedal contact sounds up to eight wheels with their neighbours. A wheel may turn
            // up in several of these lists; each time it gets a link of its own, and computeSums()
            // adds them.
            for (int j = 0; j < kPedalPositions; ++j)
            {
                const int wheel = pedalContactWheel(kFirstKey + k, c, j);
                if (wheel == 0)
                    continue;
                const int count = pairList(set, wheel, pairs);
                addLinks(pairs, count, set.pedalDb[j] + set.positionDb[c][j], true, contact, pedal, parts);
            }
        }
    }
}

// A set made from measured data. It keeps only a reference, so the data must live as long as the
// set. The upper manual's bars start as type 0 and feed output 0; those of the lower manual and
// pedal are type 2 and feed output 2.
class cToneWheelMeasured : public cToneWheelType
{
public:
    explicit cToneWheelMeasured(const cSetData& data) : m_data(data) {}

    void build(const cToneWheelParts& parts) const override
    {
        buildWheels(parts, m_data.wheelDb);
        buildBusBars(*parts.manuals[0], "Upper", kManualContacts, 0);
        buildBusBars(*parts.manuals[1], "Lower", kManualContacts, 2);
        buildBusBars(*parts.manuals[2], "Pedal", kPedalContacts, 2);
        buildManual(m_data, parts, *parts.manuals[0]);
        buildManual(m_data, parts, *parts.manuals[1]);
        buildPedal(m_data, parts, *parts.manuals[2]);
    }
    const char* getName() const override { return m_data.name; }

private:
    const cSetData& m_data;
};

// The silent set: wheels and bus bars exist, but the manuals get no keys. On a fresh manual
// getKey() then returns null for every key, so no contact can reach a wheel.
class cToneWheelMute : public cToneWheelType
{
public:
    void build(const cToneWheelParts& parts) const override
    {
        buildWheels(parts, nullptr);
        buildBusBars(*parts.manuals[0], "Upper", kManualContacts, 0);
        buildBusBars(*parts.manuals[1], "Lower", kManualContacts, 2);
        buildBusBars(*parts.manuals[2], "Pedal", kPedalContacts, 2);
    }
    const char* getName() const override { return "MUTE"; }
};

// The neighbour count is written by hand and must match the length of the table before it, here
// and in the set below.
const cSetData kC3 = {
    "C3", kC3WheelDb, kC3Neighbours, 6, kC3ContactDb, 0.35f, -41.6f, -4.3f, kC3PedalDb, kC3PositionDb
};
const cSetData kA100 = { "A100", kA100WheelDb, kA100Neighbours, 12,           kA100ContactDb,
                         0.25f,  -29.1f,       -5.6f,           kA100PedalDb, kA100PositionDb };
const cToneWheelMeasured kC3Set(kC3);
const cToneWheelMeasured kA100Set(kA100);
const cToneWheelMute kMuteSet;
} // namespace

int manualContactWheel(int key, int contact)
{
    // The key minus 23 is the wheel of the key's own pitch: key 60 on the 8' bar gives wheel 37.
    // At the ends the result folds: key 21 at 16' gives -14 and goes up to 22, and key 108 at 1'
    // gives 121 and comes down to 85.
    return fold(key - 23 + kManualIntervals[contact], kLowestManualWheel, cToneGenerator::kWheelCount);
}

int pedalContactWheel(int key, int contact, int position)
{
    // Position 1 of both contacts, and position 0 of the 8' below key 36, have no list.
    if (position == 1 && key <= 47)
        return 0;
    if (contact == 1 && position == 0 && key <= 35)
        return 0;
    // The 16' contact folds the key's wheel first and adds the interval after, so all its
    // positions move up together. Key 21 gives -14, folded to 10, and position 2 is then wheel 22.
    // The 8' contact folds each position by itself.
    if (contact == 0)
        return fold(key - 35, 1, 1000) + kPedal16Intervals[position];
    return fold(key - 23 + kPedal8Intervals[position], 1, 1000);
}

const cToneWheelType& cToneWheelType::forSubType(int subType)
{
    if (subType == 0)
        return kC3Set;
    if (subType == 1)
        return kA100Set;
    return kMuteSet;
}

bool cBusBar::setPosition(int position)
{
    const int clamped = std::clamp(position, 0, 8);
    if (clamped == m_position)
        return false;
    m_position = clamped;
    m_level = levelOf(clamped);
    return true;
}

float cBusBar::levelOf(int position)
{
    const int p = std::clamp(position, 0, 8);
    // Position 8 gives 1.0, 6 gives -6 dB or about 0.5, and 1 gives -21 dB or about 0.09. Position
    // 0 needs its own case, as the formula would leave it at -24 dB instead of silence.
    return p == 0 ? 0.0f : std::pow(10.0f, 3.0f * static_cast<float>(p - 8) / 20.0f);
}

float cBusBar::getVolume(int output) const
{
    switch (output)
    {
    case 0:
        // The percussion source is boosted on output 0 by 1.38.
        return m_type == 0 ? m_level * m_gain : m_type == 1 ? m_level * kPercussionSourceBoost * m_gain : 0.0f;
    case 1:
        // The drawbar level is left out here, so the percussion output sounds even with its bar
        // pushed in; only the manual volume scales it.
        return m_type == 1 ? m_gain : 0.0f;
    case 2:
        return m_type == 2 ? m_level * m_gain : 0.0f;
    default:
        return 0.0f;
    }
}

float cToneWheelLeakage::getVolume(int output) const
{
    // Multiplied afresh at each call, so a moved drawbar or leakage control counts at the next
    // computeSums() without relinking. Only links filled by addLinks() may be asked, as the unused
    // ones in the pool have null pointers.
    return m_control->m_level * m_gain * m_contact->getVolume(output);
}

void cToneWheel::addLink(const cToneWheelLeakage* link)
{
    // When the list is full the link is left out and logged; a later removeLink() for it finds
    // nothing and does no harm to the others.
    if (m_activeCount < kMaxActiveLinks)
        m_active[m_activeCount++] = link;
    else
        cLog::getInstance()->print(cLog::kError, "Tone wheel %d: too many closed contacts", m_number);
}

void cToneWheel::removeLink(const cToneWheelLeakage* link)
{
    auto* end = m_active + m_activeCount;
    auto* found = std::find(m_active, end, link);
    if (found == end)
        return;
    std::copy(found + 1, end, found);
    --m_activeCount;
}

void cToneWheel::computeSums(float sums[3]) const
{
    sums[0] = sums[1] = sums[2] = 0.0f;
    for (int i = 0; i < m_activeCount; ++i)
    {
        for (int output = 0; output < 3; ++output)
            sums[output] += m_active[i]->getVolume(output);
    }
    // The wheel's own level is common to all its links, so it is applied once to the finished
    // sums.
    for (int output = 0; output < 3; ++output)
        sums[output] *= m_level;
}

cContactKey* cManualKeyboard::getKey(int key)
{
    const int index = key - m_lowestKey;
    return index >= 0 && index < m_keyCount ? &m_keys[index] : nullptr;
}

cToneWheelLeakage* cManualKeyboard::takeLinks(int count)
{
    // Links are handed out in order and never given back. A refused request leaves the pool as it
    // was, so a shorter list may still fit.
    if (m_linksUsed + count > kMaxLinks)
    {
        cLog::getInstance()->print(cLog::kError, "Tone wheel links exhausted on %s", m_name);
        return nullptr;
    }
    cToneWheelLeakage* links = m_linkPool + m_linksUsed;
    m_linksUsed += count;
    return links;
}
