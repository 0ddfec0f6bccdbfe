/*
 * Plays a three-manual organ on 73 oscillators that the manuals share. A key closes contacts, each
 * tying one oscillator to a bus bar; tabs switch the bars on and off, and volume sets their gain.
 * After a change, update adds up the closed contacts of an oscillator per register and starts,
 * adjusts or stops its voice. Tabs, switches and expression also go to the effect host as
 * parameters. onRegisterCommon has to run first, since it builds the voices, contacts and bars
 * that the other calls use.
 */
#include "cPluginCommonFarfisa.h"

#include "cOrganContacts.h"
#include "cPluginBase.h"
#include "CMidiChannel.h"
#include "cAudioProcessorThread.h"
#include "cLog.h"
#include "cPrmSynthTuning.h"
#include "cSynthInterfaces.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr int kUpper = 0;
constexpr int kLower = 1;
constexpr int kPedal = 2;
constexpr const char* kManualNames[cPluginCommonFarfisa::kManualCount] = { "Upper", "Lower", "Pedal" };
constexpr int kVolume = 7;
constexpr int kExpression = 11;
// A tab or switch value of 3 is off, 4 is on.
constexpr int kTabOnValue = 4;
constexpr int kFirstKey = 21;
constexpr int kManualKeys = 88;
constexpr int kPedalKeys = 52;
constexpr float kContactGainOffsetDb = 11.4f;

constexpr const char* kTabNames[cPluginCommonFarfisa::kUpperTabs] = {
    "BASS 16", "STRINGS 16", "FLUTE 8", "OBOE 8", "TRUMPET 8", "STRINGS 8", "FLUTE 4", "STRINGS 4", "223", "BRILLIANT",
};
constexpr const char* kPedalTabNames[cPluginCommonFarfisa::kPedalTabs] = { "PEDAL BASS", "PEDAL MODE" };
constexpr const char* kSwitchNames[cPluginCommonFarfisa::kSwitches] = {
    "16", "8", "4", "223", "ALLBOOSTER", "MULTITONE_BOOSTER",
};

// Instrument parameter ids.
constexpr int kFirstLowerTab = 14;
constexpr int kFirstPedalTab = 23;
constexpr int kFirstSwitch = 100;
constexpr int kLastId = 105;

// Effect parameter ids.
constexpr int kEffectFirstSwitch = 1001;
// The ranges follow one another without overlap: switches from 1001, tabs from 1007, pedal tabs
// from 1017, and the forwarded settings from 1019.
constexpr int kEffectFirstTab = 1007;
constexpr int kEffectFirstPedalTab = 1017;
constexpr int kEffectExpression = 1033;

// The settings that pass through to the host; the amplifier's unchanged.
constexpr cOrganEffectForward kForwards[] = {
    { 32, 32, 1019, 0, 1 },    { 34, 34, 1020, 0, 5 },     { 36, 38, 1021, 0, 1 },     { 39, 39, 1024, 20, 100 },
    { 43, 43, 1028, 20, 100 }, { 40, 40, 1025, 300, 500 }, { 44, 44, 1029, 300, 500 }, { 41, 42, 1026, 2, 150 },
    { 45, 46, 1030, 2, 150 },  { 47, 47, 1035, 0, 127 },   { 49, 49, 1034, 0, 127 },   { 64, 64, 1032, 0, 1 },
    { 56, 63, 1036 },
};

// Footage groups of Upper and Lower and the pedal: the note a key's contact sounds (key +
// offset, moved by whole octaves into 36-108) and its level, by key range.
enum Footage
{
    // These values are also indexes: of the first bar of a footage, of the footage flags in
    // switchFootages and of the register sums, so their order is fixed.
    k16 = 0,
    k8 = 1,
    k4 = 2,
    k223 = 3,
    kPedalFootage = 4
};
struct cFarfisaKeying
{
    int footage;
    int firstKey;
    int lastKey;
    int offset;
    int octaves;
    float db;
};
// Rows of one footage must leave no gap, as setUpKeyboard uses the row it finds without a check:
// 21-108 for the four manual footages, 21-72 for the pedal. Key 21 at 16' gives 21 - 12 + 36 =
// note 45. Keys from 97 up sound the same note at 8' and 4', so both contacts sit on one
// oscillator.
constexpr cFarfisaKeying kKeying[] = {
    { k16, 21, 23, -12, 3, -38.2f },
    { k16, 24, 35, -12, 2, -34.2f },
    { k16, 36, 47, -12, 1, -30.2f },
    { k16, 48, 108, -12, 0, -27.2f },
    { k8, 21, 23, 0, 2, -35.2f },
    { k8, 24, 35, 0, 1, -31.2f },
    { k8, 36, 96, 0, 0, -27.2f },
    { k8, 97, 108, 0, 0, -32.2f },
    { k4, 21, 23, 12, 1, -31.2f },
    { k4, 24, 96, 12, 0, -27.2f },
    { k4, 97, 108, 12, -1, -34.2f },
    { k223, 21, 89, 19, 0, -27.2f },
    { k223, 90, 101, 19, -1, -27.2f },
    { k223, 102, 108, 19, -2, -27.2f },
    { kPedalFootage, 21, 23, 0, 2, -33.2f },
    { kPedalFootage, 24, 35, 0, 1, -30.2f },
    { kPedalFootage, 36, 72, 0, 0, -27.2f },
};

// Upper and Lower: 14 bus bars, four per footage by key range (2 2/3' has two); the register
// type is the footage.
constexpr int kManualBars = 14;
constexpr int kRangeStarts[] = { 60, 72, 84 };
constexpr int k223SplitKey = 60;
constexpr int kFootageFirstBar[] = { 0, 4, 8, 12 };

cLog* logger()
{
    return cLog::getInstance();
}

const char* onOff(bool on)
{
    return on ? "ON" : "OFF";
}

const cFarfisaKeying* keyingOf(int footage, int key)
{
    for (const cFarfisaKeying& row : kKeying)
    {
        if (row.footage == footage && key >= row.firstKey && key <= row.lastKey)
            return &row;
    }
    return nullptr;
}

// The bar of a manual contact: its footage group's bar for the key's range.
int barOf(int footage, int key)
{
    if (footage == k223)
        return kFootageFirstBar[k223] + (key >= k223SplitKey ? 1 : 0);
    // upper_bound counts the range starts at or below the key: key 59 gives 0 and key 72 gives 2,
    // so an 8' contact of key 72 is on bar 4 + 2 = 6.
    const auto range =
        std::upper_bound(std::begin(kRangeStarts), std::end(kRangeStarts), key) - std::begin(kRangeStarts);
    return kFootageFirstBar[footage] + static_cast<int>(range);
}

int barType(int bar)
{
    // The inverse of barOf: bars 0-11 come in fours, so bar 6 is 8'; bars 12 and 13 are both 2
    // 2/3'.
    return bar < kFootageFirstBar[k223] ? bar / 4 : k223;
}

float contactGain(float db)
{
    // A table level of -27.2 dB becomes -15.8 dB with the offset, a factor of about 0.16.
    return std::pow(10.0f, (db + kContactGainOffsetDb) / 20.0f);
}

// Squaring makes the lower half of the controller quieter than a linear scale: 64 gives about
// 0.25, 127 gives 1.
float squaredVolume(int value)
{
    const float ratio = static_cast<float>(value) / 127.0f;
    return ratio * ratio;
}
} // namespace

// Returns whether the bar moved, so that callers can spare the oscillators an update when nothing
// changed.
bool cFarfisaBusBar::setOn(bool on)
{
    const int position = on ? kOnPosition : 0;
    if (position == m_position)
        return false;
    m_position = position;
    m_level = on ? 1.0f : 0.0f;
    return true;
}

// Null for a key off the keyboard: the pedal starts at 21 with 52 keys, so 72 is its last key and
// 73 gives null.
cFarfisaKeyContact* cFarfisaContactKeyboard::getKey(int key)
{
    const int index = key - m_lowestKey;
    return index >= 0 && index < m_keyCount ? &m_keys[index] : nullptr;
}

cPluginCommonFarfisa::~cPluginCommonFarfisa()
{
    // Once its host keeps the voices, the engine deletes them with the host.
    if (!m_voicesKept)
        delete m_voices;
}

// The order matters: contacts point to oscillators and bars, the reservation counts those
// contacts, and the host can only take over voices that exist. The expression is sent once the
// host has been started.
void cPluginCommonFarfisa::onRegisterCommon(cPluginManualBase* manual)
{
    logger()->print(cLog::kInfo, "onRegisterCommon: %s, manual:%d", manual->getPath(), manual->getManualIndex());
    cPluginCommonWithEffect::onRegisterCommon(manual);
    // A failed allocation leaves null here; the organ then keeps track of its keys without
    // sounding, and the later steps test each voice pointer.
    if (m_voices == nullptr)
        m_voices = new (std::nothrow) cDspFarfisaVoiceFactory();
    setUpOscillators();
    for (int m = 0; m < kManualCount; ++m)
        setUpKeyboard(m);
    reserveClosedContacts();
    logger()->print(cLog::kInfo, "Plugin Component FARFISA: SETUP!!!!!!!!");
    startEffectWithVoices();
    sendEffect(kEffectExpression, getController(kExpression));
}

void cPluginCommonFarfisa::setUpOscillators()
{
    cAudioProcessorThread* processor = getAudioProcessor();
    for (int n = 1; n <= cFarfisaToneGenerator::kOscillatorCount; ++n)
    {
        cFarfisaToneOscillator& oscillator = m_generator.m_oscillators[n - 1];
        oscillator.m_number = n;
        // Oscillator 1 is note 36 and oscillator 73 is note 108.
        oscillator.m_note = n + cFarfisaToneGenerator::kLowestNote - 1;
        oscillator.m_owner = this;
        oscillator.m_voice = m_voices != nullptr ? m_voices->getVoice(n) : nullptr;
        if (oscillator.m_voice == nullptr)
            continue;
        oscillator.m_voice->setTone(farfisaOscillatorRow(n));
        oscillator.m_voice->setTimeBase(processor);
        // Derives the values at the voice's present tuning offset; start applies the master tuning
        // before the voice sounds.
        oscillator.m_voice->computePitch();
    }
}

// Leaves all keys up and all bars off. A manual key gets four contacts, one per footage in the
// order 16', 8', 4', 2 2/3'; a pedal key gets one, on the single pedal bar.
void cPluginCommonFarfisa::setUpKeyboard(int manual)
{
    cFarfisaManualKeyboard& keyboard = m_keyboards[manual];
    const bool pedal = manual == kPedal;
    keyboard.m_name = kManualNames[manual];
    keyboard.m_lowestKey = kFirstKey;
    keyboard.m_keyCount = pedal ? kPedalKeys : kManualKeys;
    cFarfisaSwitcher& switcher = keyboard.m_switcher;
    switcher.m_busBarCount = pedal ? 1 : kManualBars;
    for (int b = 0; b < switcher.m_busBarCount; ++b)
    {
        cFarfisaBusBar& bar = switcher.m_busBars[b];
        bar.m_index = b;
        bar.m_position = 0;
        bar.m_level = 0.0f;
        bar.m_gain = 1.0f;
        bar.m_type = pedal ? static_cast<int>(kPedalFootage) : barType(b);
    }
    for (int k = 0; k < keyboard.m_keyCount; ++k)
    {
        const int key = kFirstKey + k;
        cFarfisaKeyContact& keyContact = keyboard.m_keys[k];
        keyContact.m_pressed = false;
        keyContact.m_contactCount = 0;
        for (int footage = pedal ? kPedalFootage : k16; footage <= (pedal ? kPedalFootage : k223); ++footage)
        {
            const cFarfisaKeying* keying = keyingOf(footage, key);
            cFarfisaContact& contact = keyContact.m_contacts[keyContact.m_contactCount++];
            // The note has to lie within 36-108; the octave shift in the table sees to that. The 2
            // 2/3' contact of key 90 gives 90 + 19 - 12 = 97.
            contact.m_oscillator = &m_generator.ofNote(key + keying->offset + 12 * keying->octaves);
            contact.m_busBar = &switcher.m_busBars[pedal ? 0 : barOf(footage, key)];
            contact.m_gain = contactGain(keying->db);
            contact.m_closed = false;
        }
    }
}

// Counts the contacts wired to each oscillator and reserves that many places. A contact is in the
// list at most once, so closing keys on the audio thread does not make the list grow beyond its
// reserve.
void cPluginCommonFarfisa::reserveClosedContacts()
{
    int counts[cFarfisaToneGenerator::kOscillatorCount] = {};
    for (const cFarfisaManualKeyboard& keyboard : m_keyboards)
    {
        for (int k = 0; k < keyboard.m_keyCount; ++k)
        {
            const cFarfisaKeyContact& key = keyboard.m_keys[k];
            for (int c = 0; c < key.m_contactCount; ++c)
                ++counts[key.m_contacts[c].m_oscillator->m_number - 1];
        }
    }
    for (int i = 0; i < cFarfisaToneGenerator::kOscillatorCount; ++i)
    {
        m_generator.m_oscillators[i].m_closed.clear();
        m_generator.m_oscillators[i].m_closed.reserve(static_cast<std::size_t>(counts[i]));
    }
}

void cPluginCommonFarfisa::startEffectWithVoices()
{
    startEffect(kDspEffectFarfisa);
    // The host takes the voices over while the engine has not seen it yet: they live as long
    // as the lines they write into, past this organ when it goes with keys held.
    auto* host = dynamic_cast<cDspEffectLineSet*>(getEffect());
    // Ownership moves once. If the host is missing or of another type, m_voicesKept stays false
    // and the destructor deletes the voices.
    if (host != nullptr && m_voices != nullptr && !m_voicesKept)
    {
        host->keep(m_voices);
        m_voicesKept = true;
    }
}

void cPluginCommonFarfisa::onUnregisterCommon(cPluginManualBase* manual)
{
    logger()->print(cLog::kInfo, "onUnregisterCommon: %s, manual:%d", manual->getPath(), manual->getManualIndex());
    cPluginCommonWithEffect::onUnregisterCommon(manual);
    // Without an engine the voices are not touched: they may have gone with its host.
    if (getAudioProcessor() != nullptr)
    {
        // Voices left sounding would keep the effect unit running for ever.
        for (cFarfisaToneOscillator& oscillator : m_generator.m_oscillators)
        {
            if (oscillator.m_running)
                stop(oscillator);
        }
    }
    // Comes after the stops, because the voices write into the lines of this effect.
    releaseEffect();
}

void cPluginCommonFarfisa::onRegisterManual(cPluginManualBase* manual)
{
    logger()->print(cLog::kInfo, "onRegisterManual: %s, manual:%d", manual->getPath(), manual->getManualIndex());
    cPluginCommonWithEffect::onRegisterManual(manual);
    // Takes over the volume the channel already has. The oscillators are not updated here; the new
    // gain counts from their next update.
    if (isManual(manual->getManualIndex()))
        setManualVolume(manual->getManualIndex(), getController(manual, kVolume), false);
}

void cPluginCommonFarfisa::onKeyOn(int manual, int key, int velocity)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onKeyOn[%s]:%d, %d", kManualNames[manual], key, velocity);
    pressKey(manual, key);
}

void cPluginCommonFarfisa::onKeyOff(int manual, int key, int velocity)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onKeyOff[%s]:%d, %d", kManualNames[manual], key, velocity);
    releaseKey(manual, key);
}

// Goes through releaseKey for each pressed key, so the contact lists and the oscillators stay in
// step with the keys.
void cPluginCommonFarfisa::onAllKeyOff(int manual)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onAllKeyOff[%s]", kManualNames[manual]);
    const cFarfisaManualKeyboard& keyboard = m_keyboards[manual];
    for (int k = 0; k < keyboard.m_keyCount; ++k)
    {
        if (keyboard.m_keys[k].m_pressed)
            releaseKey(manual, keyboard.m_lowestKey + k);
    }
}

void cPluginCommonFarfisa::pressKey(int manual, int key)
{
    cFarfisaKeyContact* contacts = m_keyboards[manual].getKey(key);
    // A repeated key-on without a key-off changes nothing, and keys off the keyboard are ignored.
    if (contacts == nullptr || contacts->m_pressed)
        return;
    // The oscillator is updated after each contact, so one manual key can cause four updates.
    // Oscillators are shared: the 4' contact of key 60 and the 8' contact of key 72 both drive
    // oscillator 37.
    closeContacts(contacts->m_contacts, contacts->m_contactCount, [this](cFarfisaToneOscillator& o) { update(o); });
    contacts->m_pressed = true;
}

void cPluginCommonFarfisa::releaseKey(int manual, int key)
{
    cFarfisaKeyContact* contacts = m_keyboards[manual].getKey(key);
    if (contacts == nullptr || !contacts->m_pressed)
        return;
    openContacts(contacts->m_contacts, contacts->m_contactCount, [this](cFarfisaToneOscillator& o) { update(o); });
    contacts->m_pressed = false;
}

void cPluginCommonFarfisa::onControlChange(int manual, int cc, int value)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onControlChange[%s]:%d, %d", kManualNames[manual], cc, value);
    const int v = std::clamp(value, 0, 127);
    // Volume belongs to the manual it arrives on, while expression from any of the three manuals
    // sets the one value of the shared host.
    if (cc == kVolume)
        setManualVolume(manual, v, true);
    else if (cc == kExpression)
        sendEffect(kEffectExpression, v);
}

// Effect-block parameters are only logged; they change neither the oscillators nor the host.
void cPluginCommonFarfisa::onEffectPrmChange(int manual, int id, int value)
{
    if (isManual(manual))
        logger()->print(cLog::kInfo, "onEffectPrmChange[%s]:%d, %d", kManualNames[manual], id, value);
}

// Tabs and switches are picked out by id first; what remains below 100 goes through the forwarding
// table. Id 14 is the first Lower tab and id 23 the first pedal tab.
void cPluginCommonFarfisa::onPrmChange(int manual, int id, int value)
{
    if (!isManual(manual))
        return;
    logger()->print(cLog::kInfo, "onPrmChange[%s]:%d, %d", kManualNames[manual], id, value);
    if (id >= 0 && id < kUpperTabs)
        return setManualTab(kUpper, id, value);
    if (id >= kFirstLowerTab && id < kFirstLowerTab + kLowerTabs)
        return setManualTab(kLower, id - kFirstLowerTab, value);
    if (id >= kFirstPedalTab && id < kFirstPedalTab + kPedalTabs)
        return setPedalTab(id - kFirstPedalTab, value);
    if (id >= kFirstSwitch && id <= kLastId)
        return setSwitch(id - kFirstSwitch, value);
    if (id >= 0 && id < kFirstSwitch)
        forwardEffect(kForwards, id, value);
}

void cPluginCommonFarfisa::onTuningChange(int /*manual*/)
{
    // Idle oscillators are skipped, since start retunes an oscillator before its voice is handed
    // over.
    for (cFarfisaToneOscillator& oscillator : m_generator.m_oscillators)
    {
        if (oscillator.m_running)
            retune(oscillator);
    }
}

double cPluginCommonFarfisa::masterTuningSemitones() const
{
    cPluginContainer* container = getContainer();
    const cPrmSynthTuning* tuning = container != nullptr ? container->getTuning() : nullptr;
    // The master tuning is divided by 100 to get semitones: 50 gives 0.5. Without a container or
    // tuning the organ plays at its table pitch.
    return tuning != nullptr ? tuning->getMasterTuning() / 100.0 : 0.0;
}

void cPluginCommonFarfisa::retune(cFarfisaToneOscillator& oscillator)
{
    if (oscillator.m_voice == nullptr)
        return;
    oscillator.m_voice->setTuningOffset(masterTuningSemitones());
    oscillator.m_voice->computePitch();
}

void cPluginCommonFarfisa::setManualVolume(int manual, int value, bool updateOscillators)
{
    const float gain = squaredVolume(value);
    cFarfisaSwitcher& switcher = m_keyboards[manual].m_switcher;
    bool changed = false;
    for (int b = 0; b < switcher.m_busBarCount; ++b)
    {
        // Compared before the gain is overwritten; an unchanged volume then costs no pass over the
        // oscillators.
        changed = changed || switcher.m_busBars[b].m_gain != gain;
        switcher.m_busBars[b].m_gain = gain;
    }
    if (changed && updateOscillators)
        updateAll();
}

void cPluginCommonFarfisa::setManualTab(int manual, int tab, int value)
{
    const bool on = value >= kTabOnValue;
    logger()->print(cLog::kInfo, "SWITCH %s: %s", kTabNames[tab], onOff(on));
    std::int32_t& state = manual == kUpper ? m_upperTabs[tab] : m_lowerTabs[tab];
    // A value that leaves the tab as it is ends here, so nothing is sent twice.
    if ((state != 0) == on)
        return;
    // Stored before switchFootages, which reads the tab arrays.
    state = on ? 1 : 0;
    // The multitone booster holds the footages as they are.
    if (m_switches[kMultitoneBooster] == 0 && switchFootages(manual))
        updateAll();
    // Upper and Lower share one host parameter per tab, so it goes off only when both are off:
    // with OBOE 8 on at both, switching off Upper still sends 1. The bound keeps tabs that Lower
    // lacks from reading past its array.
    const bool onEither = m_upperTabs[tab] != 0 || (tab < kLowerTabs && m_lowerTabs[tab] != 0);
    sendEffect(kEffectFirstTab + tab, onEither ? 1 : 0);
}

// A footage sounds when at least one of its tabs is on; which of them is on does not matter to the
// oscillators. Only for Upper and Lower: the pedal bar's type 4 would lie outside the four flags.
bool cPluginCommonFarfisa::switchFootages(int manual)
{
    const std::int32_t* tabs = manual == kUpper ? m_upperTabs : m_lowerTabs;
    const bool footages[4] = {
        tabs[0] != 0 || tabs[1] != 0,
        tabs[2] != 0 || tabs[3] != 0 || tabs[4] != 0 || tabs[5] != 0,
        tabs[6] != 0 || tabs[7] != 0,
        tabs[8] != 0,
    };
    cFarfisaSwitcher& switcher = m_keyboards[manual].m_switcher;
    bool changed = false;
    for (int b = 0; b < switcher.m_busBarCount; ++b)
        changed = switcher.m_busBars[b].setOn(footages[switcher.m_busBars[b].m_type]) || changed;
    return changed;
}

void cPluginCommonFarfisa::setPedalTab(int tab, int value)
{
    const bool on = value >= kTabOnValue;
    logger()->print(cLog::kInfo, "SWITCH %s: %s", kPedalTabNames[tab], onOff(on));
    if ((m_pedalTabs[tab] != 0) == on)
        return;
    m_pedalTabs[tab] = on ? 1 : 0;
    // Only the first pedal tab moves the pedal's bar; the second reaches the host alone.
    if (tab == 0)
    {
        m_keyboards[kPedal].m_switcher.m_busBars[0].setOn(on);
        updateAll();
    }
    sendEffect(kEffectFirstPedalTab + tab, on ? 1 : 0);
}

// Stores the state and passes it on: id 104 arrives as index 4 and is sent as 1005. No bar or
// oscillator changes here.
void cPluginCommonFarfisa::setSwitch(int index, int value)
{
    const bool on = value >= kTabOnValue;
    logger()->print(cLog::kInfo, "SWITCH %s: %s", kSwitchNames[index], onOff(on));
    if ((m_switches[index] != 0) == on)
        return;
    m_switches[index] = on ? 1 : 0;
    sendEffect(kEffectFirstSwitch + index, on ? 1 : 0);
}

void cPluginCommonFarfisa::updateAll()
{
    for (cFarfisaToneOscillator& oscillator : m_generator.m_oscillators)
        update(oscillator);
}

void cPluginCommonFarfisa::update(cFarfisaToneOscillator& oscillator)
{
    // The sums are rebuilt from the closed contacts each time, so rounding errors cannot build up
    // over many key changes.
    std::fill(std::begin(oscillator.m_sums), std::end(oscillator.m_sums), 0.0f);
    float total = 0.0f;
    for (const cFarfisaContact* contact : oscillator.m_closed)
    {
        const int type = contact->getType();
        if (type < 0 || type >= cFarfisaToneOscillator::kRegisterCount)
            continue;
        const float volume = contact->getVolume();
        oscillator.m_sums[type] += volume;
        total += volume;
    }
    // A closed contact with volume 0 does not count: an oscillator with keys held but no audible
    // contact is stopped.
    const bool sounds = total > 0.0f;
    if (!oscillator.m_running)
    {
        if (sounds)
            start(oscillator);
        return;
    }
    if (!sounds)
        return stop(oscillator);
    sendChangedRegisters(oscillator, "Plugin Component FARFISA Volume: %d(%d %f)(%d)");
}

// Passes on only the registers that differ from what was last sent. The format has to take int,
// int, double and int in that order.
void cPluginCommonFarfisa::sendChangedRegisters(cFarfisaToneOscillator& oscillator, const char* format)
{
    for (int r = 0; r < cFarfisaToneOscillator::kRegisterCount; ++r)
    {
        if (oscillator.m_sums[r] == oscillator.m_sent[r])
            continue;
        // Recorded even without a voice, so the comparison and the log follow the organ's own
        // state.
        oscillator.m_sent[r] = oscillator.m_sums[r];
        if (oscillator.m_voice != nullptr)
            oscillator.m_voice->setRegisterGain(r, oscillator.m_sums[r]);
        logger()->print(cLog::kInfo, format, oscillator.m_number, r, static_cast<double>(oscillator.m_sums[r]),
                        oscillator.m_note);
    }
}

void cPluginCommonFarfisa::start(cFarfisaToneOscillator& oscillator)
{
    oscillator.m_running = true;
    // The gains are set before the voice is handed to the engine, so its first block already has
    // them.
    sendChangedRegisters(oscillator, "Plugin Component FARFISA On: %d(%d %f)(%d)");
    cDspFarfisaVoice* voice = oscillator.m_voice;
    if (voice == nullptr)
        return;
    voice->setType(cDspFarfisaVoice::kToneType);
    // Picks up tuning changes that came while the oscillator was idle.
    retune(oscillator);
    cDspEffect* effect = getEffect();
    cAudioProcessorThread* processor = getAudioProcessor();
    // Without the host the voice has no lines and would end at once: it is not handed over.
    if (effect == nullptr || processor == nullptr)
    {
        voice->setFinished();
        return;
    }
    voice->setBusLine(effect->getSourceBus(0));
    // The flag may still be set from an earlier stop or failed start; a voice left finished would
    // end at once.
    voice->clearFinished();
    voice->clearAge();
    voice->setTimeBase(processor);
    // If the engine refuses the voice it is marked finished, and stop then does not try to remove
    // it. The oscillator still counts as running, so later updates do not retry.
    if (processor->addVoice(voice) != 0)
        voice->setFinished();
}

// Sending zero sums also brings m_sent to 0, so the next start sends each sounding register again.
void cPluginCommonFarfisa::stop(cFarfisaToneOscillator& oscillator)
{
    oscillator.m_running = false;
    std::fill(std::begin(oscillator.m_sums), std::end(oscillator.m_sums), 0.0f);
    sendChangedRegisters(oscillator, "Plugin Component FARFISA Off Volume: %d(%d %f)(%d)");
    cDspFarfisaVoice* voice = oscillator.m_voice;
    cAudioProcessorThread* processor = getAudioProcessor();
    // A finished voice needs no removal, and without a processor there is nothing to remove it
    // from.
    if (voice == nullptr || voice->isFinished() || processor == nullptr)
        return;
    // A full queue: the voice ends itself at its next block instead.
    if (processor->removeVoice(voice) != 0)
        voice->setFinished();
}
